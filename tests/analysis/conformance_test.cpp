// The engine against the conformance vectors, bit for bit, with every kernel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/audio_analyzer.h"
#include "analysis/frame_batch.h"
#include "analysis/hamming_window.h"
#include "tests/analysis/kernel_printing.h"
#include "tests/analysis/test_signal.h"

namespace {

// strtod rounds to the nearest double, so a value written with 17 significant digits comes back
// with the same bits.
double ParseDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Equal bits (NaN included), so that -0.0 and 0.0 or two NaNs are told apart.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Signal {
    TestWav wav;
    int32_t inputFramesPerFrame = 0;
};

// A frame lasts 20 ms: 882 input frames at 44100 Hz. The cast drops a fraction, so 11025 Hz gives
// 220 rather than 220.5.
Signal LoadSignal(const std::string& name) {
    Signal signal;
    signal.wav = ReadTestWav(ConformanceSignal(name + ".wav"));
    signal.inputFramesPerFrame = static_cast<int32_t>(signal.wav.sampleRate * 0.02);
    return signal;
}

// Runs once per pair of signal name and kernel.
class Conformance : public ::testing::TestWithParam<std::tuple<std::string, AnalysisKernel>> {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so a kernel this machine lacks is
        // reported as skipped, not as failed.
        if (!KernelRuns(std::get<1>(GetParam()))) GTEST_SKIP() << KernelName(std::get<1>(GetParam())) << " is not in this build or does not run on this CPU";
    }
};

// Repeats the preparation of the samples by hand and calls the kernel directly, so a difference
// here lies in the frame features and not in the analyzer's buffering or its results per second.
TEST_P(Conformance, FrameFeaturesMatch) {
    const std::string name = std::get<0>(GetParam());
    const Signal signal = LoadSignal(name);
    ASSERT_GT(signal.wav.channels, 0);
    // Only every second input frame is used, so 882 input frames become 441 samples.
    const int32_t n = signal.inputFramesPerFrame / 2;
    const int32_t p = n / 20;
    std::vector<double> window(static_cast<size_t>(n));
    BuildHammingWindow(window.data(), n);
    const auto rows = ReadCsvRows(ConformanceSignal(name + ".frames.csv"));

    const size_t inputFrameBytes = 2 * static_cast<size_t>(signal.wav.channels);
    // Integer division leaves out an incomplete frame at the end. At 44100 Hz in stereo a frame
    // takes 882 * 4 = 3528 bytes.
    const size_t frameCount = signal.wav.data.size() / inputFrameBytes / (2 * static_cast<size_t>(n));
    ASSERT_EQ(frameCount, rows.size());
    BatchWorkspace workspace;
    ASSERT_TRUE(workspace.Allocate(n, p));
    std::vector<int16_t> frames(static_cast<size_t>(kBatchFrames * n));
    for (size_t first = 0; first < frameCount; first += kBatchFrames) {
        // The last batch may be short; the buffer keeps its full size and `count` tells the kernel
        // how many frames to read.
        const int32_t count = static_cast<int32_t>(std::min<size_t>(kBatchFrames, frameCount - first));
        for (int32_t f = 0; f < count; ++f) {
            for (int32_t k = 0; k < n; ++k) {
                // Steps over two input frames per sample. For n = 441, sample 2 of frame 1 is
                // input frame 882 + 4 = 886, at byte 3544 in stereo.
                const size_t inputFrame = (first + f) * 2 * n + 2 * static_cast<size_t>(k);
                const unsigned char* bytes = signal.wav.data.data() + inputFrame * inputFrameBytes;
                // Takes the first channel alone, low byte first. Going through uint16_t gives the
                // sign: bytes 0xFE 0xFF make 0xFFFE, which is -2.
                frames[static_cast<size_t>(f * n + k)] =
                    static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
            }
        }
        // The workspace is reused, so the features of this batch are compared before the next one
        // is analysed.
        AnalyzeFrames(std::get<1>(GetParam()), FrameBatch{frames.data(), count, window.data()}, workspace);
        for (int32_t f = 0; f < count; ++f) {
            const auto& row = rows[first + f];
            ASSERT_EQ(row.size(), 6u);
            const FrameFeatures& got = workspace.Features(f);
            // Column 0 is not compared. Counts are compared as integers and the other features by
            // their bits, with no tolerance.
            const bool same = SameBits(static_cast<double>(got.periodicity), ParseDouble(row[1])) &&
                              got.zeroCrossings == std::atoi(row[2].c_str()) &&
                              SameBits(got.weightedMagnitude, ParseDouble(row[3])) &&
                              SameBits(got.peakAgreement, ParseDouble(row[4])) &&
                              got.thresholdCrossings == std::atoi(row[5].c_str());
            // Stops at the first frame that differs, whereas the test per second goes on and
            // reports each difference.
            ASSERT_TRUE(same) << name << " frame " << first + f << ": got "
                              << ::testing::PrintToString(static_cast<double>(got.periodicity)) << ","
                              << got.zeroCrossings << ","
                              << ::testing::PrintToString(got.weightedMagnitude) << ","
                              << got.peakAgreement << "," << got.thresholdCrossings
                              << " expected " << row[1] << "," << row[2] << "," << row[3] << ","
                              << row[4] << "," << row[5];
        }
    }
}

