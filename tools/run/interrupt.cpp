#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#ifdef _WIN32

namespace {

std::atomic<int> interruptCount{0};

extern "C" void OnInterrupt(int) {
    if (interruptCount.fetch_add(1) > 0) std::_Exit(kExitInterrupted);
    std::signal(SIGINT, OnInterrupt);  // the C runtime resets it before the call
}

}  // namespace

void InstallInterruptHandler() { std::signal(SIGINT, OnInterrupt); }

bool Interrupted() { return interruptCount.load() != 0; }

// A console read ends when Ctrl-C also ends the program writing into it.
ReadingScope::ReadingScope() = default;
ReadingScope::~ReadingScope() = default;

#else

#include <pthread.h>
#include <time.h>

#include <mutex>
#include <thread>

namespace {

// Sent to a reading thread to make its blocked read return.
constexpr int kWakeSignal = SIGUSR2;
constexpr int kMaxReaders = 64;

std::atomic<bool> interrupted{false};
std::mutex readersMutex;
bool readerUsed[kMaxReaders];
pthread_t readers[kMaxReaders];

extern "C" void OnWake(int) {}

void WakeReaders() {
    std::lock_guard<std::mutex> lock(readersMutex);
    for (int i = 0; i < kMaxReaders; ++i)
        if (readerUsed[i]) pthread_kill(readers[i], kWakeSignal);
}

// Waits for SIGINT. After the first, the readers are woken again now and
// then: a wake that comes just before a read starts would be lost.
void WatchInterrupts(sigset_t set) {
    for (;;) {
        const timespec pause{0, 100 * 1000 * 1000};
        int signal = sigtimedwait(&set, nullptr, &pause);
        if (signal == SIGINT) {
            if (interrupted.exchange(true)) std::_Exit(kExitInterrupted);
        }
        if (interrupted.load()) WakeReaders();
    }
}

}  // namespace

void InstallInterruptHandler() {
    struct sigaction wake {};
    wake.sa_handler = OnWake;
    sigemptyset(&wake.sa_mask);
    wake.sa_flags = 0;  // no SA_RESTART: the read returns EINTR
    sigaction(kWakeSignal, &wake, nullptr);

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    // Every thread started from here on inherits the blocked SIGINT, so only
    // the watcher takes it.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    try {
        std::thread(WatchInterrupts, set).detach();
    } catch (...) {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // Ctrl-C then ends the run as before
    }
}

bool Interrupted() { return interrupted.load(); }

ReadingScope::ReadingScope() {
    std::lock_guard<std::mutex> lock(readersMutex);
    for (int i = 0; i < kMaxReaders; ++i) {
        if (!readerUsed[i]) {
            readerUsed[i] = true;
            readers[i] = pthread_self();
            slot_ = i;
            return;
        }
    }
}

ReadingScope::~ReadingScope() {
    if (slot_ < 0) return;
    std::lock_guard<std::mutex> lock(readersMutex);
    readerUsed[slot_] = false;
}

#endif
