// A file in the test temporary directory, removed when the object goes. The
// name carries the test's name and a random part: test cases run in parallel
// processes, and other build trees may run the same tests at the same time.
#ifndef HARKWAVE_TESTS_RESULTS_TEMP_FILE_H
#define HARKWAVE_TESTS_RESULTS_TEMP_FILE_H

#include <cstdio>
#include <random>
#include <string>

#include <gtest/gtest.h>

// Appends the file's bytes to bytes; false when it cannot be opened.
inline bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
    return true;
}

class TempFile {
public:
    explicit TempFile(const std::string& name) : path_(::testing::TempDir() + "harkwave-" + Unique() + "-" + name) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { std::remove(path_.c_str()); }

    const char* path() const { return path_.c_str(); }

    void Write(const std::string& bytes) const {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path_;
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }

    std::string Read() const {
        std::string bytes;
        ReadWholeFile(path_, bytes);
        return bytes;
    }

private:
    static std::string Unique() {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "none";
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        std::random_device random;
        return name + "-" + std::to_string(random()) + std::to_string(random());
    }

    std::string path_;
};

#endif
