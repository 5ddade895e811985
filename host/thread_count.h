// How many threads a host gives the analysis, one rule for every host (the
// command line, the Python module). Header-only and pure: the host passes the
// CPUs its process may use (platform/platform.h), so that the rule can be
// checked on its own.
#ifndef HARKWAVE_HOST_THREAD_COUNT_H
#define HARKWAVE_HOST_THREAD_COUNT_H

// One reading thread feeds about this many analysing threads at full speed;
// more would add memory (a stack and two chunks each) and no speed.
constexpr unsigned kMaxAutoThreads = 16;

// The threads a run may use: an explicit count, capped to the CPUs (a thread
// more than there are CPUs to run it only costs memory); 0 (automatic) takes
// every CPU. At least 1.
constexpr unsigned ThreadAllowance(unsigned requested, unsigned usableCpus) {
    const unsigned cpus = usableCpus == 0 ? 1 : usableCpus;
    return requested == 0 || requested > cpus ? cpus : requested;
}

// The analysing threads of one input that has the run to itself: the
// allowance, and when automatic at most kMaxAutoThreads of it.
constexpr unsigned AnalysingThreads(unsigned requested, unsigned usableCpus) {
    const unsigned allowed = ThreadAllowance(requested, usableCpus);
    return requested == 0 && allowed > kMaxAutoThreads ? kMaxAutoThreads : allowed;
}

#endif
