/*
 * Turns a WAV file into a DirectShow push source. CreateWavSource checks the header with a
 * temporary reader, rewinds, and hands the open stream to a WavSourceFilter, which reads the
 * header again and so stands at the data. OutputPin negotiates type and buffers with a downstream
 * pin while the filter is stopped. Leaving the stopped state commits the allocator and starts a
 * worker that fills samples and pushes them through the pin's connection. Stopping decommits and
 * joins that worker, so the pin's pointers stay fixed while it runs.
 */
#include "windows/harkwave-host/wav_source_filter.h"

#include <mmreg.h>
#include <uuids.h>
#include <vfwmsgs.h>
#include <evcode.h>

#include <atomic>
#include <cstdio>
#include <io.h>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "input/byte_source.h"
#include "host/host_units.h"
#include "input/wav_reader.h"

namespace {

constexpr wchar_t kPinName[] = L"Output";
// Upper bound for one buffer. Connect rounds it down to whole frames: 65536 for 4-byte frames, but
// 65532 for 12-byte frames (5461 * 12).
constexpr long kSampleBytes = 65536;
constexpr long kSampleCount = 4;

class WavSourceFilter;

// The pin is a member of the filter, not an object of its own. Its AddRef and Release go to the
// filter's count, so a reference to the pin keeps the whole filter alive.
class OutputPin final : public IPin {
public:
    explicit OutputPin(WavSourceFilter& owner) : filter(owner) {}
    ~OutputPin() { Release_(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE* wanted) override;
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override {
        if (!direction) return E_POINTER;
        *direction = PINDIR_OUTPUT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
    // The result is nulled even though the call is refused, so a caller that ignores the return
    // value does not use a stray pointer.
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override {
        if (types) *types = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    // End-of-stream and flush calls travel downstream into input pins, so an output pin rejects
    // them.
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    // The connection, for the streaming thread: null when not connected.
    IPin* peer = nullptr;
    // Owned references, like peer and allocator. The worker reads all three without a lock, which
    // works because Connect and Disconnect refuse to run unless the filter is stopped.
    IMemInputPin* input = nullptr;
    IMemAllocator* allocator = nullptr;

private:
    void Release_();
    WavSourceFilter& filter;
};

// Enumerates exactly one pin, so position is 0 (pin still to come) or 1 (done). The reference
// taken on the pin counts on the filter, which therefore outlives the enumerator.
class PinEnumerator final : public IEnumPins {
public:
    PinEnumerator(IPin* only, ULONG at) : pin(only), position(at) { pin->AddRef(); }
    ~PinEnumerator() { pin->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumPins)) {
            *ppv = static_cast<IEnumPins*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }
    // Hands out the pin once. On a fresh enumerator Next(3) gives one pin, sets fetched to 1 and
    // returns S_FALSE; a following Next(1) gives none and also returns S_FALSE. With count above 1
    // the caller has to pass fetched, or it could not tell how many entries are filled.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override {
        if (!pins) return E_POINTER;
        if (count > 1 && !fetched) return E_INVALIDARG;
        ULONG given = 0;
        if (count > 0 && position == 0) {
            pins[0] = pin;
            pin->AddRef();
            position = 1;
            given = 1;
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        // Comparing with what is left, rather than adding first, keeps a huge count from
        // overflowing. Skip(2) from the start moves to the end and returns S_FALSE.
        const ULONG left = 1 - position;
        position = count >= left ? 1 : position + count;
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        position = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins** copy) override {
        if (!copy) return E_POINTER;
        *copy = new (std::nothrow) PinEnumerator(pin, position);
        return *copy ? S_OK : E_OUTOFMEMORY;
    }

private:
    IPin* pin;
    ULONG position;
    std::atomic<ULONG> references{1};
};

// Owns the FILE, the reader and the pin. Calls from the graph change the state under the lock,
// while Deliver runs on its own thread and touches the reader and the delivered count without it.
class WavSourceFilter final : public IBaseFilter {
public:
    // Takes over the stream, which the destructor closes. The reader is not yet at the data:
    // Reader().ReadHeader() has to succeed before the filter is started.
    WavSourceFilter(std::FILE* file, const WAVEFORMATEX& format)
        : stream(file), source(file), reader(source), pin(*this), wave(format) {
        type.majortype = MEDIATYPE_Audio;
        type.subtype = MEDIASUBTYPE_PCM;
        type.bFixedSizeSamples = TRUE;
        type.lSampleSize = format.nBlockAlign;
        type.formattype = FORMAT_WaveFormatEx;
        type.cbFormat = sizeof(WAVEFORMATEX);
        // The format block points into this object, so plain copies of the type are valid only
        // while the filter lives.
        type.pbFormat = reinterpret_cast<BYTE*>(&wave);
    }
    ~WavSourceFilter() {
        // The worker must be gone before the stream closes, since it reads from it. The pin
        // releases its connection later, when the members are destroyed, so the allocator is still
        // there to be decommitted here.
        StopStreaming();
        if (clock) clock->Release();
        std::fclose(stream);
    }

    WavReader& Reader() { return reader; }
    const AM_MEDIA_TYPE& Type() const { return type; }
    const WAVEFORMATEX& Wave() const { return wave; }
    // Takes the lock, which is not recursive, so it must not be called by code that already holds
    // it.
    bool IsStopped() {
        std::lock_guard<std::mutex> guard(lock);
        return state == State_Stopped;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IMediaFilter) ||
            IsEqualIID(riid, IID_IBaseFilter)) {
            *ppv = static_cast<IBaseFilter*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
        // The filter has no class ID of its own; it is created by CreateWavSource, not by
        // CoCreateInstance.
        if (!id) return E_POINTER;
        *id = CLSID_NULL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override {
        // Joins before taking the lock. The worker may be in Notify, which needs the same lock,
        // and joining while holding it would deadlock.
        StopStreaming();
        std::lock_guard<std::mutex> guard(lock);
        state = State_Stopped;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Pause() override {
        std::lock_guard<std::mutex> guard(lock);
        // The worker starts only when leaving the stopped state. Going between paused and running
        // keeps the existing thread; assigning a new one over a joinable std::thread would
        // terminate the process. If the start fails, the state stays stopped.
        if (state == State_Stopped) {
            const HRESULT hr = StartStreaming();
            if (FAILED(hr)) return hr;
        }
        state = State_Paused;
        return S_OK;
    }
    // The start time is ignored: the samples carry stream times counted from the beginning of the
    // data, and the worker does not wait on the clock.
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override {
        std::lock_guard<std::mutex> guard(lock);
        if (state == State_Stopped) {
            const HRESULT hr = StartStreaming();
            if (FAILED(hr)) return hr;
        }
        state = State_Running;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* current) override {
        if (!current) return E_POINTER;
        std::lock_guard<std::mutex> guard(lock);
        *current = state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* newClock) override {
        std::lock_guard<std::mutex> guard(lock);
        // The new clock is referenced before the old one is released, so setting the same clock
        // again cannot destroy it in between.
        if (newClock) newClock->AddRef();
        if (clock) clock->Release();
        clock = newClock;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** current) override {
        if (!current) return E_POINTER;
        std::lock_guard<std::mutex> guard(lock);
        *current = clock;
        if (clock) clock->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override {
        if (!pins) return E_POINTER;
        *pins = new (std::nothrow) PinEnumerator(&pin, 0);
        return *pins ? S_OK : E_OUTOFMEMORY;
    }
    // The pin is found by the same string that QueryId returns. The result is nulled first, so it
    // is defined on failure too.
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** found) override {
        if (!found) return E_POINTER;
        *found = nullptr;
        if (!id) return E_POINTER;
        if (std::wcscmp(id, kPinName) != 0) return VFW_E_NOT_FOUND;
        *found = &pin;
        pin.AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override {
        if (!info) return E_POINTER;
        std::lock_guard<std::mutex> guard(lock);
        std::wcsncpy(info->achName, name.c_str(), MAX_FILTER_NAME - 1);
        // wcsncpy writes no terminator when the name fills the space, so the last element is set
        // by hand.
        info->achName[MAX_FILTER_NAME - 1] = L'\0';
        info->pGraph = graph;
        // The caller receives its own graph reference and has to release it, although the filter
        // itself holds none.
        if (graph) graph->AddRef();
        return S_OK;
    }
    // The graph holds the filter; the filter does not hold the graph.
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* newGraph, LPCWSTR newName) override {
        std::lock_guard<std::mutex> guard(lock);
        graph = newGraph;
        name = newName ? newName : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }

private:
    // Under `lock`, leaving the stopped state.
    HRESULT StartStreaming() {
        if (!pin.allocator) return S_OK;  // unconnected: nothing to deliver
        const HRESULT hr = pin.allocator->Commit();
        if (FAILED(hr)) return hr;
        // Has to be cleared before the thread starts; left over from the last stop, it would end
        // Deliver at once.
        stopping = false;
        try {
            worker = std::thread([this] { Deliver(); });
        } catch (...) {
            // Undoes the commit, so a failed start leaves the allocator as it was while stopped.
            pin.allocator->Decommit();
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    // Works in any state, also when no thread was started. The flag is set before the decommit, so
    // a worker that wakes up or finishes a sample sees it. It must be called without the lock and
    // not from the worker itself, which it joins.
    void StopStreaming() {
        stopping = true;
        // Decommitting wakes a thread that waits for a free sample.
        if (pin.allocator) pin.allocator->Decommit();
        if (worker.joinable()) worker.join();
    }

    // Sends an event to the graph, if there is one with an event sink. The lock covers only the
    // copy of the pointer: holding it during the call would deadlock if the graph called back into
    // a method that locks.
    void Notify(long code, LONG_PTR first) {
        IMediaEventSink* sink = nullptr;
        IFilterGraph* current;
        {
            std::lock_guard<std::mutex> guard(lock);
            current = graph;
        }
        if (current && SUCCEEDED(current->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
            sink->Notify(code, first, 0);
            sink->Release();
        }
    }

    // The streaming thread: the data chunk in whole frames, then the end.
    void Deliver() {
        const uint32_t frameBytes = wave.nBlockAlign;
        while (!stopping) {
            IMediaSample* sample = nullptr;
            if (FAILED(pin.allocator->GetBuffer(&sample, nullptr, nullptr, 0))) return;  // decommitted
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            // Whole frames that fit the buffer the allocator really gave, which may differ from
            // the size asked for. Connect refuses buffers smaller than one frame, because a room
            // of 0 would look like the end of the data below.
            const size_t room = static_cast<size_t>(sample->GetSize()) / frameBytes * frameBytes;
            size_t filled = 0;
            // A read may return fewer bytes than asked, so reading goes on until the sample is
            // full or a read gives 0.
            while (filled < room) {
                const size_t got = reader.ReadData(data + filled, room - filled);
                if (got == 0) break;
                filled += got;
            }
            // A read of 0 means either the end or an error; this tells them apart, so that a read
            // error is reported as an abort and not as a normal end of stream.
            if (source.Failed()) {
                sample->Release();
                Notify(EC_ERRORABORT, E_FAIL);
                return;
            }
            filled = filled / frameBytes * frameBytes;  // an odd tail is not a frame
            if (filled == 0) {
                sample->Release();
                break;
            }
            // Both times come from the running frame total rather than from added durations, so
            // rounding does not build up and each sample starts where the last one stopped. At
            // 32000 Hz with 4-byte frames, a full 65536-byte sample is 16384 frames or 0.512 s:
            // the first runs from 0 to 5120000, the second from there to 10240000.
            const REFERENCE_TIME start = FramesToUnits(delivered, static_cast<int32_t>(wave.nSamplesPerSec));
            delivered += filled / frameBytes;
            REFERENCE_TIME stop = FramesToUnits(delivered, static_cast<int32_t>(wave.nSamplesPerSec));
            REFERENCE_TIME first = start;
            sample->SetTime(&first, &stop);
            sample->SetActualDataLength(static_cast<long>(filled));
            sample->SetSyncPoint(TRUE);
            // Only the first sample of the data starts at 0 and is marked as a discontinuity.
            sample->SetDiscontinuity(start == 0);
            const HRESULT hr = pin.input->Receive(sample);
            sample->Release();
            // This covers S_FALSE as well as failures. Returning, instead of breaking out of the
            // loop, also skips EndOfStream.
            if (hr != S_OK) return;  // the downstream filter wants no more
        }
        // The end is announced only when the data ran out, not when the loop ended because of a
        // stop.
        if (!stopping) pin.peer->EndOfStream();
    }

    std::FILE* stream;
    // Declared before the reader, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    FileByteSource source;
    WavReader reader;
    OutputPin pin;
    WAVEFORMATEX wave;
    AM_MEDIA_TYPE type = {};
    // Guards state, clock, graph and name.
    std::mutex lock;
    FILTER_STATE state = State_Stopped;
    IReferenceClock* clock = nullptr;
    IFilterGraph* graph = nullptr;
    std::wstring name;
    std::thread worker;
    std::atomic<bool> stopping{false};
    // Frames sent so far, changed by the worker alone. Like the reader's position it is not reset
    // by a stop, so a stop and restart in mid-file continues with matching times.
    uint64_t delivered = 0;
    std::atomic<ULONG> references{1};

    friend class OutputPin;
};

// Exact match, including the format block byte for byte. The same PCM format described by a longer
// block, such as WAVEFORMATEXTENSIBLE, does not match because cbFormat differs.
bool SameType(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    return IsEqualGUID(a.majortype, b.majortype) && IsEqualGUID(a.subtype, b.subtype) &&
           IsEqualGUID(a.formattype, b.formattype) && a.cbFormat == b.cbFormat &&
           (a.cbFormat == 0 || std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0);
}

HRESULT STDMETHODCALLTYPE OutputPin::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin)) {
        *ppv = static_cast<IPin*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE OutputPin::AddRef() { return filter.AddRef(); }
ULONG STDMETHODCALLTYPE OutputPin::Release() { return filter.Release(); }

// Nulls the pointers after releasing them, so the destructor can run after a Disconnect without
// releasing twice. A null peer is also what marks the pin as unconnected.
void OutputPin::Release_() {
    if (allocator) allocator->Release();
    if (input) input->Release();
    if (peer) peer->Release();
    allocator = nullptr;
    input = nullptr;
    peer = nullptr;
}

// Offers our type to the receiver, then settles the allocator. The members are set only after
// every step has succeeded, so a failed attempt leaves this pin unconnected.
HRESULT STDMETHODCALLTYPE OutputPin::Connect(IPin* receiver, const AM_MEDIA_TYPE* wanted) {
    if (!receiver) return E_POINTER;
    if (peer) return VFW_E_ALREADY_CONNECTED;
    if (!filter.IsStopped()) return VFW_E_NOT_STOPPED;
    const AM_MEDIA_TYPE& type = filter.Type();
    // A partial type from the graph must agree with ours where it says something.
    if (wanted && ((!IsEqualGUID(wanted->majortype, GUID_NULL) && !IsEqualGUID(wanted->majortype, type.majortype)) ||
                   (!IsEqualGUID(wanted->subtype, GUID_NULL) && !IsEqualGUID(wanted->subtype, type.subtype)) ||
                   (!IsEqualGUID(wanted->formattype, GUID_NULL) && !SameType(*wanted, type))))
        return VFW_E_TYPE_NOT_ACCEPTED;
    HRESULT hr = receiver->ReceiveConnection(this, &type);
    if (FAILED(hr)) return hr;
    IMemInputPin* memInput = nullptr;
    IMemAllocator* chosen = nullptr;
    hr = receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&memInput));
    // The receiver's own allocator is preferred; the system's memory allocator is the fallback
    // when it offers none.
    if (SUCCEEDED(hr) && FAILED(memInput->GetAllocator(&chosen)))
        hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                              reinterpret_cast<void**>(&chosen));
    if (SUCCEEDED(hr)) {
        const long frame = filter.Wave().nBlockAlign;
        ALLOCATOR_PROPERTIES props = {kSampleCount, kSampleBytes / frame * frame, 1, 0};
        ALLOCATOR_PROPERTIES actual = {};
        hr = chosen->SetProperties(&props, &actual);
        // An allocator may grant less than was asked for; Deliver needs room for at least one
        // frame.
        if (SUCCEEDED(hr) && actual.cbBuffer < frame) hr = VFW_E_SIZENOTSET;
    }
    if (SUCCEEDED(hr)) hr = memInput->NotifyAllocator(chosen, FALSE);
    if (FAILED(hr)) {
        if (chosen) chosen->Release();
        if (memInput) memInput->Release();
        // The receiver already accepted the connection above, so it has to be told to drop it.
        receiver->Disconnect();
        return hr;
    }
    receiver->AddRef();
    peer = receiver;
    input = memInput;
    allocator = chosen;
    return S_OK;
}

// The stopped state guarantees that the worker has been joined and no longer uses the pointers
// released here.
HRESULT STDMETHODCALLTYPE OutputPin::Disconnect() {
    if (!filter.IsStopped()) return VFW_E_NOT_STOPPED;
    if (!peer) return S_FALSE;
    Release_();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OutputPin::ConnectedTo(IPin** pin) {
    if (!pin) return E_POINTER;
    *pin = peer;
    if (!peer) return VFW_E_NOT_CONNECTED;
    peer->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OutputPin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    // Cleared first, so that on failure the caller holds an empty type it can free without harm.
    std::memset(type, 0, sizeof(*type));
    if (!peer) return VFW_E_NOT_CONNECTED;
    const AM_MEDIA_TYPE& ours = filter.Type();
    *type = ours;
    // The copied pointer still refers to the filter's own block. The caller gets a separate copy,
    // which it frees with CoTaskMemFree.
    type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(ours.cbFormat));
    if (!type->pbFormat) {
        type->cbFormat = 0;
        return E_OUTOFMEMORY;
    }
    std::memcpy(type->pbFormat, ours.pbFormat, ours.cbFormat);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OutputPin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    info->pFilter = &filter;
    // The caller owns this reference and releases info->pFilter.
    filter.AddRef();
    info->dir = PINDIR_OUTPUT;
    std::wcscpy(info->achName, kPinName);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OutputPin::QueryId(LPWSTR* id) {
    if (!id) return E_POINTER;
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof(kPinName)));
    if (!*id) return E_OUTOFMEMORY;
    std::memcpy(*id, kPinName, sizeof(kPinName));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OutputPin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    return SameType(*type, filter.Type()) ? S_OK : S_FALSE;
}

}  // namespace

// Takes the current stream position as the first data byte, so it must be called before any data
// is read. With data at 44 in a file of 1044 bytes, 1000 are available: a declared 1200 gives
// 1000, a declared 800 gives 800. A failed position query gives 0.
uint64_t WavDataBytes(std::FILE* stream, const WavReader& reader) {
    const int64_t dataStart = _ftelli64(stream);
    const int64_t fileSize = _filelengthi64(_fileno(stream));
    const uint64_t available = dataStart >= 0 && fileSize > dataStart ? static_cast<uint64_t>(fileSize - dataStart) : 0;
    return reader.DataSizeKnown() && reader.DeclaredDataSize() < available ? reader.DeclaredDataSize() : available;
}

HRESULT CreateWavSource(const wchar_t* file, IBaseFilter** filter, WavSourceInfo* info, std::string* reason) {
    if (!file || !filter || !info || !reason) return E_POINTER;
    *filter = nullptr;
    std::FILE* stream = _wfopen(file, L"rb");
    if (!stream) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND);
    WAVEFORMATEX wave = {};
    uint64_t dataBytes = 0;
    {
        // This first pass only inspects the file. Until the filter takes the stream over, each
        // early return has to close it here.
        FileByteSource probe(stream);
        WavReader header(probe);
        const WavStatus status = header.ReadHeader();
        if (status != WavStatus::kOk) {
            *reason = DescribeWavStatus(status);
            std::fclose(stream);
            return E_FAIL;
        }
        const WavFormat& format = header.Format();
        // Both widths must be 16, so samples with fewer valid bits in a 16-bit container are
        // refused too.
        if (format.encoding != kWaveFormatPcm || format.validBits != 16 || format.bitsPerSample != 16) {
            *reason = "not 16-bit PCM";
            std::fclose(stream);
            return E_FAIL;
        }
        wave.wFormatTag = WAVE_FORMAT_PCM;
        wave.nChannels = format.channels;
        wave.nSamplesPerSec = format.sampleRate;
        wave.nBlockAlign = format.blockAlign;
        wave.wBitsPerSample = 16;
        wave.nAvgBytesPerSec = format.sampleRate * format.blockAlign;
        dataBytes = WavDataBytes(stream, header);
    }
    // The filter's reader parses from the start of the file, so the position left by the probe is
    // undone.
    std::rewind(stream);
    auto* source = new (std::nothrow) WavSourceFilter(stream, wave);
    if (!source) {
        std::fclose(stream);
        return E_OUTOFMEMORY;
    }
    // Moves the filter's own reader to the data. From here on the filter owns the stream, and
    // releasing its only reference closes the file.
    if (source->Reader().ReadHeader() != WavStatus::kOk) {
        *reason = "a file that changed while it was read";
        source->Release();
        return E_FAIL;
    }
    // A shallow copy: the format block stays inside the filter, so the caller must not free it or
    // use it after the filter is gone.
    info->type = source->Type();
    // Rounds down as Deliver does: 1002 bytes in 4-byte frames count as 250 frames.
    info->frames = dataBytes / wave.nBlockAlign;
    *filter = source;
    return S_OK;
}
