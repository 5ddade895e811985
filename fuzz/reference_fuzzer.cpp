// Reference labellings in: every reader must neither crash nor read out of
// bounds on any bytes, what it keeps must be well formed, and scoring it
// against a hypothesis must count no unit twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scoring/input_score.h"
#include "scoring/reference_formats.h"
#include "scoring/reference_time.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A hypothesis of up to 64 seconds, with a gap, from the first bytes.
    std::vector<HypothesisSecond> hypothesis;
    for (size_t i = 0; i < size && i < 64; ++i)
        if (data[i] % 7 != 0) hypothesis.push_back(HypothesisSecond{static_cast<int64_t>(i), 1 + data[i] % 3});
    for (ReferenceFormat format : {ReferenceFormat::kRttm, ReferenceFormat::kTextGrid, ReferenceFormat::kAudacity,
                                   ReferenceFormat::kCsv}) {
        std::vector<ReferenceSegment> segments;
        std::string error;
        ReferenceChoice choice;
        choice.fileId = "talk";
        if (!ReadReference(text, format, choice, segments, error)) {
            Require(segments.empty() && !error.empty());
            continue;
        }
        for (const ReferenceSegment& segment : segments) Require(segment.start >= 0 && segment.end > segment.start && !segment.label.empty());
        for (int64_t collar : {int64_t{0}, kTicksPerSecond / 4, INT64_MAX / 2}) {
            ScoredRegion region;
            region.collar = collar;
            region.uemGiven = size > 0 && data[0] % 2 == 0;
            region.uem = {TimeSpan{kTicksPerSecond / 2, 10 * kTicksPerSecond}};
            const InputScore score = ScoreInput(hypothesis, segments, region);
            Require(score.seconds.Total() <= static_cast<int64_t>(hypothesis.size()));
            Require(score.frames.Total() <= 100 * static_cast<int64_t>(hypothesis.size()));
        }
    }
    std::vector<TimeSpan> spans;
    std::string error;
    if (ReadUem(text, "talk", true, spans, error))
        for (const TimeSpan& span : spans) Require(span.end > span.start);
    return 0;
}
