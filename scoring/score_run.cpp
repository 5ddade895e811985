/*
 * Sums the inputs' tables and settles what the run was not given. Settle works on the sums from
 * WholeSet and must pick the mapping before the target, because the target depends on the
 * mapping's labels.
 */
#include "scoring/score_run.h"

#include <algorithm>

#include "scoring/reference.h"

InputScore WholeSet(const ScoreRun& run) {
    InputScore set;
    if (!run.inputs.empty()) {
        set.seconds.unitTicks = run.inputs[0].score.seconds.unitTicks;
        set.frames.unitTicks = run.inputs[0].score.frames.unitTicks;
    }
    for (const ScoredInput& input : run.inputs) {
        set.seconds.Merge(input.score.seconds);
        set.frames.Merge(input.score.frames);
        set.reportedSeconds += input.score.reportedSeconds;
        set.uemBeyondReport = set.uemBeyondReport || input.score.uemBeyondReport;
    }
    return set;
}

void Settle(ScoreRun& run) {
    const InputScore set = WholeSet(run);
    if (!run.mappingGiven) run.mapping = BestMapping(set.seconds);
    if (!run.targetGiven) {
        const char kSpeech[] = "speech";
        const bool mapped = std::find(run.mapping.labels.begin(), run.mapping.labels.end(), kSpeech) != run.mapping.labels.end();
        // Stays empty when neither the mapping nor a reference names speech; ComputeScores then
        // leaves out the detection error.
        run.target = mapped || set.frames.counts.count(kSpeech) ? kSpeech : "";
    }
}
