#include "windows/filter/result_file_opening.h"

#include <cstdint>
#include <new>

#include "results/result_file_reader.h"

namespace {

HRESULT LastSystemError() {
    const DWORD error = GetLastError();
    if (error == 0) return E_FAIL;
    return static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

// Shares writing with the handle we or others hold; the held handle in turn
// lets readers in.
HANDLE OpenForReading(LPCWSTR path) {
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION ia = {};
    BY_HANDLE_FILE_INFORMATION ib = {};
    if (!GetFileInformationByHandle(a, &ia) || !GetFileInformationByHandle(b, &ib)) return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

// Reads the whole file behind reader into segments.
HRESULT ReadSegments(HANDLE reader, std::vector<Segment>* segments) {
    DWORD failure = 0;
    const ResultTextRead read = [reader, &failure](char* buffer, size_t capacity) -> int64_t {
        const DWORD ask = capacity > 0x10000000u ? 0x10000000u : static_cast<DWORD>(capacity);
        DWORD got = 0;
        if (!ReadFile(reader, buffer, ask, &got, nullptr)) {
            failure = GetLastError();
            return -1;
        }
        return got;
    };
    ResultFileNotes notes;
    try {
        notes = ReadResultText(read, *segments);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A read that failed part-way would pass for a shorter file.
    if (notes.readError) return failure ? HRESULT_FROM_WIN32(failure) : HRESULT_FROM_WIN32(ERROR_READ_FAULT);
    return S_OK;
}

}  // namespace

HRESULT OpenNamedResultFile(LPCWSTR path, HANDLE current, OpenedResultFile* opened) {
    UniqueHandle reader(OpenForReading(path));
    if (!reader.IsOpen() && GetLastError() != ERROR_FILE_NOT_FOUND) return LastSystemError();

    if (reader.IsOpen() && current != INVALID_HANDLE_VALUE && SameFile(reader.Get(), current)) {
        opened->alreadyHeld = true;
    } else {
        opened->held.Reset(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!opened->held.IsOpen()) return LastSystemError();
        // Missing a moment ago: now it exists, created by us or just before us.
        if (!reader.IsOpen()) reader.Reset(OpenForReading(path));
        if (!reader.IsOpen()) return LastSystemError();
    }
    return ReadSegments(reader.Get(), &opened->segments);
}
