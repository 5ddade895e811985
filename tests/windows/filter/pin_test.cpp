// The filter and its pin through their COM interfaces: identity, enumeration,
// connection and its refusal codes, allocator negotiation, sample delivery in
// every state, and the end-of-stream events across pause and run.
#include <gtest/gtest.h>
#include <evcode.h>
#include <dshow.h>
#include <vfwmsgs.h>

#include "windows/framework/unknown.h"
#include "tests/windows/filter/test_support.h"

namespace {

// The file is read on the first call only, and later calls hand out the same bytes. The reference
// is const, so a test that needs a part of them copies it.
const std::vector<uint8_t>& Music() {
    static const std::vector<uint8_t> data = ReadWav(SignalPath("music-44100-stereo.wav")).data;
    return data;
}

class PinTest : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    // Filters and interface pointers declared in a test body are gone by now, so their releases
    // have run while COM was still up.
    void TearDown() override { CoUninitialize(); }
};

TEST_F(PinTest, FilterAndPinDescribeThemselves) {
    TestFilter filter;
    CLSID clsid = {};
    EXPECT_EQ(filter.base->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_AudioAnalysisFilter));

    ComPtr<IEnumPins> pins;
    ASSERT_EQ(filter.base->EnumPins(pins.Put()), S_OK);
    // Two slots are offered although the filter has one pin, so Next stops short with S_FALSE and
    // fetched tells how many slots are valid. The pointer in got[0] carries a reference that the
    // caller must release.
    IPin* got[2] = {};
    ULONG fetched = 0;
    EXPECT_EQ(pins->Next(2, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(got[0], filter.pin.Get());
    got[0]->Release();
    EXPECT_EQ(pins->Reset(), S_OK);
    // After the Reset the single pin can be skipped once. The second Skip would pass the end and
    // answers S_FALSE.
    EXPECT_EQ(pins->Skip(1), S_OK);
    EXPECT_EQ(pins->Skip(1), S_FALSE);

    ComPtr<IPin> none;
    EXPECT_EQ(filter.base->FindPin(L"Input1", none.Put()), VFW_E_NOT_FOUND);
    EXPECT_FALSE(none);

    PIN_INFO info = {};
    ASSERT_EQ(filter.pin->QueryPinInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"Input");
    EXPECT_EQ(info.dir, PINDIR_INPUT);
    EXPECT_EQ(info.pFilter, filter.base.Get());
    // QueryPinInfo hands out the filter with a reference for the caller, and QueryId allocates its
    // string with the COM task allocator. Leaving out either release would leak.
    info.pFilter->Release();
    LPWSTR id = nullptr;
    ASSERT_EQ(filter.pin->QueryId(&id), S_OK);
    EXPECT_STREQ(id, L"Input");
    CoTaskMemFree(id);

    // The pin proposes no types.
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(filter.pin->EnumMediaTypes(types.Put()), S_OK);
    AM_MEDIA_TYPE* type = nullptr;
    // fetched still holds 1 from the pin enumeration above, so the 0 below shows that this call
    // wrote it.
    EXPECT_EQ(types->Next(1, &type, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    EXPECT_EQ(filter.input->ReceiveCanBlock(), S_FALSE);
    EXPECT_EQ(filter.pin->QueryInternalConnections(nullptr, nullptr), E_NOTIMPL);
    ComPtr<IAMovieSetup> setup;
    ASSERT_EQ(filter.base.As(IID_IAMovieSetup, &setup), S_OK);
    // S_FALSE is a success code: both setup calls are accepted and report that there was nothing
    // to do.
    EXPECT_EQ(setup->Register(), S_FALSE);
    EXPECT_EQ(setup->Unregister(), S_FALSE);
}

TEST_F(PinTest, EnumeratorsAndFindPinRefuseBadArgumentsWithoutHandingOutAnything) {
    TestFilter filter;
    // Without a fetched count only one item may be asked for; a refused call
    // hands out nothing and does not move the enumerator.
    struct Case {
        ULONG count;
        HRESULT pins;
        HRESULT types;
    };
    // The order of the rows matters. Counts 0, 2 and 7 come first and must leave both enumerators
    // at the start, so the last row, count 1, still finds the one pin. The type enumerator is
    // empty, so the same count gives S_FALSE there.
    const Case cases[] = {{0, S_OK, S_OK}, {2, E_INVALIDARG, E_INVALIDARG}, {7, E_INVALIDARG, E_INVALIDARG},
                          {1, S_OK, S_FALSE}};
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(filter.base->EnumPins(pins.Put()), S_OK);
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(filter.pin->EnumMediaTypes(types.Put()), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        IPin* got[8] = {};
        EXPECT_EQ(pins->Next(c.count, got, nullptr), c.pins);
        // Only the row with count 1 may yield a pin. The array has 8 slots, enough for the largest
        // count, 7, even if a refused call did write to it.
        EXPECT_EQ(got[0] != nullptr, c.count == 1);
        EXPECT_EQ(got[1], nullptr);
        if (got[0]) {
            EXPECT_EQ(got[0], filter.pin.Get());
            got[0]->Release();
        }
        AM_MEDIA_TYPE* type[8] = {};
        EXPECT_EQ(types->Next(c.count, type, nullptr), c.types);
        EXPECT_EQ(type[0], nullptr);
    }

    // A made-up non-null value shows that FindPin clears the output even when it refuses the name.
    // Starting from null would prove nothing. The value is compared and never dereferenced.
    IPin* found = reinterpret_cast<IPin*>(static_cast<uintptr_t>(0x1234));
    EXPECT_EQ(filter.base->FindPin(nullptr, &found), E_POINTER);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(filter.base->FindPin(L"Input", nullptr), E_POINTER);
}

TEST_F(PinTest, AllInterfacesShareOneIdentityAndCount) {
    TestFilter filter;
    // COM identifies an object by the pointer that a query for IID_IUnknown returns, so that
    // pointer has to be equal whichever interface is asked.
    ComPtr<IUnknown> fromFilter;
    ComPtr<IUnknown> fromControl;
    ASSERT_EQ(filter.base.As(IID_IUnknown, &fromFilter), S_OK);
    ASSERT_EQ(filter.control.As(IID_IUnknown, &fromControl), S_OK);
    EXPECT_EQ(fromFilter.Get(), fromControl.Get());
    // The pin's count is the filter's.
    ULONG before = filter.base->AddRef();
    filter.base->Release();
    // With a count of 4 at the start, before is 5 and the Release brings it back to 4. The pin's
    // AddRef makes it 5, so the filter's next AddRef returns 6, which is before + 1. With a count
    // of its own on the pin, the filter would answer 5 again.
    filter.pin->AddRef();
    EXPECT_EQ(filter.base->AddRef(), before + 1);
    filter.base->Release();
    filter.pin->Release();
}

// An outer object that aggregates the filter: every interface of the filter,
// its pin and its pass-through reports to the outer identity and count.
class Outer : public IUnknown {
public:
    // IUnknown is answered here, so the outer object is the identity. Other interfaces are looked
    // up through the filter's non-delegating query; its ordinary one would come back here and
    // never end. Until inner is set nothing else is offered.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return inner ? inner->NonDelegatingQueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    // Reaching zero deletes nothing, because the object lives on the test's stack. refs is there
    // to be read by the test, and it starts at 1 for the test's own reference.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
    CUnknown* inner = nullptr;
    LONG refs = 1;
};

TEST_F(PinTest, AggregatedFilterDelegatesToTheOuterObject) {
    const LONG before = CUnknown::ObjectsActive();
    Outer outer;
    HRESULT hr = S_OK;
    outer.inner = CreateAudioAnalysisFilter(&outer, &hr);
    ASSERT_NE(outer.inner, nullptr);
    // This is the outer object's own hold on the filter, so it goes to the filter's private count.
    // The ordinary AddRef would land on outer.refs. One NonDelegatingRelease at the end balances
    // it and must be enough to destroy the filter.
    outer.inner->NonDelegatingAddRef();
    {
        ComPtr<IAudioAnalysisControl> control;
        ASSERT_EQ(outer.QueryInterface(IID_IAudioAnalysisControl, control.PutVoid()), S_OK);
        // One is the count that outer starts with, the other belongs to control: a reference to a
        // filter interface is counted on the outer object.
        EXPECT_EQ(outer.refs, 2);
        ComPtr<IUnknown> identity;
        ASSERT_EQ(control.As(IID_IUnknown, &identity), S_OK);
        EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
        ComPtr<IBaseFilter> base;
        ASSERT_EQ(control.As(IID_IBaseFilter, &base), S_OK);
        ComPtr<IPin> pin;
        ASSERT_EQ(base->FindPin(L"Input", pin.Put()), S_OK);
        ComPtr<IMediaSeeking> seeking;
        ASSERT_EQ(pin.As(IID_IMediaSeeking, &seeking), E_NOINTERFACE);  // the pin is its own object
        ASSERT_EQ(base.As(IID_IMediaSeeking, &seeking), S_OK);
        EXPECT_EQ(outer.refs, 6);  // ours, control, identity, base, pin, seeking
    }
    // Leaving the block released five pointers, from 6 back to 1. Those releases run through the
    // filter's interfaces, so the filter must not be let go before the block has ended.
    EXPECT_EQ(outer.refs, 1);
    outer.inner->NonDelegatingRelease();
    EXPECT_EQ(CUnknown::ObjectsActive(), before);
}

TEST_F(PinTest, EveryObjectGoesWithTheLastReference) {
    // The count is compared with its value at the start, not with zero, so objects that exist
    // outside this test do not matter. The inner block makes sure that the destructors have run
    // before the second reading.
    const LONG before = CUnknown::ObjectsActive();
    {
        TestFilter filter;
        FakeOutputPin upstream;
        ASSERT_EQ(ConnectUpstream(filter, upstream, TestMediaType::Pcm(44100, 2, 16)), S_OK);
        ComPtr<IMediaSeeking> seeking;
        ASSERT_EQ(filter.base.As(IID_IMediaSeeking, &seeking), S_OK);
        ComPtr<IEnumPins> pins;
        ASSERT_EQ(filter.base->EnumPins(pins.Put()), S_OK);
        EXPECT_GT(CUnknown::ObjectsActive(), before);
        // upstream is declared after filter and is therefore destroyed before it. Disconnecting
        // here makes the pin give up its reference while upstream still exists, and the count of 1
        // confirms it.
        filter.pin->Disconnect();
        EXPECT_EQ(upstream.refs, 1);
    }
    EXPECT_EQ(CUnknown::ObjectsActive(), before);
}

TEST_F(PinTest, ReceiveConnectionRefusalCodes) {
    TestFilter filter;
    TestMediaType good = TestMediaType::Pcm(44100, 2, 16);
    // The good and the bad type differ in one thing, 8 bits per sample in place of 16, so the
    // refusal below is due to the sample size.
    TestMediaType bad = TestMediaType::Pcm(44100, 2, 8);
    FakeOutputPin upstream;
    FakeOutputPin sameDirection(PINDIR_INPUT);

    EXPECT_EQ(filter.pin->ReceiveConnection(nullptr, &good.mt), E_POINTER);
    EXPECT_EQ(filter.pin->ReceiveConnection(&sameDirection, &good.mt), VFW_E_INVALID_DIRECTION);
    EXPECT_EQ(filter.pin->ReceiveConnection(&upstream, &bad.mt), VFW_E_TYPE_NOT_ACCEPTED);
    ComPtr<IPin> peer;
    // Three refused attempts must leave the pin unconnected, with neither a peer nor a media type
    // recorded.
    EXPECT_EQ(filter.pin->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);
    EXPECT_FALSE(peer);
    AM_MEDIA_TYPE current = {};
    EXPECT_EQ(filter.pin->ConnectionMediaType(&current), VFW_E_NOT_CONNECTED);

    ASSERT_EQ(filter.pin->ReceiveConnection(&upstream, &good.mt), S_OK);
    ASSERT_EQ(filter.pin->ConnectedTo(peer.Put()), S_OK);
    EXPECT_EQ(peer.Get(), static_cast<IPin*>(&upstream));
    // Dropped here so that the later check of upstream.refs counts the pin's reference and not
    // this one.
    peer.Reset();
    ASSERT_EQ(filter.pin->ConnectionMediaType(&current), S_OK);
    EXPECT_TRUE(IsEqualGUID(current.subtype, MEDIASUBTYPE_PCM));
    ASSERT_EQ(current.cbFormat, good.mt.cbFormat);
    EXPECT_EQ(0, memcmp(current.pbFormat, good.mt.pbFormat, current.cbFormat));
    // ConnectionMediaType gives the caller a format block of its own, which is freed with the COM
    // task allocator.
    CoTaskMemFree(current.pbFormat);

    FakeOutputPin another;
    EXPECT_EQ(filter.pin->ReceiveConnection(&another, &good.mt), VFW_E_ALREADY_CONNECTED);

    ASSERT_EQ(filter.base->Pause(), S_OK);
    // A connection can be broken only while the filter is stopped. Once it is, the first
    // Disconnect succeeds and a second one finds nothing to break and answers S_FALSE.
    EXPECT_EQ(filter.pin->Disconnect(), VFW_E_NOT_STOPPED);
    ASSERT_EQ(filter.base->Stop(), S_OK);
    EXPECT_EQ(filter.pin->Disconnect(), S_OK);
    EXPECT_EQ(filter.pin->Disconnect(), S_FALSE);
    EXPECT_EQ(upstream.refs, 1);

    // The pin is free at this point, so the refusal can come from the paused state alone and not
    // from an existing connection.
    ASSERT_EQ(filter.base->Pause(), S_OK);
    EXPECT_EQ(filter.pin->ReceiveConnection(&upstream, &good.mt), VFW_E_NOT_STOPPED);
    filter.base->Stop();
}

TEST_F(PinTest, AllocatorIsTheSystemsAndGoesWithTheConnection) {
    TestFilter filter;
    FakeOutputPin upstream;
    ASSERT_EQ(ConnectUpstream(filter, upstream, TestMediaType::Pcm(48000, 2, 16)), S_OK);
    ComPtr<IMemAllocator> offered;
    ASSERT_EQ(filter.input->GetAllocator(offered.Put()), S_OK);
    ComPtr<IUnknown> same;
    EXPECT_EQ(offered.As(IID_IMemAllocator, &same), S_OK);
    EXPECT_EQ(filter.input->NotifyAllocator(nullptr, FALSE), E_POINTER);

    ComPtr<IMemAllocator> chosen;
    ASSERT_EQ(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                               chosen.PutVoid()),
              S_OK);
    ASSERT_EQ(filter.input->NotifyAllocator(chosen.Get(), TRUE), S_OK);
    // AddRef followed by Release leaves the count as it was and returns it. It is 2 while the pin
    // keeps the allocator and 1 after Disconnect.
    chosen->AddRef();
    EXPECT_EQ(chosen->Release(), 2u);  // ours and the pin's
    EXPECT_EQ(filter.pin->Disconnect(), S_OK);
    chosen->AddRef();
    EXPECT_EQ(chosen->Release(), 1u);  // released by the broken connection
    ALLOCATOR_PROPERTIES props = {};
    EXPECT_EQ(filter.input->GetAllocatorRequirements(&props), E_NOTIMPL);
}

TEST_F(PinTest, SamplesAreAnalysedInEveryStateAndFlush) {
    TestFilter filter;
    FakeOutputPin upstream;
    ASSERT_EQ(ConnectUpstream(filter, upstream, TestMediaType::Pcm(44100, 2, 16)), S_OK);
    const std::vector<uint8_t>& music = Music();
    // Dividing by 4 twice and multiplying once rounds a quarter down to whole 4-byte frames of
    // 16-bit stereo. For 1003 bytes, 1003 / 4 is 250, 250 / 4 is 62, and the quarter is 248. The
    // last part runs to the end of the data and takes the remaining 259.
    const size_t quarter = music.size() / 4 / 4 * 4;
    std::vector<uint8_t> part;
    auto feed = [&](size_t from, size_t to) {
        part.assign(music.begin() + static_cast<std::ptrdiff_t>(from),
                    music.begin() + static_cast<std::ptrdiff_t>(to));
        FeedThroughPin(filter.input.Get(), part, 17640);
    };
    feed(0, quarter);  // stopped
    ASSERT_EQ(filter.base->Pause(), S_OK);
    feed(quarter, 2 * quarter);
    ASSERT_EQ(filter.base->Run(0), S_OK);
    // The flush begins in the middle of the stream while the filter runs. The third quarter, sent
    // before EndFlush, must be analysed like the others, and neither the flush nor the new segment
    // may restart the analysis.
    ASSERT_EQ(filter.pin->BeginFlush(), S_OK);
    feed(2 * quarter, 3 * quarter);  // flushing
    ASSERT_EQ(filter.pin->EndFlush(), S_OK);
    EXPECT_EQ(filter.pin->NewSegment(5, 7, 2.0), S_OK);
    feed(3 * quarter, music.size());  // running, after a new segment
    // Stopping does not discard the results, which are read below. It also has to precede the
    // Disconnect at the end, which an active filter refuses.
    filter.base->Stop();
    std::vector<SecondResult> seconds;
    ASSERT_EQ(filter.control->GetSecondResults(&seconds), S_OK);
    // The reference is the engine's result over the whole file in one piece. A dropped quarter, or
    // a restart at a change of state, would make the lists differ.
    EXPECT_EQ(seconds, EngineSeconds(music, 882, 2));
    EXPECT_EQ(filter.object->ReceiveSample(nullptr), E_POINTER);
    filter.pin->Disconnect();
}

TEST_F(PinTest, ReceiveMultipleDeliversEverySample) {
    TestFilter filter;
    TestMediaType type = TestMediaType::Pcm(44100, 2, 16);
    // No pin is connected in this test. Accepting the type through QueryAccept is enough for the
    // samples that follow to be analysed.
    ASSERT_EQ(filter.pin->QueryAccept(&type.mt), S_OK);
    const std::vector<uint8_t>& music = Music();
    // The last piece takes the remainder of the division, up to 2 bytes more than a third, and the
    // 4 spare bytes cover it: 1001 bytes give pieces of 333, 333 and 335 with room for 337. Three
    // buffers are needed because all three samples are held at once.
    SamplePool pool(static_cast<long>(music.size() / 3 + 4), 3);
    // A third is not rounded to whole 4-byte frames, so a sample may end inside a frame. The
    // result must still equal that of the unbroken data.
    const long third = static_cast<long>(music.size() / 3);
    ComPtr<IMediaSample> a = pool.Make(music.data(), third);
    ComPtr<IMediaSample> b = pool.Make(music.data() + third, third);
    ComPtr<IMediaSample> c =
        pool.Make(music.data() + 2 * third, static_cast<long>(music.size()) - 2 * third, 10, 20, true);
    IMediaSample* batch[] = {a.Get(), b.Get(), c.Get()};
    long processed = -1;
    EXPECT_EQ(filter.input->ReceiveMultiple(batch, 3, &processed), S_OK);
    EXPECT_EQ(processed, 3);
    EXPECT_EQ(filter.input->ReceiveMultiple(nullptr, 3, &processed), E_POINTER);
    std::vector<SecondResult> seconds;
    ASSERT_EQ(filter.control->GetSecondResults(&seconds), S_OK);
    EXPECT_EQ(seconds, EngineSeconds(music, 882, 2));
    REFERENCE_TIME last = 0;
    EXPECT_EQ(filter.control->GetLastSampleTime(&last), S_OK);
    // This is the stop time of the third sample, not its start time of 10.
    EXPECT_EQ(last, 20);
}

// Members are destroyed in reverse order, so the filter goes first, before the pin and the graph
// it has been working with.
class EndOfStreamTest : public PinTest {
protected:
    // The base class comes first because it starts COM. The graph is joined before any stream
    // event, since that is where the filter reports completion.
    void SetUp() override {
        PinTest::SetUp();
        ASSERT_EQ(filter.base->JoinFilterGraph(&graph, L"events"), S_OK);
        ASSERT_EQ(ConnectUpstream(filter, upstream, TestMediaType::Pcm(44100, 2, 16)), S_OK);
    }
    // The filter is stopped first, because an active one refuses to disconnect. The members
    // outlive this method, so the connection and the graph are given up here explicitly, while COM
    // is still up.
    void TearDown() override {
        filter.base->Stop();
        filter.pin->Disconnect();
        filter.base->JoinFilterGraph(nullptr, nullptr);
        PinTest::TearDown();
    }
    FakeGraph graph;
    FakeOutputPin upstream;
    TestFilter filter;
};

TEST_F(EndOfStreamTest, OneCompletionPerRunWhileMarked) {
    ASSERT_EQ(filter.base->Run(0), S_OK);
    EXPECT_EQ(filter.pin->EndOfStream(), S_OK);
    EXPECT_EQ(graph.completeEvents, 1);
    EXPECT_EQ(graph.lastParam1, S_OK);
    EXPECT_EQ(graph.lastParam2, reinterpret_cast<LONG_PTR>(filter.base.Get()));
    // The stream is already marked as ended and reported in this run, so the second call succeeds
    // without another event.
    EXPECT_EQ(filter.pin->EndOfStream(), S_OK);
    EXPECT_EQ(graph.completeEvents, 1);

    // Pausing keeps the mark and reports nothing by itself. The next Run counts as a new one and
    // reports the same end again, which brings the events to 2.
    ASSERT_EQ(filter.base->Pause(), S_OK);
    EXPECT_EQ(graph.completeEvents, 1);
    ASSERT_EQ(filter.base->Run(0), S_OK);
    EXPECT_EQ(graph.completeEvents, 2);

    // Stop and activation clear the mark: nothing at the next run.
    ASSERT_EQ(filter.base->Stop(), S_OK);
    ASSERT_EQ(filter.base->Run(0), S_OK);
    EXPECT_EQ(graph.completeEvents, 2);
}

TEST_F(EndOfStreamTest, EndWhilePausedIsReportedAtTheRun) {
    ASSERT_EQ(filter.base->Pause(), S_OK);
    // The call is accepted and only leaves a mark, as completion is not reported while paused. Run
    // finds the mark and sends the one event.
    EXPECT_EQ(filter.pin->EndOfStream(), S_OK);
    EXPECT_EQ(graph.completeEvents, 0);
    ASSERT_EQ(filter.base->Run(0), S_OK);
    EXPECT_EQ(graph.completeEvents, 1);
}

TEST_F(EndOfStreamTest, StoppedAndFlushingAnswers) {
    EXPECT_EQ(filter.pin->EndOfStream(), VFW_E_WRONG_STATE);
    EXPECT_EQ(graph.completeEvents, 0);
    ASSERT_EQ(filter.base->Run(0), S_OK);
    ASSERT_EQ(filter.pin->BeginFlush(), S_OK);
    // An end of stream during a flush is turned away with S_FALSE, a success code, and leaves no
    // mark. The same call after EndFlush is therefore the first to count.
    EXPECT_EQ(filter.pin->EndOfStream(), S_FALSE);
    EXPECT_EQ(graph.completeEvents, 0);
    ASSERT_EQ(filter.pin->EndFlush(), S_OK);
    EXPECT_EQ(filter.pin->EndOfStream(), S_OK);
    EXPECT_EQ(graph.completeEvents, 1);
    // The end of a flush clears the marks: the next end of stream counts again.
    ASSERT_EQ(filter.pin->BeginFlush(), S_OK);
    ASSERT_EQ(filter.pin->EndFlush(), S_OK);
    EXPECT_EQ(filter.pin->EndOfStream(), S_OK);
    EXPECT_EQ(graph.completeEvents, 2);
}

TEST_F(EndOfStreamTest, GraphReferenceRulesAndState) {
    // Read after SetUp has joined the graph. That it is 1 shows that joining added no reference: a
    // graph holds its filters, so a counted pointer back would keep both alive for good.
    LONG held = graph.refs;
    FILTER_INFO info = {};
    ASSERT_EQ(filter.base->QueryFilterInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"events");
    EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(&graph));
    EXPECT_EQ(graph.refs, held + 1);  // one for the caller, none kept by the filter
    info.pGraph->Release();
    EXPECT_EQ(held, 1);

    // Starts at a value other than the expected one, so State_Stopped must have been written by
    // GetState.
    FILTER_STATE state = State_Running;
    EXPECT_EQ(filter.base->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    filter.base->Pause();
    EXPECT_EQ(filter.base->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Paused);
    filter.base->Run(0);
    EXPECT_EQ(filter.base->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Running);
    EXPECT_EQ(filter.base->GetState(0, nullptr), E_POINTER);

    ComPtr<IReferenceClock> clock;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                               clock.PutVoid()),
              S_OK);
    ASSERT_EQ(filter.base->SetSyncSource(clock.Get()), S_OK);
    ComPtr<IReferenceClock> got;
    ASSERT_EQ(filter.base->GetSyncSource(got.Put()), S_OK);
    EXPECT_EQ(got.Get(), clock.Get());
    ASSERT_EQ(filter.base->SetSyncSource(nullptr), S_OK);
    // Having no clock is not an error: the call succeeds and gives null.
    ASSERT_EQ(filter.base->GetSyncSource(got.Put()), S_OK);
    EXPECT_FALSE(got);

    filter.base->JoinFilterGraph(nullptr, nullptr);
    ASSERT_EQ(filter.base->QueryFilterInfo(&info), S_OK);
    // Leaving the graph clears the name along with the pointer. As pGraph is null, this time there
    // is no reference to release.
    EXPECT_EQ(info.pGraph, nullptr);
    EXPECT_STREQ(info.achName, L"");
}

}  // namespace
