// The inputs a run has started and not yet finished, so that a run ended at
// once (SIGTERM, a second Ctrl-C) can still log each of them as interrupted.
// Safe from any thread.
#ifndef HARKWAVE_CLI_RUNNING_INPUTS_H
#define HARKWAVE_CLI_RUNNING_INPUTS_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class RunningInputs {
public:
    struct Entry {
        std::string name;
        std::chrono::steady_clock::time_point started;
    };

    void Start(size_t index, const std::string& name, std::chrono::steady_clock::time_point started);
    // Runs `last` (the input's log line) and takes the input off the list,
    // as one step: EndAll never sees it half done.
    void Finish(size_t index, const std::function<void()>& last);
    // Runs `each` on every input started and not finished, in the run's
    // order, and holds Finish off until the process is gone.
    void EndAll(const std::function<void(const Entry&)>& each);

private:
    mutable std::mutex mutex;
    std::map<size_t, Entry> running;
};

#endif
