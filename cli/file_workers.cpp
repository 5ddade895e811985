/*
 * Worker threads take input indexes in ascending order while the calling thread waits for each in
 * turn and delivers it. One mutex guards the counters, the flags and the done slots, and one
 * condition variable announces changes in both directions. An input starts only within a window of
 * the delivered ones, so no two undelivered inputs share a slot. With one worker or one input, or
 * when no thread starts, the calling thread does it all.
 */
#include "cli/file_workers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class OrderedWork {
public:
    // Keeps references, so the options and the work must outlive this object; the window must not
    // be 0, as indexes are taken modulo it.
    OrderedWork(const FileWorkOptions& options, const std::function<void(size_t)>& work)
        : options_(options), work_(work), done_(options.window, false) {}

    // Joins the workers, letting a work already running finish first.
    ~OrderedWork() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    // False when not even one thread could start.
    bool Start() {
        for (unsigned i = 0; i < options_.workers; ++i) {
            try {
                threads_.emplace_back([this] { Run(); });
            } catch (...) {
                break;  // fewer workers give the same results
            }
        }
        return !threads_.empty();
    }

    // Waits for input `index`; false when it will never start (stopped).
    bool WaitFor(size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        // With a window of 4, input 5 is watched in slot 1. After a stop, an input already started
        // is still waited for; only one that never started gives false.
        changed_.wait(lock, [&] { return done_[index % options_.window] || (index >= next_ && stopped_); });
        return done_[index % options_.window];
    }

    void Delivered(size_t index) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The slot is cleared under the same lock that moves the window on, so input index +
            // window finds it free.
            done_[index % options_.window] = false;
            delivered_ = index + 1;
        }
        changed_.notify_all();
    }

private:
    void Run() {
        for (;;) {
            size_t index = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] {
                    // With 2 delivered and a window of 4, inputs up to 5 may start and 6 waits.
                    return closing_ || stopped_ || next_ >= options_.count || next_ < delivered_ + options_.window;
                });
                if (closing_ || stopped_ || next_ >= options_.count) return;
                // Polled with the mutex held, so by one worker at a time.
                if (options_.stop && options_.stop()) {
                    stopped_ = true;
                    changed_.notify_all();
                    return;
                }
                index = next_++;
            }
            // Runs without the lock, so the works overlap; an exception leaving it would end the
            // program.
            work_(index);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                done_[index % options_.window] = true;
            }
            changed_.notify_all();
        }
    }

    const FileWorkOptions& options_;
    const std::function<void(size_t)>& work_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> done_;  // by slot
    size_t next_ = 0;         // the next input to start
    size_t delivered_ = 0;    // inputs handed over
    bool stopped_ = false;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

size_t RunInline(const FileWorkOptions& options, const std::function<void(size_t)>& work,
                 const std::function<void(size_t)>& deliver) {
    for (size_t i = 0; i < options.count; ++i) {
        if (options.stop && options.stop()) return i;
        work(i);
        deliver(i);
    }
    return options.count;
}

}  // namespace

bool WorkRunsOnCallingThread(const FileWorkOptions& options) { return options.workers <= 1 || options.count <= 1; }

size_t RunFileWork(const FileWorkOptions& options, const std::function<void(size_t index)>& work,
                   const std::function<void(size_t index)>& deliver) {
    FileWorkOptions checked = options;
    // At least 1 for the modulo, and at least one slot per worker: 4 workers with a window of 1
    // get 4.
    checked.window = std::max<size_t>({checked.window, checked.workers, 1});
    if (WorkRunsOnCallingThread(checked)) return RunInline(checked, work, deliver);
    // Declared after `checked`, so it is destroyed, and its threads joined, before the options
    // they refer to.
    OrderedWork pool(checked, work);
    if (!pool.Start()) return RunInline(checked, work, deliver);
    size_t index = 0;
    for (; index < checked.count; ++index) {
        // Inputs start in order, so once one will never start, none after it will, and `index` is
        // the number delivered.
        if (!pool.WaitFor(index)) break;
        deliver(index);
        pool.Delivered(index);
    }
    return index;
}
