// Several inputs at once: every input once, handed over in order, never more
// than the window in work, and a stop ends the run without losing what ran.
#include "cli/file_workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One run's settings. Both the parameterised suite and the calling-thread test below build their
// FileWorkOptions from it; the window may be smaller than the worker count, as in Shape{100, 8,
// 2}.
struct Shape {
    size_t count;
    unsigned workers;
    size_t window;
};

class FileWorkersShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(FileWorkersShapes, DeliversEveryInputOnceInOrderWithinTheWindow) {
    const Shape shape = GetParam();
    std::vector<int> slots(std::max<size_t>(shape.window, 1), -1);
    std::vector<size_t> delivered;
    std::atomic<size_t> inWork{0};
    std::atomic<size_t> mostInWork{0};
    std::mutex mutex;
    // A plain vector, so its increments go under the mutex: were one index started twice at once,
    // the count would reliably become 2 instead of being lost in a data race.
    std::vector<int> started(shape.count, 0);
    // Goes up when work starts and down at delivery, so unlike inWork it also counts finished
    // results still waiting for their turn. Its peak is what the window limits.
    std::atomic<size_t> startedNotDelivered{0};
    std::atomic<size_t> mostWaiting{0};

    FileWorkOptions options;
    options.count = shape.count;
    options.workers = shape.workers;
    options.window = shape.window;
    // The window that the run is held to is the largest of the window asked for, the worker count
    // and 1: Shape{100, 8, 2} gives 8, Shape{5, 16, 32} gives 32.
    const size_t windowUsed = std::max<size_t>({shape.window, shape.workers, 1});
    slots.assign(windowUsed, -1);
    size_t result = RunFileWork(
        options,
        [&](size_t index) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++started[index];
            }
            const size_t waiting = ++startedNotDelivered;
            size_t seen = mostWaiting.load();
            // Raises the recorded peak without a lock. A failed exchange loads the current value
            // into seen, so the loop ends once this thread has stored its count or another has
            // stored one at least as high.
            while (waiting > seen && !mostWaiting.compare_exchange_weak(seen, waiting)) {}
            const size_t now = ++inWork;
            seen = mostInWork.load();
            while (now > seen && !mostInWork.compare_exchange_weak(seen, now)) {}
            // Later inputs often finish first.
            std::this_thread::sleep_for(std::chrono::microseconds((index * 7919) % 5 * 300));
            // Indexes less than a window apart land in different slots. With a window of 8, input
            // 8 reuses slot 0, so starting it before input 0 is delivered could overwrite a result
            // that is still needed.
            slots[index % slots.size()] = static_cast<int>(index);
            --inWork;
        },
        [&](size_t index) {
            // Holds only if this input's work has finished and no later input has taken its slot.
            EXPECT_EQ(slots[index % slots.size()], static_cast<int>(index));
            // Emptying the slot makes a second delivery of the same index fail the check above.
            slots[index % slots.size()] = -1;
            // No lock here: the test relies on deliveries not overlapping one another.
            delivered.push_back(index);
            --startedNotDelivered;
        });
    EXPECT_EQ(result, shape.count);
    ASSERT_EQ(delivered.size(), shape.count);
    for (size_t i = 0; i < shape.count; ++i) {
        EXPECT_EQ(delivered[i], i);
        EXPECT_EQ(started[i], 1) << i;
    }
    EXPECT_LE(mostInWork.load(), std::max(1u, shape.workers));
    EXPECT_LE(mostWaiting.load(), windowUsed);
}

// The shapes cover no inputs, fewer inputs than workers, a purely serial run, a window equal to
// the worker count and one below it.
INSTANTIATE_TEST_SUITE_P(Shapes, FileWorkersShapes,
                         ::testing::Values(Shape{0, 4, 8}, Shape{1, 4, 8}, Shape{7, 1, 1}, Shape{40, 4, 8},
                                           Shape{40, 4, 4}, Shape{100, 8, 2}, Shape{5, 16, 32}));

TEST(FileWorkers, AStopStartsNothingNewAndDeliversWhatStarted) {
    for (unsigned workers : {1u, 3u}) {
        std::atomic<bool> stop{false};
        // char rather than bool, because vector<bool> packs its elements into shared words and
        // workers writing neighbouring entries would race.
        std::vector<char> ran(50, 0);
        std::vector<size_t> delivered;
        FileWorkOptions options;
        options.count = ran.size();
        options.workers = workers;
        options.window = 2 * workers;
        options.stop = [&] { return stop.load(); };
        size_t result = RunFileWork(
            options,
            [&](size_t index) {
                ran[index] = 1;
                // The stop comes from inside the work of input 10, so that input has already
                // started and must still be delivered.
                if (index == 10) stop = true;
            },
            [&](size_t index) { delivered.push_back(index); });
        EXPECT_EQ(result, delivered.size());
        // Deliveries are in order and input 10 ran, so inputs 0 to 10 make at least 11. Others may
        // have started before the stop was seen, hence the upper limit below: 13 for one worker,
        // 17 for three.
        ASSERT_GE(delivered.size(), 11u) << workers;
        EXPECT_LE(delivered.size(), 11u + options.window) << workers;
        for (size_t i = 0; i < delivered.size(); ++i) EXPECT_EQ(delivered[i], i);
        // Everything that ran was delivered; nothing after the stop started anew.
        for (size_t i = 0; i < ran.size(); ++i) EXPECT_EQ(ran[i] != 0, i < delivered.size()) << i;
    }
}

}  // namespace

namespace {

// The program writes an input's feature rows as they come exactly when its
// work runs on the main thread: the one answer must hold for every shape.
TEST(FileWorkers, WorkRunsOnTheCallingThreadExactlyWhenSaid) {
    // With no inputs nothing runs, elsewhere stays 0, and the predicate must therefore answer
    // true.
    const Shape shapes[] = {{0, 1, 1}, {1, 1, 1}, {1, 8, 16}, {5, 1, 2}, {5, 2, 4}, {7, 4, 1}, {2, 3, 6}};
    for (const Shape& shape : shapes) {
        FileWorkOptions options;
        options.count = shape.count;
        options.workers = shape.workers;
        options.window = shape.window;
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<size_t> elsewhere{0};
        RunFileWork(
            options, [&](size_t) { elsewhere += std::this_thread::get_id() != caller ? 1 : 0; }, [](size_t) {});
        // A single input worked on by another thread is enough to require the answer false.
        EXPECT_EQ(elsewhere == 0, WorkRunsOnCallingThread(options))
            << shape.count << " inputs, " << shape.workers << " workers";
    }
}

}  // namespace
