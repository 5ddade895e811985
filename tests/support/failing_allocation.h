// Memory that runs out on demand, for a test program of its own: linking
// failing_allocation.cpp replaces the global operator new, and while a
// FailingAllocation lives, the n-th allocation from its start (on any
// thread) throws std::bad_alloc, once. A test that fails every allocation in turn runs its
// work with n = 1, 2, ... until Failed() says the n-th never came.
#ifndef HARKWAVE_TESTS_SUPPORT_FAILING_ALLOCATION_H
#define HARKWAVE_TESTS_SUPPORT_FAILING_ALLOCATION_H

class FailingAllocation {
public:
    explicit FailingAllocation(long n);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
    // The n-th allocation came, and failed (for n > 0).
    bool Failed() const;
};

#endif
