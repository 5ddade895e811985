// The analysis engine's contract: PCM bytes in, one classified SecondResult
// per second out, plus the segment store and time range that the result
// handling works on.
//
// No operation throws (the one exception is what a host's receiver throws
// from inside ReportSegments), locks or reports an error; no two operations
// may overlap. Hosts read the seconds, their features and the store through
// the accessors and change them only through the operations below.
//
// Frames are assembled across blocks and computed in batches (frame_queue.h)
// by the kernel selected; every kernel gives the same bits.
#ifndef HARKWAVE_ANALYSIS_AUDIO_ANALYZER_H
#define HARKWAVE_ANALYSIS_AUDIO_ANALYZER_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "analysis/analysis_kernel.h"
#include "analysis/frame_queue.h"
#include "analysis/second_features.h"
#include "analysis/second_pool.h"
#include "harkwave/second_result.h"
#include "harkwave/segment.h"
#include "results/commit_segment.h"
#include "results/result_file_reader.h"

class ResultReceiver;

class CAudioAnalyzer {
public:
    CAudioAnalyzer();
    virtual ~CAudioAnalyzer();
    CAudioAnalyzer(const CAudioAnalyzer&) = delete;
    CAudioAnalyzer& operator=(const CAudioAnalyzer&) = delete;

    // n: input frames per 20 ms analysis frame (882 at 44100, 960 at 48000);
    // ch: channels per input frame (1 or 2). Always returns 0. The same
    // format again changes nothing; another one first pools the frames
    // already assembled, then drops the carried input. A format that cannot
    // be held (n / 2 < 1, ch < 1, a frame past 2^31 bytes, or no memory for
    // its buffers) leaves the analyzer inert: ProcessSamples takes blocks and
    // analyses nothing until a Configure succeeds. Results, store and time
    // range are kept either way.
    int32_t Configure(int32_t n, int32_t ch);
    // Whether the last Configure took: false before the first, and while inert.
    bool Configured() const { return configured; }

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
    // Seconds completed since the last reset that could not be stored (out
    // of memory): every later second in secondResults sits that many places
    // early, so a host that gets a count above 0 has lost the stream's order.
    uint64_t LostSeconds() const { return lostSeconds; }

    // Fits secondResults to the time range, labels its runs and stores it as a
    // segment. Returns false when the commit was refused (a segment with the same
    // start second exists, or the range exceeds kMaxCommitSeconds).
    bool CommitSegment();
    // CommitSegment, telling why no segment was stored.
    CommitOutcome CommitSegmentOutcome();
    void MergeSegments();

    // Replaces the segment store with a result file's segments. Always 0.
    int32_t LoadResultFile(const char* path);
    // LoadResultFile, telling whether the file could be opened and read.
    LoadOutcome LoadResultFileOutcome(const char* path, ResultFileNotes* notes = nullptr);

    // Removes isolated one-second class changes from secondResults.
    void SmoothClasses();

    // Merges touching segments, then makes one receiver call per stored second.
    // A null receiver makes no calls (the merge still happens); a merge short
    // of memory leaves the store partly joined and reports it as it stands.
    // What the receiver throws reaches the caller after the calls before it,
    // so no second is reported twice. Always 0.
    int32_t ReportSegments(ResultReceiver* receiver, uint32_t cookie);

    // Opt-in record of every completed second's seven features, in step with
    // secondResults (ResetAnalysis empties both). Off by default.
    void KeepSecondFeatures(bool keep) { keepSecondFeatures = keep; }

    // Pools one frame's features, after any frames still waiting from
    // ProcessSamples; every 50th frame since the last reset completes a second
    // and appends its SecondResult.
    void PoolFrame(float periodicity, int32_t zeroCrossings, double weightedMagnitude,
                   double peakAgreement, int32_t thresholdCrossings);

    // How frames are computed: every kernel gives the same bits. A new analyzer
    // uses the fastest one this CPU runs; SelectKernel returns false (and keeps
    // the current one) for a kernel the CPU cannot run.
    bool SelectKernel(AnalysisKernel kernel);
    AnalysisKernel SelectedKernel() const { return kernel; }

    // What hosts read. The lists change only through the operations of this
    // class and the three below.
    const std::vector<SecondResult>& SecondResults() const { return secondResults; }
    const std::vector<SecondFeatures>& SecondFeatureLog() const { return secondFeatureLog; }
    const std::vector<Segment>& Segments() const { return segments; }

    // Takes the first `count` completed seconds (and their features, when
    // kept) out of the lists, for a host that has consumed them.
    void DropCompletedSeconds(size_t count);
    // Appends seconds that another analyzer of the same configuration computed
    // from a whole-second boundary of the same stream; `features` may be null
    // when features are not kept. False (nothing appended) when out of memory.
    bool AppendCompletedSeconds(const SecondResult* results, const SecondFeatures* features, size_t count);
    // Replaces the segment store with one the host built (a store read ahead).
    void ReplaceSegments(std::vector<Segment>&& store) noexcept { segments = std::move(store); }

private:
    std::vector<SecondResult> secondResults;  // seconds completed since the last reset
    std::vector<Segment> segments;            // the store, by start second after each commit
    int64_t startSecond = 0;
    int64_t stopSecond = 0;
    std::vector<SecondFeatures> secondFeatureLog;  // filled only when kept

    void QueueFrame();  // the frame in frameSamples joins the batch
    // The first count queued frames, pooled in order; the rest stay queued.
    void AnalyzeQueuedFrames(int32_t count);
    // Before a call returns, the frames of every second it completed are pooled.
    void AnalyzeThroughCompletedSecond();
    // Adds a computed frame to the second in progress (PoolFrame without the queue).
    void AddToSecond(float periodicity, int32_t zeroCrossings, double weightedMagnitude, double peakAgreement,
                     int32_t thresholdCrossings);
    void CarryInputFrame(const unsigned char* inputFrame);
    void CompleteSecond(const SecondFeatures& features);

    bool keepSecondFeatures = false;
    bool configured = false;
    uint64_t lostSeconds = 0;
    AnalysisKernel kernel = AnalysisKernel::kPlain;

    // Configuration: n input frames per analysis frame, channels per input frame.
    int32_t inputFramesPerFrame = 0;
    int32_t frameLength = 0;  // n / 2
    int32_t lpcOrder = 0;     // frameLength / 20
    int32_t channels = 2;
    std::vector<double> hammingWindow;

    // Carried input: the first-channel samples of carryCount whole input frames,
    // and the bytes of an input frame that is not complete yet.
    std::vector<int16_t> carry;
    int32_t carryCount = 0;
    int32_t pendingBytes = 0;  // carryCount input frames plus partialCount bytes
    unsigned char partialFrame[2] = {0, 0};  // first-channel bytes of the partial frame
    int32_t partialCount = 0;

    // Analysis frames waiting, in stream order, until a batch is full or the
    // end of a call completes their second (small blocks then still fill
    // batches; no second is reported later than its block).
    FrameQueue queue;
    std::vector<int16_t> frameSamples;  // the frame being assembled from carried input

    SecondPool pool;
};

#endif
