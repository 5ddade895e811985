// Sample delivery and the control methods from two threads: nothing crashes,
// no value is read half-written, and the results equal a single-threaded run.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/windows/filter/test_support.h"

namespace {

// REFERENCE_TIME counts units of 100 ns, so ten million of them make one second.
constexpr REFERENCE_TIME kSecond = 10000000;
// A chunk is a tenth of a second of 44100 Hz stereo 16-bit audio: 4410 frames of 4 bytes.
constexpr long kChunk = 17640;

// Both 32-bit halves carry k, so a torn read shows as unequal halves.
REFERENCE_TIME StampFor(int64_t k) { return static_cast<REFERENCE_TIME>((k << 32) | k); }

std::vector<uint8_t> TwentySeconds() {
    const std::vector<uint8_t> music = ReadWav(SignalPath("music-44100-stereo.wav")).data;
    std::vector<uint8_t> data;
    for (int i = 0; i < 4; ++i) data.insert(data.end(), music.begin(), music.end());
    return data;
}

void Deliver(IMemInputPin* input, SamplePool& pool, const std::vector<uint8_t>& data,
             std::atomic<int>* failures) {
    // Sample k runs from StampFor(k - 1) to StampFor(k), so stamps join without gaps. The first
    // starts at 0 and stops at 0x0000000100000001.
    int64_t k = 1;
    for (size_t at = 0; at < data.size(); at += kChunk, ++k) {
        const long size = static_cast<long>(std::min(data.size() - at, static_cast<size_t>(kChunk)));
        ComPtr<IMediaSample> sample = pool.Make(data.data() + at, size, StampFor(k - 1), StampFor(k), true);
        // Failures are counted, not asserted, because this also runs on the streaming thread; the
        // test thread checks the counter after the delivery.
        if (!sample || input->Receive(sample.Get()) != S_OK) ++*failures;
    }
}

class StressTest : public ::testing::Test {
protected:
    // SamplePool creates its allocator through COM, so the apartment must exist before a test body
    // starts.
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(StressTest, ControlMethodsWhileSamplesArrive) {
    const std::vector<uint8_t> data = TwentySeconds();
    const REFERENCE_TIME stop = 20 * kSecond;
    TestMediaType type = TestMediaType::Pcm(44100, 2, 16);

    // The single-threaded run.
    RecordingSink expectedSink;
    std::vector<SecondResult> expectedSeconds;
    {
        TestFilter filter;
        ASSERT_EQ(filter.pin->QueryAccept(&type.mt), S_OK);
        filter.control->SetTimeRange(0, stop);
        SamplePool pool(kChunk, 4);
        std::atomic<int> failures{0};
        Deliver(filter.input.Get(), pool, data, &failures);
        ASSERT_EQ(failures, 0);
        // Both runs read the seconds before CommitSegment, so the two lists are compared at the
        // same stage.
        ASSERT_EQ(filter.control->GetSecondResults(&expectedSeconds), S_OK);
        filter.control->SetResultSink(&expectedSink, 9);
        ASSERT_EQ(filter.control->CommitSegment(), S_OK);
        ASSERT_EQ(filter.control->ReportResults(), S_OK);
    }
    // The loop below uses this size as its upper bound. The check also has to come before the
    // thread starts, since returning past a joinable std::thread ends the process.
    ASSERT_EQ(expectedSeconds.size(), 20u);

    TestFilter filter;
    ASSERT_EQ(filter.pin->QueryAccept(&type.mt), S_OK);
    filter.control->SetTimeRange(0, stop);
    SamplePool pool(kChunk, 4);
    std::atomic<int> deliveryFailures{0};
    std::atomic<bool> done{false};
    std::thread streaming([&] {
        Deliver(filter.input.Get(), pool, data, &deliveryFailures);
        // Set only after the last Receive has returned, so the polling loop overlaps the whole
        // delivery.
        done = true;
    });

    // Mismatches are counted until the join; a fatal assertion inside the loop would leave the
    // test with the thread still joinable.
    int torn = 0, wrong = 0, rounds = 0;
    size_t lastSize = 0;
    while (!done || rounds < 10) {
        ++rounds;
        REFERENCE_TIME t = 0;
        if (filter.control->GetLastSampleTime(&t) != S_OK) ++wrong;
        // A read mixing stamps 5 and 6 would give 0x0000000600000005, whose halves differ. The
        // initial 0 passes.
        if ((t >> 32) != (t & 0xFFFFFFFF)) ++torn;
        // Re-announcing the same range changes nothing but the sample times.
        if (filter.control->SetTimeRange(0, stop) != S_OK) ++wrong;
        LONGLONG first = -1, last = -1;
        // The range comes back in whole seconds: 200000000 / 10000000 = 20.
        if (filter.control->GetTimeRange(&first, &last) != S_OK || first != 0 || last != 20) ++wrong;
        std::vector<SecondResult> seconds;
        if (filter.control->GetSecondResults(&seconds) != S_OK) ++wrong;
        // The list may only grow from round to round, and never past the single-threaded count.
        if (seconds.size() < lastSize || seconds.size() > expectedSeconds.size()) ++wrong;
        lastSize = seconds.size();
        // A second that is already listed must equal its final value, even while later ones are
        // still being computed.
        for (size_t i = 0; i < seconds.size() && i < expectedSeconds.size(); ++i) {
            if (seconds[i] != expectedSeconds[i]) ++torn;
        }
        Segment* segment = nullptr;
        // Nothing has been committed yet, so there must be no last segment and the pointer must
        // stay null.
        if (filter.control->GetLastSegment(&segment) != E_FAIL || segment) ++wrong;
        wchar_t name[261];
        if (filter.control->SetName(L"stress") != S_OK || filter.control->GetName(name) != S_OK) ++wrong;
    }
    streaming.join();
    EXPECT_EQ(deliveryFailures, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(wrong, 0);
    // An eleventh round starts only if delivery was still running after ten, so this proves that
    // the two threads overlapped.
    EXPECT_GT(rounds, 10);

    std::vector<SecondResult> seconds;
    ASSERT_EQ(filter.control->GetSecondResults(&seconds), S_OK);
    EXPECT_EQ(seconds, expectedSeconds);
    RecordingSink sink;
    filter.control->SetResultSink(&sink, 9);
    ASSERT_EQ(filter.control->CommitSegment(), S_OK);
    ASSERT_EQ(filter.control->ReportResults(), S_OK);
    EXPECT_EQ(sink.calls, expectedSink.calls);
    // The second reference bypasses the filter, so an error shared by both filter runs would still
    // show.
    EXPECT_EQ(sink.calls, EngineReport(data, 882, 2, 0, stop, 9));
}

}  // namespace
