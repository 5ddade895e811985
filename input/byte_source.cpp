/*
 * Reads bytes from memory, from a C stream or from a shared file at explicit offsets, and can copy
 * what passes through on the way. Sources opened from another start at offset 0 with their own
 * position but borrow the same buffer or file, which must outlive them all.
 */
#include "input/byte_source.h"

#include <cstring>
#include <utility>

#include "platform/platform.h"

size_t MemoryByteSource::Read(void* buffer, size_t n) {
    // Cannot wrap, because Seek and Read keep position_ at or below size_. At position 8 of 10, a
    // request for 5 bytes returns 2.
    size_t left = size_ - position_;
    if (n > left) n = left;
    if (n > 0) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

bool MemoryByteSource::Seek(uint64_t offset) {
    if (!seekable_ || offset > size_) return false;
    position_ = static_cast<size_t>(offset);
    return true;
}

bool MemoryByteSource::Size(uint64_t* size) const {
    if (!seekable_) return false;
    *size = size_;
    return true;
}

std::unique_ptr<ByteSource> MemoryByteSource::OpenAnother() const {
    if (!seekable_) return nullptr;
    return std::make_unique<MemoryByteSource>(data_, size_);
}

FileByteSource::FileByteSource(std::FILE* file) : file_(file) {
    regular_ = FileSize(file_, &size_);
}

size_t FileByteSource::Read(void* buffer, size_t n) { return std::fread(buffer, 1, n, file_); }

bool FileByteSource::Seek(uint64_t offset) {
    // The size is the one taken at construction; seeking exactly to the end is allowed.
    if (!regular_ || offset > size_) return false;
    return SeekFile(file_, offset);
}

bool FileByteSource::Size(uint64_t* size) const {
    if (!regular_) return false;
    *size = size_;
    return true;
}

std::unique_ptr<ByteSource> FileByteSource::OpenAnother() const {
    if (!regular_) return nullptr;
    return std::make_unique<FileAtByteSource>(file_, size_);
}

size_t FileAtByteSource::Read(void* buffer, size_t n) {
    size_t got = 0;
    // The failure flag stays set, and the position still advances by the bytes that did arrive.
    if (!ReadFileAt(file_, position_, buffer, n, got)) failed_ = true;
    position_ += got;
    return got;
}

bool FileAtByteSource::Seek(uint64_t offset) {
    if (offset > size_) return false;
    position_ = offset;
    return true;
}

bool FileAtByteSource::Size(uint64_t* size) const {
    *size = size_;
    return true;
}

std::unique_ptr<ByteSource> FileAtByteSource::OpenAnother() const {
    return std::make_unique<FileAtByteSource>(file_, size_);
}

size_t RecordingByteSource::Read(void* buffer, size_t n) {
    size_t got = inner_.Read(buffer, n);
    if (recording_ && !inner_.CanSeek()) {
        // A chunk that would pass the limit is left out whole: with a limit of 100 and 90 bytes
        // held, 20 more leave 90. The recording is complete only while overflowed_ is false.
        if (recorded_.size() + got > limit_) overflowed_ = true;
        else recorded_.append(static_cast<const char*>(buffer), got);
    }
    return got;
}

std::string RecordingByteSource::TakeRecording() {
    recording_ = false;
    return std::move(recorded_);
}
