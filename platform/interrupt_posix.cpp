// Ctrl-C on POSIX systems: SIGINT (and SIGTERM) taken by a watching thread,
// which wakes the blocked reads with a signal of their own.
#include "platform/interrupt.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/interrupt_parts.h"


namespace {

// Sent to a reading thread to make its blocked read return.
constexpr int kWakeSignal = SIGUSR2;

std::atomic<bool> interrupted{false};

// The threads in a read, by slot; a free slot is reused.
struct Reader {
    bool used = false;
    pthread_t thread{};
};
struct Readers {
    std::mutex mutex;
    std::vector<Reader> slots;
};
// Never destroyed: the watcher thread may still use it while the process exits.
Readers& TheReaders() {
    static Readers* readers = new Readers;
    return *readers;
}

extern "C" void OnWake(int) {}

void WakeReaders() {
    Readers& readers = TheReaders();
    std::lock_guard<std::mutex> lock(readers.mutex);
    for (const Reader& reader : readers.slots)
        if (reader.used) pthread_kill(reader.thread, kWakeSignal);
}

// Waits for SIGINT and SIGTERM. After the first SIGINT, the readers are
// woken again now and then: a wake that comes just before a read starts
// would be lost.
void WatchInterrupts(sigset_t set) {
    for (;;) {
        const timespec pause{0, 100 * 1000 * 1000};
        int signal = sigtimedwait(&set, nullptr, &pause);
        if (signal == SIGTERM) EndAtOnce(kExitTerminated, "SIGTERM");
        if (signal == SIGINT && interrupted.exchange(true)) EndAtOnce(kExitInterrupted, "a second Ctrl-C");
        if (interrupted.load()) WakeReaders();
    }
}

}  // namespace

void InstallInterruptHandler() {
    TheReaders();  // made before any thread can race to make it
    struct sigaction wake {};
    wake.sa_handler = OnWake;
    sigemptyset(&wake.sa_mask);
    wake.sa_flags = 0;  // no SA_RESTART: the read returns EINTR
    sigaction(kWakeSignal, &wake, nullptr);

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Every thread started from here on inherits the blocked signals, so only
    // the watcher takes them.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    try {
        std::thread(WatchInterrupts, set).detach();
    } catch (...) {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // Ctrl-C then ends the run as before
    }
}

bool Interrupted() { return interrupted.load(); }

ReadingScope::ReadingScope() {
    Readers& readers = TheReaders();
    std::lock_guard<std::mutex> lock(readers.mutex);
    size_t slot = 0;
    while (slot < readers.slots.size() && readers.slots[slot].used) ++slot;
    if (slot == readers.slots.size()) readers.slots.emplace_back();
    readers.slots[slot].used = true;
    readers.slots[slot].thread = pthread_self();
    slot_ = static_cast<int>(slot);
}

ReadingScope::~ReadingScope() {
    if (slot_ < 0) return;
    Readers& readers = TheReaders();
    std::lock_guard<std::mutex> lock(readers.mutex);
    readers.slots[static_cast<size_t>(slot_)].used = false;
}
