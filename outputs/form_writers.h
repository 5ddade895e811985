// The writer of each report form, for MakeFormWriter.
#ifndef HARKWAVE_OUTPUTS_FORM_WRITERS_H
#define HARKWAVE_OUTPUTS_FORM_WRITERS_H

#include <memory>

#include "outputs/report_form.h"

std::unique_ptr<FormWriter> MakeSummaryWriter(const FormOptions& options);
std::unique_ptr<FormWriter> MakeCallsTableWriter(const FormOptions& options);
std::unique_ptr<FormWriter> MakeSecondsTableWriter(const FormOptions& options);
std::unique_ptr<FormWriter> MakeRunsTableWriter(const FormOptions& options);
std::unique_ptr<FormWriter> MakeRttmWriter(const FormOptions& options);
std::unique_ptr<FormWriter> MakeTextGridWriter(const FormOptions& options);
// With `lines` true the writer puts one object per input on its own line, without the enclosing
// document, class names or counts; with false it writes a single document closed by End.
std::unique_ptr<FormWriter> MakeJsonWriter(const FormOptions& options, bool lines);

#endif
