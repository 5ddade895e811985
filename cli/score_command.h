// `harkwave score`: each input's reference found and read before anything is
// analysed, every input's report scored against it as the run delivers it,
// and the scores written once the last input is in.
#ifndef HARKWAVE_CLI_SCORE_COMMAND_H
#define HARKWAVE_CLI_SCORE_COMMAND_H

#include <cstddef>
#include <string>
#include <vector>

#include "cli/input_list.h"
#include "cli/score_options.h"
#include "outputs/input_result.h"
#include "scoring/score_run.h"


// An argument "INPUT=REF" names an input and its reference: taken apart when
// the whole argument is not an existing file but the part before an '=' is
// (or is "-"), else the part after one. Other arguments are left as they are.
struct InputArgument {
    std::string input;
    std::string reference;  // empty: found by the options
};
std::vector<InputArgument> SplitReferencePairs(const std::vector<std::string>& arguments);

class ScoreCommand {
public:
    // Finds and reads the reference (and the UEM) of every input. False with
    // a one-line `error` (a usage error) when one cannot be found or read.
    // `pairs` holds the reference named with each argument, by the argument's
    // path; a folder argument's files cannot have one.
    bool Prepare(const ScoreOptions& options, const std::vector<RunInput>& inputs,
                 const std::vector<InputArgument>& pairs, std::string& error);
    void SetForm(ScoreForm form) { form_ = form; }

    // Scores the input of that index (inputs come in order, some not at all).
    void Add(size_t index, const InputResult& result);

    // The run's scores in the chosen form; notes for standard error beside.
    std::string Finish(std::vector<std::string>& notes);

private:
    struct Planned {
        std::string name;
        std::string referencePath;
        std::vector<ReferenceSegment> reference;
        std::vector<TimeSpan> uem;
    };
    ScoreForm form_ = ScoreForm::kTable;
    ScoredRegion region_;
    std::vector<Planned> planned_;
    ScoreRun run_;
};

#endif
