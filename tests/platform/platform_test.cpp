// The operating-system layer of the command-line host, on this platform.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"

#ifdef __linux__
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#endif

namespace {

#ifdef __linux__
// A pipe's buffer grows to 1 MiB where the system allows it; a regular file is
// left alone.
TEST(Platform, APipeGetsALargerBuffer) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The stream takes over ends[0], so fclose closes that end and just ends[1] is left to close
    // by hand. Both sizes must be read before then.
    std::FILE* reading = fdopen(ends[0], "rb");
    ASSERT_NE(reading, nullptr);
    const int before = fcntl(ends[0], F_GETPIPE_SZ);
    WidenPipeBuffer(reading);
    const int after = fcntl(ends[0], F_GETPIPE_SZ);
    std::fclose(reading);
    close(ends[1]);
    std::FILE* limit = std::fopen("/proc/sys/fs/pipe-max-size", "r");
    long most = 0;
    if (limit) {
        if (std::fscanf(limit, "%ld", &most) != 1) most = 0;
        std::fclose(limit);
    }
    // The system's limit binds ordinary users, while root may usually exceed it. If the limit
    // cannot be read, most stays 0 and an ordinary user's run is skipped.
    if (most < (1 << 20) && geteuid() != 0) GTEST_SKIP() << "pipes may not grow to 1 MiB here";
    // A pipe that was already this large would make the check after the call prove nothing.
    EXPECT_LT(before, 1 << 20);
    EXPECT_GE(after, 1 << 20);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    WidenPipeBuffer(file);  // no pipe: nothing to do, nothing to fail
    std::fclose(file);
}
#endif

TEST(Platform, UsableCpuCountFollowsTheAffinity) {
    unsigned all = UsableCpuCount();
    EXPECT_GE(all, 1u);
#ifdef __linux__
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    // CPU 0 may be outside the allowed set, so the one to pin to is taken from the current mask.
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) GTEST_SKIP() << "this process may not change its affinity";
    EXPECT_EQ(UsableCpuCount(), 1u);  // as under `taskset -c N`
    // Affinity outlasts the test, so without this later tests in the process would stay on one
    // CPU.
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(UsableCpuCount(), all);
#endif
}

TEST(Platform, RegularFilesHaveASizeAndSeek) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const std::string text = "0123456789";
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    // Moves the buffered bytes into the file, so that a size asked from the system includes them.
    std::fflush(f);
    uint64_t size = 0;
    EXPECT_TRUE(FileSize(f, &size));
    EXPECT_EQ(size, text.size());
    EXPECT_TRUE(SeekFile(f, 7));
    // Each digit equals its own offset, so reading '7' shows that the seek counts from the start.
    EXPECT_EQ(std::fgetc(f), '7');
    EXPECT_FALSE(IsTerminal(f));
    std::fclose(f);
}

TEST(Platform, ExecutableDirectoryIsAFolder) {
    std::string dir = ExecutableDirectory();
    // back() on an empty string is undefined, so this has to stop the test.
    ASSERT_FALSE(dir.empty());
    // With no separator at the end, a caller can add one and a file name without doubling it.
    EXPECT_NE(dir.back(), '/');
    EXPECT_NE(dir.back(), '\\');
}

}  // namespace
