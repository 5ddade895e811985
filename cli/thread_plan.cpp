#include "cli/thread_plan.h"

#include <algorithm>

namespace {

unsigned Budget(const ThreadBudget& budget) { return ThreadAllowance(budget.threads, budget.cpus); }

}  // namespace

unsigned FileWorkerCount(size_t inputs, const ThreadBudget& budget) {
    return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(Budget(budget), inputs)));
}

InputThreads ThreadsForInput(size_t inputs, unsigned workers, size_t index, const ThreadBudget& budget) {
    const unsigned total = Budget(budget);
    InputThreads plan;
    if (inputs <= 1 || workers <= 1) {
        plan.threads = AnalysingThreads(budget.threads, budget.cpus);
    } else {
        const size_t left = index < inputs ? inputs - index : 1;
        const unsigned sharing = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(workers, left)));
        plan.threads = std::max(1u, std::min(total / sharing, kMaxAutoThreads));
    }
    // A spare CPU reads ahead for a single analysing thread; without one it
    // would only take turns with the analysis.
    plan.readAhead = plan.threads == 1 && static_cast<size_t>(std::max(1u, workers)) * 2 <= budget.cpus;
    return plan;
}
