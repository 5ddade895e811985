// What a C++ host built as the server is compiles against to use the Harkwave
// filter: the class and interface identifiers, the control interface and the
// result sink interface, with the C++ records they share.
//
// GetSecondResults and GetLastSegment share std::vector and Segment in memory,
// so this header is only for hosts built with mingw-w64's libstdc++ on msvcrt,
// as harkwave.dll is (32 or 64 bits). Every other host (MSVC, UCRT, clang with
// libc++, C, C#, Python) includes harkwave_interfaces.h, generated from the
// server's IDL, and reads results through IAudioAnalysisResults; the type
// library embedded in harkwave.dll describes the same interfaces.
// Identifiers are C++17 inline constants (no library to link); __uuidof and
// IID_PPV_ARGS work on both interfaces.
//
// Threads: the control methods may be called from any thread, also while
// samples stream in. ReportResults calls the sink's AddResult on the thread
// that called ReportResults, synchronously, once per reported second, with
// no lock of the filter held: from inside AddResult the host may call any
// method of the filter, on this thread or another one and wait for it, and
// may take as long as it likes (samples keep flowing). The report in progress
// is the store as it stood when ReportResults began; changes made meanwhile
// show in the next one. The filter keeps itself alive during the calls. The
// one thing a sink must not do is go away before ReportResults returns: the
// report in progress keeps calling it, also after SetResultSink named another.
//
// E_FAIL: every method that uses the analysis answers E_FAIL when the filter
// has no analyzer (its allocation failed at creation): OpenResultFile,
// GetLastSegment, GetSecondResults, SetTimeRange, GetTimeRange, CommitSegment,
// ResetAnalysis. GetLastSegment also on an empty store, OpenResultFile also
// when the system refuses the file without naming an error.
#ifndef HARKWAVE_HARKWAVE_H
#define HARKWAVE_HARKWAVE_H

// harkwave_interfaces.h declares the same two interfaces in its own form;
// this header goes with harkwave_results.h and harkwave_automation.h instead.
#ifdef __harkwave_interfaces_h__
#error "harkwave.h and harkwave_interfaces.h declare the same interfaces (IAudioAnalysisControl, IAnalysisResultSink) and cannot be used together: include harkwave.h with harkwave_results.h and harkwave_automation.h, or harkwave_interfaces.h alone."
#endif

#include <windows.h>
#include <unknwn.h>
#include <strmif.h>

#include <cstddef>
#include <vector>

// Checked after the includes, which define what the test reads: the C
// runtime (_UCRT) and the C++ library (__GLIBCXX__, _GLIBCXX_DEBUG).
#if !defined(__MINGW32__) || !defined(__GLIBCXX__) || defined(_UCRT) || defined(_GLIBCXX_DEBUG)
#error "harkwave.h shares std::vector and Segment with harkwave.dll, which uses mingw-w64's libstdc++ on msvcrt; this compiler, C++ library or C runtime lays them out or frees them differently. Include harkwave_interfaces.h and use IAudioAnalysisResults instead."
#endif

#include "harkwave/second_result.h"
#include "harkwave/segment.h"

// The host reads a Segment in place: table pointer (4 unused bytes after it
// on 32 bits), the two seconds, then libstdc++'s three-pointer vector.
#ifdef __GNUC__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(Segment, startSecond) == 8, "startSecond at 8");
static_assert(offsetof(Segment, stopSecond) == 16, "stopSecond at 16");
static_assert(offsetof(Segment, results) == 24, "the list at 24");
static_assert(sizeof(std::vector<SecondResult>) == 3 * sizeof(void*), "the list is three pointers");
static_assert(sizeof(Segment) == (sizeof(void*) == 4 ? 40u : 48u), "Segment is 40 bytes (32 bits) or 48 (64 bits)");
#ifdef __GNUC__
#pragma GCC diagnostic pop
#endif

// The filter's class: CoCreateInstance(CLSID_AudioAnalysisFilter, ...) once
// harkwave.dll is registered. {5E2A7C41-93D0-4B6F-A812-C4F07D3E9B25}
inline constexpr CLSID CLSID_AudioAnalysisFilter = {
    0x5E2A7C41, 0x93D0, 0x4B6F, {0xA8, 0x12, 0xC4, 0xF0, 0x7D, 0x3E, 0x9B, 0x25}};

