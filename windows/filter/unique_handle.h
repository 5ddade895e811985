// A Win32 file handle owned by its object: closed when the object goes.
#ifndef HARKWAVE_WINDOWS_FILTER_UNIQUE_HANDLE_H
#define HARKWAVE_WINDOWS_FILTER_UNIQUE_HANDLE_H

#include <windows.h>

// Holds one handle and passes it on by move, so that a single object closes it.
// INVALID_HANDLE_VALUE, which CreateFileW returns on failure, is the only empty value; a null
// handle would count as open.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : handle(h) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    ~UniqueHandle() { Reset(); }

    HANDLE Get() const { return handle; }
    bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE Release() {
        HANDLE h = handle;
        handle = INVALID_HANDLE_VALUE;
        return h;
    }
    // Closes the old handle before storing h, so h must not be the handle already held.
    void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = h;
    }

private:
    HANDLE handle = INVALID_HANDLE_VALUE;
};

#endif
