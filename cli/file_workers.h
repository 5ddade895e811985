// Several inputs at once, results in their order: work(i) runs for the
// inputs 0 .. count-1 on up to `workers` threads, and deliver(i) hands each
// finished one over on the calling thread in index order. At most `window`
// inputs are started and not yet delivered, so memory does not grow with the
// number of inputs; the caller keeps their results in `window` slots, slot
// i % window for input i.
#ifndef HARKWAVE_CLI_FILE_WORKERS_H
#define HARKWAVE_CLI_FILE_WORKERS_H

#include <cstddef>
#include <functional>

struct FileWorkOptions {
    size_t count = 0;
    unsigned workers = 1;  // 1: everything on the calling thread, one input after the other
    size_t window = 1;     // a smaller one than `workers` is taken as `workers`
    // Polled before an input starts: once true, no further input starts.
    std::function<bool()> stop;
};

// Whether RunFileWork runs every work(i) on the calling thread, between the
// deliveries: so a work may write to the output as it goes. (When no thread
// can start, it runs there too, and a work that held its output back only
// writes it later.)
bool WorkRunsOnCallingThread(const FileWorkOptions& options);

// Returns the number of inputs delivered (count, unless stopped). work must
// not throw; deliver runs on the calling thread only.
size_t RunFileWork(const FileWorkOptions& options, const std::function<void(size_t index)>& work,
                   const std::function<void(size_t index)>& deliver);

#endif
