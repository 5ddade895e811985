// A counted COM interface pointer for the tests: releases what it holds.
#ifndef HARKWAVE_TESTS_WINDOWS_FILTER_COM_PTR_H
#define HARKWAVE_TESTS_WINDOWS_FILTER_COM_PTR_H

#include <windows.h>
#include <unknwn.h>

// Holds one reference to a COM object and gives it back on Reset, on move assignment and on
// destruction. Moving hands the reference over and empties the source. AddRef is never called
// here, so a pointer written through Put must already carry its own reference, as COM
// out-arguments do.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
    ComPtr& operator=(ComPtr&& other) noexcept {
        // Without this test a self-move would release the object and leave the holder empty.
        if (this != &other) {
            Reset();
            ptr = other.ptr;
            other.ptr = nullptr;
        }
        return *this;
    }
    ~ComPtr() { Reset(); }

    void Reset() {
        if (ptr) ptr->Release();
        ptr = nullptr;
    }
    T* Get() const { return ptr; }
    T* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    // For out-arguments; drops what was held.
    T** Put() {
        Reset();
        return &ptr;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    template <typename U>
    HRESULT As(REFIID riid, ComPtr<U>* other) const {
        // Needs a non-null ptr. PutVoid empties other before the query runs.
        return ptr->QueryInterface(riid, other->PutVoid());
    }

private:
    T* ptr = nullptr;
};

#endif
