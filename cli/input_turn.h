// One input's turn, on the main thread in argument order, once its work is
// done: its messages, its outputs (its files below --output-dir, its report,
// the files of --save, --labels, --plot and --html) and its status record.
#ifndef HARKWAVE_CLI_INPUT_TURN_H
#define HARKWAVE_CLI_INPUT_TURN_H

#include <chrono>

#include "cli/command_line.h"
#include "cli/input_work.h"
#include "cli/run_outputs.h"
#include "outputs/input_status.h"

// The writing side of one input, on the main thread in argument order: its
// files below --output-dir, its report (which carries its status as it
// stands then), and the files named by --save, --labels, --plot and --html
// (after the report, which a reader of standard output may wait for);
// `record` is then its log line. False when something could not be written.
bool WriteOutcome(const CommandLine& line, bool live, RunOutputs& outputs, InputOutcome& outcome,
                  InputStatusRecord& record);

// Logs an input as done; a log that cannot be written fails the run at its end.
void LogStatus(RunOutputs& outputs, const InputStatusRecord& record);

// Whether standard output gets the report's forms (features and score print
// tables of their own).
bool UsesReportForms(const CommandLine& line);

// The wall time since an input's work started.
double SecondsSince(std::chrono::steady_clock::time_point start);

#endif
