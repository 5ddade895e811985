// Ctrl-C on Windows: the C runtime's SIGINT, delivered on a thread of its own.
#include "platform/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "platform/safe_file.h"

namespace {

std::atomic<int> interruptCount{0};

extern "C" void OnInterrupt(int) {
    if (interruptCount.fetch_add(1) > 0) {
        RemoveUnfinishedTemporaries();  // on Windows this runs on a thread of its own
        std::_Exit(kExitInterrupted);
    }
    std::signal(SIGINT, OnInterrupt);  // the C runtime resets it before the call
}

}  // namespace

void InstallInterruptHandler() { std::signal(SIGINT, OnInterrupt); }

bool Interrupted() { return interruptCount.load() != 0; }

// A console read ends when Ctrl-C also ends the program writing into it.
ReadingScope::ReadingScope() = default;
ReadingScope::~ReadingScope() = default;
