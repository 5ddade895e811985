#include "cli/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "platform/safe_file.h"

namespace {

using Words = std::function<void(const char*)>;

Words& LastWords() {
    static Words* words = new Words;  // outlives the exit
    return *words;
}

// Ends the process at once: no output left half-written, the last words said.
[[noreturn]] void EndAtOnce(int status, const char* why) {
    RemoveUnfinishedTemporaries();  // the outputs being written keep their old files
    try {
        if (LastWords()) LastWords()(why);
    } catch (...) {
    }
    std::_Exit(status);
}

}  // namespace

void SetLastWords(Words lastWords) { LastWords() = std::move(lastWords); }

#ifdef _WIN32

namespace {

std::atomic<int> interruptCount{0};

// On Windows this runs on a thread of its own.
extern "C" void OnInterrupt(int) {
    if (interruptCount.fetch_add(1) > 0) EndAtOnce(kExitInterrupted, "a second Ctrl-C");
    std::signal(SIGINT, OnInterrupt);  // the C runtime resets it before the call
}

extern "C" void OnTerminate(int) { EndAtOnce(kExitTerminated, "SIGTERM"); }

}  // namespace

void InstallInterruptHandler() {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnTerminate);
}

bool Interrupted() { return interruptCount.load() != 0; }

// A console read ends when Ctrl-C also ends the program writing into it.
ReadingScope::ReadingScope() = default;
ReadingScope::~ReadingScope() = default;

#else

#include <pthread.h>
#include <time.h>

#include <mutex>
#include <thread>
#include <vector>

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

#endif
