// The run's threads: one worker per input up to the budget, a single input
// split over the budget (at most 16 unless asked), the last inputs of a run
// given what the finished ones left, and reading ahead only with a spare CPU.
#include "cli/thread_plan.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// One row: inputs and budget go in, FileWorkerCount must give workers, and ThreadsForInput must
// give threads and readAhead for the input at index.
struct Case {
    const char* label;
    size_t inputs;
    // Written as {CPUs, threads asked for}; 0 stands for no --threads.
    ThreadBudget budget;
    unsigned workers;
    size_t index;
    unsigned threads;
    bool readAhead;
};

TEST(ThreadPlan, SpreadsTheBudget) {
    // At index 97 of 100, three inputs are left for 15 CPUs, so each gets 15 / 3 = 5 threads; at
    // index 84 there are still 16 left for 15 workers, and one thread each is the share.
    const Case cases[] = {
        {"one input, 8 CPUs", 1, {8, 0}, 1, 0, 8, false},
        {"one input, 64 CPUs: at most 16", 1, {64, 0}, 1, 0, 16, false},
        {"one input, --threads 40 on 8 CPUs: capped to them", 1, {8, 40}, 1, 0, 8, false},
        {"one input, --threads 40 on 64 CPUs is taken as asked", 1, {64, 40}, 1, 0, 40, false},
        {"many inputs, --threads 1000 on 8 CPUs: 8 workers", 100, {8, 1000}, 8, 0, 1, false},
        {"one input, one CPU", 1, {1, 0}, 1, 0, 1, false},
        {"one input, --threads 1 with a spare CPU reads ahead", 1, {4, 1}, 1, 0, 1, true},
        {"many inputs, first ones: one thread each", 100, {15, 0}, 15, 0, 1, false},
        {"many inputs, 15 workers on 15 CPUs: no spare CPU to read ahead", 100, {15, 0}, 15, 84, 1, false},
        {"many inputs on few workers read ahead", 100, {16, 4}, 4, 0, 1, true},
        {"three left of 15 workers: a fifth each", 100, {15, 0}, 15, 97, 5, false},
        {"the last input: the whole budget", 100, {15, 0}, 15, 99, 15, false},
        {"the last input: at most 16", 100, {64, 0}, 64, 99, 16, false},
        {"two inputs on 8 CPUs: four each", 2, {8, 0}, 2, 0, 4, false},
        {"--threads 1 with many inputs: one worker, one thread", 50, {8, 1}, 1, 7, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileWorkerCount(c.inputs, c.budget), c.workers) << c.label;
        // Takes the row's worker count, not the computed one, so a wrong count above does not
        // upset this check too.
        const InputThreads got = ThreadsForInput(c.inputs, c.workers, c.index, c.budget);
        EXPECT_EQ(got.threads, c.threads) << c.label;
        EXPECT_EQ(got.readAhead, c.readAhead) << c.label;
    }
}

TEST(ThreadPlan, NeverNoThreadAndNeverMoreWorkersThanInputs) {
    for (unsigned cpus : {1u, 2u, 3u, 15u, 64u}) {
        for (unsigned asked : {0u, 1u, 5u, 1024u}) {
            for (size_t inputs : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{1000}}) {
                const ThreadBudget budget{cpus, asked};
                const unsigned workers = FileWorkerCount(inputs, budget);
                EXPECT_GE(workers, 1u);
                // No inputs still give one worker, hence the max with 1; the loop over indexes
                // then does not run.
                EXPECT_LE(workers, std::max<size_t>(inputs, 1));
                EXPECT_LE(workers, cpus);
                // Samples at most ten indexes: 1000 inputs give a step of 101, so 0, 101 and on to
                // 909, while 7 inputs give a step of 1.
                for (size_t index = 0; index < inputs; index += 1 + inputs / 10) {
                    const InputThreads got = ThreadsForInput(inputs, workers, index, budget);
                    EXPECT_GE(got.threads, 1u);
                    EXPECT_LE(got.threads, cpus);
                    // Reading ahead goes together with a single analysing thread.
                    if (got.readAhead) {
                        EXPECT_EQ(got.threads, 1u);
                    }
                }
            }
        }
    }
}

}  // namespace
