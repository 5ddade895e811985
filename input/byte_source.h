// Where the WAV reader's bytes come from: a file, standard input or memory.
// Sources that cannot seek (pipes) are read strictly forward.
#ifndef HARKWAVE_INPUT_BYTE_SOURCE_H
#define HARKWAVE_INPUT_BYTE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes; fewer only at the end of the input or on a read error.
    virtual size_t Read(void* buffer, size_t n) = 0;
    // Moves to an absolute offset; false when the source cannot seek there.
    virtual bool Seek(uint64_t offset) = 0;
    virtual bool CanSeek() const = 0;
    // Total size in bytes, when the source knows it.
    virtual bool Size(uint64_t* size) const = 0;
    // True after a read failed for another reason than the end of the input.
    virtual bool Failed() const = 0;
    // A source of its own over the same bytes, with a position of its own, for
    // a reader on another thread; null where the bytes can be read only once.
    virtual std::unique_ptr<ByteSource> OpenAnother() const { return nullptr; }
};

// A byte range in memory, not owned; seekable unless told otherwise (so the
// forward-only path can be exercised on a buffer too).
class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const void* data, size_t size, bool seekable = true)
        : data_(static_cast<const unsigned char*>(data)), size_(size), seekable_(seekable) {}
    size_t Read(void* buffer, size_t n) override;
    bool Seek(uint64_t offset) override;
    bool CanSeek() const override { return seekable_; }
    bool Size(uint64_t* size) const override;
    bool Failed() const override { return false; }
    std::unique_ptr<ByteSource> OpenAnother() const override;

private:
    const unsigned char* data_;
    size_t size_;
    size_t position_ = 0;
    bool seekable_;
};

// An open C stream, not owned. Seekable when it is a regular file.
class FileByteSource final : public ByteSource {
public:
    explicit FileByteSource(std::FILE* file);
    size_t Read(void* buffer, size_t n) override;
    bool Seek(uint64_t offset) override;
    bool CanSeek() const override { return regular_; }
    bool Size(uint64_t* size) const override;
    bool Failed() const override { return std::ferror(file_) != 0; }
    // A regular file's bytes read at any offset (ReadFileAt), so that readers
    // on several threads share the open file and never its position.
    std::unique_ptr<ByteSource> OpenAnother() const override;

private:
    std::FILE* file_;
    bool regular_ = false;
    uint64_t size_ = 0;
};

// A regular file, not owned, read from a position of its own: any number of
// them read one open file at once.
class FileAtByteSource final : public ByteSource {
public:
    FileAtByteSource(std::FILE* file, uint64_t size) : file_(file), size_(size) {}
    size_t Read(void* buffer, size_t n) override;
    bool Seek(uint64_t offset) override;
    bool CanSeek() const override { return true; }
    bool Size(uint64_t* size) const override;
    bool Failed() const override { return failed_; }
    std::unique_ptr<ByteSource> OpenAnother() const override;

private:
    std::FILE* file_;
    uint64_t size_;
    uint64_t position_ = 0;
    bool failed_ = false;
};

// Passes another source through and, while recording, keeps a copy of what a
// source that cannot seek hands out, so that it can be read again: probing a
// pipe or a FIFO must not lose its first bytes.
class RecordingByteSource final : public ByteSource {
public:
    // Records at most `limit` bytes; Overflowed() tells when more went by.
    RecordingByteSource(ByteSource& inner, size_t limit) : inner_(inner), limit_(limit) {}
    size_t Read(void* buffer, size_t n) override;
    bool Seek(uint64_t offset) override { return inner_.Seek(offset); }
    bool CanSeek() const override { return inner_.CanSeek(); }
    bool Size(uint64_t* size) const override { return inner_.Size(size); }
    bool Failed() const override { return inner_.Failed(); }

    // Ends the recording and hands over what was recorded.
    std::string TakeRecording();
    bool Overflowed() const { return overflowed_; }

private:
    ByteSource& inner_;
    size_t limit_;
    bool recording_ = true;
    bool overflowed_ = false;
    std::string recorded_;
};

#endif
