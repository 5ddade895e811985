// How a run spreads its threads: one worker per input up to the thread
// budget (the CPUs in the affinity, or --threads), and the analysing threads
// of each input. A pure function of the counts, so that the results never
// depend on it and the plan can be checked on its own.
#ifndef HARKWAVE_CLI_THREAD_PLAN_H
#define HARKWAVE_CLI_THREAD_PLAN_H

#include <cstddef>

#include "host/thread_count.h"

struct ThreadBudget {
    unsigned cpus = 1;     // in the process's affinity
    unsigned threads = 0;  // --threads (capped to the CPUs); 0: as many as CPUs
};

// Inputs analysed at once: at least 1.
unsigned FileWorkerCount(size_t inputs, const ThreadBudget& budget);

struct InputThreads {
    unsigned threads = 1;     // analysing threads of the input
    bool readAhead = false;   // with one: a second thread reads the next block
};

// The threads of input `index` (from 0) of `inputs`, run by `workers`. A
// single input (or one worker) gets the whole budget, at most 16 unless
// --threads says more (AnalysingThreads); with several, an input that starts when fewer are
// left than workers gets the threads the finished ones left.
InputThreads ThreadsForInput(size_t inputs, unsigned workers, size_t index, const ThreadBudget& budget);

#endif
