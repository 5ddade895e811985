// Where reported seconds go: one call per second, as a result sink receives it.
// The filter adapts this to the host's IAnalysisResultSink; the command-line
// host and the GStreamer element to their own output.
#ifndef HARKWAVE_RESULTS_RESULT_RECEIVER_H
#define HARKWAVE_RESULTS_RESULT_RECEIVER_H

#include <cstdint>

class ResultReceiver {
public:
    // cookie: as given with the receiver; constant: always 64;
    // time: start of the second in 100 ns units; value: class and confidence.
    virtual void AddResult(uint32_t cookie, int32_t constant, int64_t time, int32_t value) = 0;

protected:
    ~ResultReceiver() = default;
};

#endif
