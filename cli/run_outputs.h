// The writers a run holds from its first input to its end.
#ifndef HARKWAVE_CLI_RUN_OUTPUTS_H
#define HARKWAVE_CLI_RUN_OUTPUTS_H

#include "outputs/feature_table.h"
#include "outputs/run_writer.h"
#include "outputs/status_log.h"

// The run's writers: the report form with its files, the feature table and
// the status log.
struct RunOutputs {
    RunWriter report;
    FeatureTable features;
    StatusLog& log;
};

#endif