// The type library in harkwave.dll, version 1.0, registered with it.
// {A60405F6-F833-4E03-97F4-ACF0556B8EC4}
inline constexpr GUID LIBID_HarkwaveLib = {
    0xA60405F6, 0xF833, 0x4E03, {0x97, 0xF4, 0xAC, 0xF0, 0x55, 0x6B, 0x8E, 0xC4}};

// {8D41F0B3-2C7E-4A95-B6D8-19E3A57C0F62}
inline constexpr IID IID_IAudioAnalysisControl = {
    0x8D41F0B3, 0x2C7E, 0x4A95, {0xB6, 0xD8, 0x19, 0xE3, 0xA5, 0x7C, 0x0F, 0x62}};

// The host's result sink; Harkwave's own identifier for it, fixed:
// {42BA6F05-B713-48E9-94BF-4EDDBD396C18}
inline constexpr IID IID_IAnalysisResultSink = {
    0x42BA6F05, 0xB713, 0x48E9, {0x94, 0xBF, 0x4E, 0xDD, 0xBD, 0x39, 0x6C, 0x18}};

// Implemented by the host (derive from CAnalysisResultSinkBase below to
// write AddResult alone). The filter calls AddResult only (entry 15 of the
// table), as the thread rules above say, and holds the sink without a
// reference: keep it alive while ReportResults may run. The reserved entries
// are never called.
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
    // Stores a copy of name (at most 260 characters with an exact narrow form
    // within 260 bytes: no character replaced by a look-alike or the default
    // character); on failure the previous name stays. S_OK, E_POINTER,
    // E_OUTOFMEMORY, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE or ERROR_INVALID_NAME).
    virtual HRESULT STDMETHODCALLTYPE SetName(LPCWSTR name) = 0;
    // Copies the stored name (empty if none) into the caller's buffer of 261
    // wide characters. Marshalling callers: see harkwave_interfaces.idl (in
    // C#, GetName(IntPtr buffer) with 522 bytes of the caller's own), or read
    // IAudioAnalysisAutomation's Name, a BSTR.
    virtual HRESULT STDMETHODCALLTYPE GetName(LPWSTR buffer) = 0;
    // Opens exactly the file named (at most 259 characters, any that Windows
    // accepts; created empty if missing), loads it into the segment store and
    // holds it open for writing (contents kept; others may read it) until
    // replaced or the filter goes. On failure nothing changes: not the store,
    // not the held file, not the last sample time. E_POINTER,
    // HRESULT_FROM_WIN32(ERROR_INVALID_NAME) for a longer path, E_FAIL,
    // E_OUTOFMEMORY, or the system error.
    virtual HRESULT STDMETHODCALLTYPE OpenResultFile(LPCWSTR path) = 0;
    // Smooths the current seconds, merges touching segments and sends every
    // stored second to the result sink. Nothing happens before a type was
    // accepted. S_OK, or E_OUTOFMEMORY when the calls cannot be listed.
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

// A sink whose host writes only AddResult: the reserved entries answer
// E_NOTIMPL, QueryInterface answers IUnknown and IAnalysisResultSink, and the
// reference count is kept but never frees the object: its owner (a member, a
// local that outlives the reports) decides its lifetime.
class CAnalysisResultSinkBase : public IAnalysisResultSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IAnalysisResultSink)) {
            *ppv = static_cast<IAnalysisResultSink*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&references)); }
    HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }

protected:
    CAnalysisResultSinkBase() = default;
    CAnalysisResultSinkBase(const CAnalysisResultSinkBase&) = delete;
    CAnalysisResultSinkBase& operator=(const CAnalysisResultSinkBase&) = delete;
    virtual ~CAnalysisResultSinkBase() = default;

private:
    volatile LONG references = 1;
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IAudioAnalysisControl, 0x8D41F0B3, 0x2C7E, 0x4A95, 0xB6, 0xD8, 0x19, 0xE3, 0xA5, 0x7C,
                0x0F, 0x62)
__CRT_UUID_DECL(IAnalysisResultSink, 0x42BA6F05, 0xB713, 0x48E9, 0x94, 0xBF, 0x4E, 0xDD, 0xBD, 0x39,
                0x6C, 0x18)
#endif

#endif