// Sends the whole signal through the analyzer in one call and checks the features, class and
// confidence of each second.
TEST_P(Conformance, SecondFeaturesAndClassesMatch) {
    const std::string name = std::get<0>(GetParam());
    const Signal signal = LoadSignal(name);
    ASSERT_GT(signal.wav.channels, 0);
    CAudioAnalyzer analyzer;
    ASSERT_TRUE(analyzer.SelectKernel(std::get<1>(GetParam())));
    // Switched on before the samples go in, so that the log has an entry for each result and both
    // can be indexed by the same second.
    analyzer.KeepSecondFeatures(true);
    analyzer.Configure(signal.inputFramesPerFrame, signal.wav.channels);
    analyzer.ProcessSamples(reinterpret_cast<const int16_t*>(signal.wav.data.data()),
                            static_cast<int64_t>(signal.wav.data.size()));

    const auto rows = ReadCsvRows(ConformanceSignal(name + ".features.csv"));
    ASSERT_EQ(analyzer.SecondResults().size(), rows.size());
    ASSERT_EQ(analyzer.SecondFeatureLog().size(), rows.size());
    for (size_t s = 0; s < rows.size(); ++s) {
        const auto& row = rows[s];
        // Column 0 is the second, 8 the class and 9 the confidence. That leaves columns 1 to 7 for
        // the features, so kSecondFeatureCount must not exceed 7.
        ASSERT_EQ(row.size(), 10u);
        EXPECT_EQ(std::atoi(row[0].c_str()), static_cast<int>(s));
        for (int i = 0; i < kSecondFeatureCount; ++i) {
            EXPECT_TRUE(SameBits(analyzer.SecondFeatureLog()[s][static_cast<size_t>(i)],
                                 ParseDouble(row[static_cast<size_t>(i) + 1])))
                << name << " second " << s << " feature " << i << ": got "
                << ::testing::PrintToString(analyzer.SecondFeatureLog()[s][static_cast<size_t>(i)])
                << " expected " << row[static_cast<size_t>(i) + 1];
        }
        EXPECT_EQ(analyzer.SecondResults()[s].classId, std::atoi(row[8].c_str())) << name << " second " << s;
        EXPECT_TRUE(SameBits(analyzer.SecondResults()[s].confidence, ParseDouble(row[9])))
            << name << " second " << s;
        // The run fields are expected to be still zero after ProcessSamples alone.
        EXPECT_EQ(analyzer.SecondResults()[s].runStart, 0);
        EXPECT_EQ(analyzer.SecondResults()[s].runEnd, 0);
        EXPECT_EQ(analyzer.SecondResults()[s].runLength, 0);
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so hyphens are replaced.
// Two signals whose names differ only in that would collide.
std::string ParamName(const ::testing::TestParamInfo<Conformance::ParamType>& info) {
    std::string name = std::get<0>(info.param) + "_" + KernelName(std::get<1>(info.param));
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

// Combines each signal with each kernel, including those that cannot run here, which SetUp then
// skips.
INSTANTIATE_TEST_SUITE_P(Signals, Conformance,
                         ::testing::Combine(::testing::ValuesIn(ConformanceSignalNames()),
                                            ::testing::ValuesIn(kEveryKernel)),
                         ParamName);

}  // namespace
