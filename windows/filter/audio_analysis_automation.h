// The filter's automation interface, for scripts and .NET: IDispatch and
// IAudioAnalysisAutomation in one table, part of the filter object (its
// IUnknown is the filter's), doing its work through the filter's control and
// results interfaces. Times go in and out as seconds (doubles), the name as
// a BSTR, tables as arrays of VARIANT; IDispatch finds and calls the methods
// through the type library's description of the interface.
//
// Every method checks its out pointer first (E_POINTER) and sets it empty
// before the work; embedded null characters in a name or path are refused
// (E_INVALIDARG) rather than cut short.
#ifndef HARKWAVE_WINDOWS_FILTER_AUDIO_ANALYSIS_AUTOMATION_H
#define HARKWAVE_WINDOWS_FILTER_AUDIO_ANALYSIS_AUTOMATION_H

#include <windows.h>
#include <wrl/client.h>

#include "windows/framework/critical_section.h"
#include "harkwave_automation.h"

class CAudioAnalysisFilter;
class VariantRows;

class CAudioAnalysisAutomation : public IAudioAnalysisAutomation {
public:
    explicit CAudioAnalysisAutomation(CAudioAnalysisFilter* owner) : filter(owner) {}
    CAudioAnalysisAutomation(const CAudioAnalysisAutomation&) = delete;
    CAudioAnalysisAutomation& operator=(const CAudioAnalysisAutomation&) = delete;
    virtual ~CAudioAnalysisAutomation() = default;

    // IUnknown: the filter's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* badArgument) override;

    // IAudioAnalysisAutomation
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE put_Name(BSTR name) override;
    HRESULT STDMETHODCALLTYPE OpenResultFile(BSTR path) override;
    HRESULT STDMETHODCALLTYPE SetTimeRange(double startSeconds, double stopSeconds) override;
    HRESULT STDMETHODCALLTYPE get_RangeStart(double* seconds) override;
    HRESULT STDMETHODCALLTYPE get_RangeStop(double* seconds) override;
    HRESULT STDMETHODCALLTYPE CommitSegment(VARIANT_BOOL* stored) override;
    HRESULT STDMETHODCALLTYPE ResetAnalysis() override;
    HRESULT STDMETHODCALLTYPE Report(VARIANT* rows) override;
    HRESULT STDMETHODCALLTYPE Seconds(VARIANT* rows) override;
    HRESULT STDMETHODCALLTYPE Segments(VARIANT* rows) override;
    HRESULT STDMETHODCALLTYPE SegmentSeconds(LONG segment, VARIANT* rows) override;
    HRESULT STDMETHODCALLTYPE get_LastSampleTime(double* seconds) override;
    HRESULT STDMETHODCALLTYPE AddToGraph(IUnknown* graph, BSTR name) override;
    HRESULT STDMETHODCALLTYPE NewGraph(BSTR name, IDispatch** graph) override;
    HRESULT STDMETHODCALLTYPE get_StreamEnded(VARIANT_BOOL* ended) override;
    HRESULT STDMETHODCALLTYPE get_StreamDuration(double* seconds) override;
    HRESULT STDMETHODCALLTYPE WaitForStreamEnd(double timeoutSeconds, VARIANT_BOOL* ended) override;

private:
    // The interface's type information, loaded at first use and kept.
    HRESULT TypeInfo(ITypeInfo** info);
    // One end of the announced range (first: the start) in seconds.
    HRESULT RangeEnd(bool first, double* seconds);
    // The rows of one segment's seconds (segment >= 0) or of the seconds
    // since the last reset (segment < 0).
    HRESULT SecondRows(LONG segment, VARIANT* rows);

    CAudioAnalysisFilter* const filter;  // the object this is part of
    CCritSec typeInfoLock;
    Microsoft::WRL::ComPtr<ITypeInfo> typeInfo;  // under typeInfoLock
};

#endif
