/*
 * Keeps the started inputs in a map by index under one lock; the callbacks run while it is held,
 * so none may call back into this object.
 */
#include "cli/running_inputs.h"

void RunningInputs::Start(size_t index, const std::string& name, std::chrono::steady_clock::time_point started) {
    std::lock_guard<std::mutex> lock(mutex);
    running[index] = Entry{name, started};
}

void RunningInputs::Finish(size_t index, const std::function<void()>& last) {
    std::lock_guard<std::mutex> lock(mutex);
    last();
    running.erase(index);
}

void RunningInputs::EndAll(const std::function<void(const Entry&)>& each) {
    // Never unlocked: the process ends right after.
    mutex.lock();
    for (const auto& item : running) each(item.second);
}
