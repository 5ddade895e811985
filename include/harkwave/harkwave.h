// What a host compiles against to use the Harkwave filter: the class and
// interface identifiers, the control interface and the result sink interface.
//
// Build the host with the same compiler as the server (mingw-w64 i686, libstdc++):
// GetSecondResults and GetLastSegment share std::vector and Segment in memory.
// Identifiers are C++17 inline constants (no library to link); __uuidof and
// IID_PPV_ARGS work on both interfaces.
#ifndef HARKWAVE_HARKWAVE_H
#define HARKWAVE_HARKWAVE_H

#include <windows.h>
#include <unknwn.h>
#include <strmif.h>

#include <cstddef>
#include <vector>

#include "harkwave/second_result.h"
#include "harkwave/segment.h"

#if defined(_WIN32) && !defined(_WIN64)
// The host reads a Segment in place: table pointer, 4 unused bytes, the two
// seconds, then libstdc++'s three-pointer vector.
#ifdef __GNUC__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(Segment, startSecond) == 8, "startSecond at 8");
static_assert(offsetof(Segment, stopSecond) == 16, "stopSecond at 16");
static_assert(offsetof(Segment, results) == 24, "the list at 24");
static_assert(sizeof(Segment) == 40, "Segment is 40 bytes");
#ifdef __GNUC__
#pragma GCC diagnostic pop
#endif
#endif

// The filter's class: CoCreateInstance(CLSID_AudioAnalysisFilter, ...) once
// harkwave.dll is registered. {5E2A7C41-93D0-4B6F-A812-C4F07D3E9B25}
inline constexpr CLSID CLSID_AudioAnalysisFilter = {
    0x5E2A7C41, 0x93D0, 0x4B6F, {0xA8, 0x12, 0xC4, 0xF0, 0x7D, 0x3E, 0x9B, 0x25}};

// {8D41F0B3-2C7E-4A95-B6D8-19E3A57C0F62}
inline constexpr IID IID_IAudioAnalysisControl = {
    0x8D41F0B3, 0x2C7E, 0x4A95, {0xB6, 0xD8, 0x19, 0xE3, 0xA5, 0x7C, 0x0F, 0x62}};

// The host's result sink; Harkwave's own identifier for it, fixed:
// {42BA6F05-B713-48E9-94BF-4EDDBD396C18}
inline constexpr IID IID_IAnalysisResultSink = {
    0x42BA6F05, 0xB713, 0x48E9, {0x94, 0xBF, 0x4E, 0xDD, 0xBD, 0x39, 0x6C, 0x18}};

// Implemented by the host. The filter calls AddResult only (entry 15 of the
// table) and holds the sink without a reference: keep it alive while
// ReportResults may run. The reserved entries are never called.
struct IAnalysisResultSink : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    // One reported second: cookie as given to SetResultSink, constant always 64,
    // time = start of the second in 100 ns units, value = (class - 1) * 100 +
    // confidence percent (0..99). The result is ignored.
    virtual HRESULT STDMETHODCALLTYPE AddResult(DWORD cookie, LONG constant, REFERENCE_TIME time,
                                                LONG value) = 0;
};

// The filter's control interface; method order and argument types are binding.
struct IAudioAnalysisControl : public IUnknown {
    // Stores a copy of name (at most 260 characters whose narrow form fits 260
    // bytes); on failure the previous name stays. S_OK, E_POINTER,
    // E_OUTOFMEMORY, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE or ERROR_INVALID_NAME).
    virtual HRESULT STDMETHODCALLTYPE SetName(LPCWSTR name) = 0;
    // Copies the stored name (empty if none) into the caller's buffer of 261 wide characters.
    virtual HRESULT STDMETHODCALLTYPE GetName(LPWSTR buffer) = 0;
    // Loads the result file at path into the segment store, then holds the file
    // open for writing (contents kept; others may read it) until replaced or the
    // filter goes. E_POINTER, HRESULT_FROM_WIN32(ERROR_INVALID_NAME), E_FAIL, or a system error.
    virtual HRESULT STDMETHODCALLTYPE OpenResultFile(LPCWSTR path) = 0;
    // Smooths the current seconds, merges touching segments and sends every
    // stored second to the result sink. Nothing happens before a type was accepted.
    virtual HRESULT STDMETHODCALLTYPE ReportResults() = 0;
    // *segment = the last stored segment, owned by the filter and valid until the
    // store next changes; a null pointer and E_FAIL when the store is empty.
    virtual HRESULT STDMETHODCALLTYPE GetLastSegment(Segment** segment) = 0;
    // Makes *list an exact copy of the seconds analysed since the last reset; the
    // caller owns the list.
    virtual HRESULT STDMETHODCALLTYPE GetSecondResults(std::vector<SecondResult>* list) = 0;
    // Announces the stretch about to play, in 100 ns units (kept as whole seconds).
    virtual HRESULT STDMETHODCALLTYPE SetTimeRange(REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
    // The announced range in whole seconds (not 100 ns units).
    virtual HRESULT STDMETHODCALLTYPE GetTimeRange(LONGLONG* startSecond, LONGLONG* stopSecond) = 0;
    // Stores the seconds analysed so far as a segment of the announced range;
    // S_FALSE when refused (start second already stored, or the range too long).
    virtual HRESULT STDMETHODCALLTYPE CommitSegment() = 0;
    // Drops the seconds analysed so far and the input carried; keeps the store.
    virtual HRESULT STDMETHODCALLTYPE ResetAnalysis() = 0;
    // Stop time of the last sample received (0 after a range, commit or reset).
    virtual HRESULT STDMETHODCALLTYPE GetLastSampleTime(REFERENCE_TIME* time) = 0;
    // Where ReportResults sends results; held without a reference, may be null.
    virtual HRESULT STDMETHODCALLTYPE SetResultSink(IAnalysisResultSink* sink, DWORD cookie) = 0;
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IAudioAnalysisControl, 0x8D41F0B3, 0x2C7E, 0x4A95, 0xB6, 0xD8, 0x19, 0xE3, 0xA5, 0x7C,
                0x0F, 0x62)
__CRT_UUID_DECL(IAnalysisResultSink, 0x42BA6F05, 0xB713, 0x48E9, 0x94, 0xBF, 0x4E, 0xDD, 0xBD, 0x39,
                0x6C, 0x18)
#endif

#endif
