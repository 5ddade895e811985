// --log's file: every record a whole line, however many threads and
// processes append to it and wherever a writer is killed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "outputs/status_log.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Writes records through StatusLog from one writer, from several threads and from several
// processes, then reads the file back and checks it line by line. TempPath names a new file,
// ReadAll and Lines turn it into lines, and ExpectWholeRecords rebuilds the expected record from
// the path found in each line. That works because RecordOf gives the same record for the same path
// and output count. The writers must have finished before the file is read, or the line count
// would fall short.
std::string TempPath(const char* what) {
    std::random_device random;
    return ::testing::TempDir() + "harkwave-" + what + "-" + std::to_string(random());
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Text after the last newline is kept but marked, so "a\nb" gives "a" and "b<no line end>" and a
// cut record cannot pass as a whole one. Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start) + "<no line end>");
    return lines;
}

// Forty outputs make more than 12,000 characters (40 × 300, plus the index digits), and sixty more
// than 18,000.
InputStatusRecord RecordOf(const std::string& path, size_t outputs) {
    InputStatusRecord record;
    record.path = path;
    // Long lines: well past any stdio buffer, so a line written in pieces would show.
    for (size_t i = 0; i < outputs; ++i) record.outputs.push_back(std::string(300, 'o') + std::to_string(i));
    return record;
}

// Each line is the whole record of the path it starts with, as written.
void ExpectWholeRecords(const std::vector<std::string>& lines, size_t count, size_t outputs) {
    ASSERT_EQ(lines.size(), count);
    for (const std::string& line : lines) {
        // The path starts at 9, the length of {"path":", and runs up to the quote before the
        // status key. The paths used here need no JSON escaping, so the text found is the path
        // itself.
        const std::string::size_type end = line.find("\",\"status\"");
        ASSERT_NE(end, std::string::npos) << line.substr(0, 80);
        ASSERT_EQ(line, StatusRecordJson(RecordOf(line.substr(9, end - 9), outputs)));
    }
}

TEST(StatusLog, AppendsAndStartsAfterALineLeftWithoutItsEnd) {
    const std::string path = TempPath("log");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // One complete line and one cut off, as a killed writer would leave them.
        std::fputs("{\"path\":\"earlier\"}\n{\"path\":\"cut sh", f);
        std::fclose(f);
    }
    StatusLog log;
    std::string error;
    ASSERT_TRUE(log.Open(path, error)) << error;
    ASSERT_TRUE(log.Write(RecordOf("next.wav", 0)));
    const std::vector<std::string> lines = Lines(ReadAll(path));
    // Three lines mean the log ended the cut line before its own record; joined onto it, the new
    // record would leave just two.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "{\"path\":\"earlier\"}");
    EXPECT_EQ(lines[1], "{\"path\":\"cut sh");
    EXPECT_EQ(lines[2], StatusRecordJson(RecordOf("next.wav", 0)));
    std::remove(path.c_str());
}

TEST(StatusLog, AFolderCannotBeALog) {
    StatusLog log;
    std::string error;
    EXPECT_FALSE(log.Open(::testing::TempDir(), error));
    EXPECT_NE(error.find("cannot open the log"), std::string::npos) << error;
}

TEST(StatusLog, ThreadsWritingAtOnceLeaveWholeLines) {
    const std::string path = TempPath("threads");
    StatusLog log;
    std::string error;
    ASSERT_TRUE(log.Open(path, error)) << error;
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            // t is captured by value because the loop goes on changing it while threads start.
            // Write's result is not looked at here, as a lost record shows up in the count of
            // 1600.
            for (int i = 0; i < kEach; ++i) log.Write(RecordOf("t" + std::to_string(t) + "-" + std::to_string(i), 40));
        });
    for (std::thread& thread : threads) thread.join();
    ExpectWholeRecords(Lines(ReadAll(path)), static_cast<size_t>(kThreads * kEach), 40);
    std::remove(path.c_str());
}

#ifndef _WIN32
// Processes appending to one file at once, as array tasks sharing a log do:
// their lines never mix.
TEST(StatusLog, ProcessesAppendingAtOnceLeaveWholeLines) {
    const std::string path = TempPath("processes");
    constexpr int kChildren = 4;
    constexpr int kEach = 300;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child opens the log itself after the fork, so the processes share the file but no
        // open handle.
        if (pid == 0) {
            StatusLog log;
            std::string error;
            // _exit ends the child without running the parent's exit handlers or flushing copied
            // stdio buffers, and keeps it out of the rest of the test. Code 3 means the open
            // failed and 4 a write.
            if (!log.Open(path, error)) _exit(3);
            for (int i = 0; i < kEach; ++i)
                if (!log.Write(RecordOf("c" + std::to_string(c) + "-" + std::to_string(i), 60))) _exit(4);
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = -1;
        // The file may be read once the children have ended; a child that was killed by a signal
        // fails the WIFEXITED check below.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ExpectWholeRecords(Lines(ReadAll(path)), static_cast<size_t>(kChildren * kEach), 60);
    std::remove(path.c_str());
}
#endif

}  // namespace
