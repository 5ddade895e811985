// The operating-system layer of the command-line host, on this platform.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace {

TEST(Platform, UsableCpuCountFollowsTheAffinity) {
    unsigned all = UsableCpuCount();
    EXPECT_GE(all, 1u);
#ifdef __linux__
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) GTEST_SKIP() << "this process may not change its affinity";
    EXPECT_EQ(UsableCpuCount(), 1u);  // as under `taskset -c N`
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(UsableCpuCount(), all);
#endif
}

TEST(Platform, RegularFilesHaveASizeAndSeek) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const std::string text = "0123456789";
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fflush(f);
    uint64_t size = 0;
    EXPECT_TRUE(FileSize(f, &size));
    EXPECT_EQ(size, text.size());
    EXPECT_TRUE(SeekFile(f, 7));
    EXPECT_EQ(std::fgetc(f), '7');
    EXPECT_FALSE(IsTerminal(f));
    std::fclose(f);
}

TEST(Platform, ExecutableDirectoryIsAFolder) {
    std::string dir = ExecutableDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '/');
    EXPECT_NE(dir.back(), '\\');
}

}  // namespace
