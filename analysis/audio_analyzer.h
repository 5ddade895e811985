// The analysis engine: PCM bytes in, one classified SecondResult per second out,
// plus the segment store and time range that the result handling works on.
//
// No operation throws, locks or reports an error; no two operations may overlap.
#ifndef HARKWAVE_AUDIO_ANALYZER_H
#define HARKWAVE_AUDIO_ANALYZER_H

#include <array>
#include <cstdint>
#include <vector>

#include "harkwave/second_result.h"
#include "harkwave/segment.h"

class ResultReceiver;

// The seven per-second features, in the order the decision tree reads them.
enum SecondFeatureIndex {
    kMeanZeroCrossings = 0,
    kMeanThresholdCrossings = 1,
    kMeanPeriodicity = 2,
    kAgreementRatio = 3,
    kMeanMagnitude = 4,
    kQuietRatio = 5,
    kAperiodicRatio = 6,
    kSecondFeatureCount = 7
};
using SecondFeatures = std::array<double, kSecondFeatureCount>;

class CAudioAnalyzer {
public:
    CAudioAnalyzer();
    virtual ~CAudioAnalyzer();
    CAudioAnalyzer(const CAudioAnalyzer&) = delete;
    CAudioAnalyzer& operator=(const CAudioAnalyzer&) = delete;

    // n: input frames per 20 ms analysis frame (882 at 44100, 960 at 48000);
    // ch: channels per input frame (1 or 2). Always returns 0.
    int32_t Configure(int32_t n, int32_t ch);

    // Feeds a block of interleaved 16-bit little-endian PCM; any byte count, 0 and
    // odd counts included; the block is read only during the call.
    // Returns the number of whole input frames carried to the next block.
    int32_t ProcessSamples(const int16_t* block, int64_t byteCount);

    // Time range of the stretch being analysed, in whole seconds.
    void SetTimeRange(int64_t startTime, int64_t stopTime);  // 100 ns units in
    void GetTimeRange(int64_t* startSecondOut, int64_t* stopSecondOut) const;

    // Drops the per-second list, the second in progress and the carried input;
    // keeps the segment store, the time range and the configuration.
    void ResetAnalysis();

    // Fits secondResults to the time range, labels its runs and stores it as a
    // segment. Returns false when the commit was refused (a segment with the same
    // start second exists, or the range exceeds kMaxCommitSeconds).
    bool CommitSegment();
    void MergeSegments();

    // Replaces the segment store with a result file's segments. Always 0.
    int32_t LoadResultFile(const char* path);

    // Removes isolated one-second class changes from secondResults.
    void SmoothClasses();

    // Merges touching segments, then makes one receiver call per stored second.
    // A null receiver makes no calls (the merge still happens). Always 0.
    int32_t ReportSegments(ResultReceiver* receiver, uint32_t cookie);

    // Opt-in record of every completed second's seven features, in step with
    // secondResults (ResetAnalysis empties both). Off by default.
    void KeepSecondFeatures(bool keep) { keepSecondFeatures = keep; }

    std::vector<SecondResult> secondResults;  // seconds completed since the last reset
    std::vector<Segment> segments;            // the store, by start second after each commit
    int64_t startSecond = 0;
    int64_t stopSecond = 0;
    std::vector<SecondFeatures> secondFeatureLog;  // filled only when kept

private:
    bool keepSecondFeatures = false;
    // Engine state: buffers sized by Configure, the carried input, pooling state.
};

#endif
