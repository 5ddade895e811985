#include "tests/support/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// 0: no failure; n: the n-th allocation from now on fails, once (counted on
// every thread).
std::atomic<long> allocationsUntilFailure{0};
}  // namespace

// GCC takes the replaced pair for a mismatch; malloc and free are the pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    long left = allocationsUntilFailure.load(std::memory_order_relaxed);
    while (left > 0 && !allocationsUntilFailure.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

FailingAllocation::FailingAllocation(long n) { allocationsUntilFailure = n; }
FailingAllocation::~FailingAllocation() { allocationsUntilFailure = 0; }
bool FailingAllocation::Failed() const { return allocationsUntilFailure == 0; }
