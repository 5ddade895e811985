// A file in the test temporary directory, removed when the object goes.
#ifndef HARKWAVE_TESTS_TEMP_FILE_H
#define HARKWAVE_TESTS_TEMP_FILE_H

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

class TempFile {
public:
    explicit TempFile(const std::string& name) : path_(::testing::TempDir() + "harkwave-" + name) {}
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
        std::FILE* file = std::fopen(path_.c_str(), "rb");
        if (file == nullptr) return bytes;
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
        std::fclose(file);
        return bytes;
    }

private:
    std::string path_;
};

#endif
