// The Harkwave filter: a sink with one input pin that feeds every received
// sample to the analysis engine, and the control interface through which the
// host closes stretches, reads results and has them reported.
//
// Threads: the streaming thread delivers samples (ReceiveSample); the host
// calls the control methods. Both sides take receiveLock around the analyzer
// and the last-sample times, which the analyzer requires (it has no lock).
// No lock is held while the filter calls out: the host's sink gets its calls
// after the report was collected, and a result file is opened and read
// before it is swapped in.
#ifndef HARKWAVE_WINDOWS_FILTER_AUDIO_ANALYSIS_FILTER_H
#define HARKWAVE_WINDOWS_FILTER_AUDIO_ANALYSIS_FILTER_H

#include <memory>
#include <string>

#include "analysis/audio_analyzer.h"
#include "windows/filter/audio_analysis_automation.h"
#include "windows/framework/base_filter.h"
#include "windows/filter/reported_calls.h"
#include "windows/filter/unique_handle.h"
#include "windows/framework/critical_section.h"
#include "harkwave/harkwave.h"
#include "harkwave_results.h"

class CAudioAnalysisInputPin;
class CPosPassThru;

// Creates the filter for the class factory. Writes E_OUTOFMEMORY to *phr (when
// phr is given) and returns null if the object cannot be allocated; writes
// nothing otherwise. The object comes with no reference added.
CUnknown* WINAPI CreateAudioAnalysisFilter(LPUNKNOWN outer, HRESULT* phr);

class CAudioAnalysisFilter : public CBaseFilter, public IAudioAnalysisControl, public IAudioAnalysisResults {
public:
    CAudioAnalysisFilter(IUnknown* outer, HRESULT* phr);
    ~CAudioAnalysisFilter() override;

    HARKWAVE_DELEGATE_UNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    // The pin's type test: E_POINTER for null; E_INVALIDARG unless 16-bit PCM
    // audio, 1 or 2 channels, 48000 or 44100 per second, with a format block
    // of at least 16 bytes, and an analyzer. Accepting configures the analyzer.
    virtual HRESULT CheckInputType(const AM_MEDIA_TYPE* mt);
    // Analyses the sample's bytes (once a type was accepted) and records its
    // times; S_OK, or E_POINTER for a null sample. No state check: every sample
    // delivered is analysed.
    HRESULT ReceiveSample(IMediaSample* sample);

    // IAudioAnalysisControl
    HRESULT STDMETHODCALLTYPE SetName(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE GetName(LPWSTR buffer) override;
    HRESULT STDMETHODCALLTYPE OpenResultFile(LPCWSTR path) override;
    HRESULT STDMETHODCALLTYPE ReportResults() override;
    HRESULT STDMETHODCALLTYPE GetLastSegment(Segment** segment) override;
    HRESULT STDMETHODCALLTYPE GetSecondResults(std::vector<SecondResult>* list) override;
    HRESULT STDMETHODCALLTYPE SetTimeRange(REFERENCE_TIME start, REFERENCE_TIME stop) override;
    HRESULT STDMETHODCALLTYPE GetTimeRange(LONGLONG* startSecond, LONGLONG* stopSecond) override;
    HRESULT STDMETHODCALLTYPE CommitSegment() override;
    HRESULT STDMETHODCALLTYPE ResetAnalysis() override;
    HRESULT STDMETHODCALLTYPE GetLastSampleTime(REFERENCE_TIME* time) override;
    HRESULT STDMETHODCALLTYPE SetResultSink(IAnalysisResultSink* sink, DWORD cookie) override;

    // IAudioAnalysisResults
    HRESULT STDMETHODCALLTYPE GetSecondCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetSecond(LONG index, LONG* classId, double* confidence, LONG* runStart,
                                        LONG* runEnd, LONG* runLength) override;
    HRESULT STDMETHODCALLTYPE GetSegmentCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetSegment(LONG segment, LONGLONG* startSecond, LONGLONG* stopSecond,
                                         LONG* secondCount) override;
    HRESULT STDMETHODCALLTYPE GetSegmentSecond(LONG segment, LONG index, LONG* classId, double* confidence,
                                               LONG* runStart, LONG* runEnd, LONG* runLength) override;
    // GetTimeRange and GetLastSampleTime: the control interface's, which serve both.
    HRESULT STDMETHODCALLTYPE GetReport(SAFEARRAY** times, SAFEARRAY** values) override;

    // Whether the stream that plays has ended (the input pin's mark).
    bool StreamEnded() const;

private:
    // A report's work under the lock: smoothing, the merge, and the calls it
    // makes, collected into *calls. S_OK; S_FALSE when nothing is reported
    // (no type accepted yet, or the sink is needed and there is none), with
    // *sink the sink to call; E_OUTOFMEMORY.
    HRESULT PrepareReport(bool needsSink, CReportedCalls* calls, IAnalysisResultSink** sink);
    // Reads a per-second result into automation out arguments.
    static HRESULT ReadSecond(const SecondResult& r, LONG* classId, double* confidence, LONG* runStart,
                              LONG* runEnd, LONG* runLength);
    void ClearLastSampleTimes() { lastSampleStart = lastSampleStop = 0; }

    std::unique_ptr<CAudioAnalyzer> analyzer;  // null if it could not be allocated
    UniqueHandle resultFile;  // swapped under receiveLock
    std::unique_ptr<std::wstring> storedName;  // null until a name is stored
    std::unique_ptr<CAudioAnalysisInputPin> inputPin;
    std::unique_ptr<CPosPassThru> positionPassThru;
    CCritSec filterLock;
    CCritSec receiveLock;
    CCritSec resultFileLock;  // one OpenResultFile at a time; never inside receiveLock
    CAudioAnalysisAutomation automation;  // IDispatch and IAudioAnalysisAutomation
    IAnalysisResultSink* resultSink = nullptr;  // not counted: the host's
    DWORD sinkCookie = 0;
    REFERENCE_TIME lastSampleStart = 0;
    REFERENCE_TIME lastSampleStop = 0;
    bool configured = false;
};

#endif
