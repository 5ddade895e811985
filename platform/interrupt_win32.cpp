// Ctrl-C on Windows: the C runtime's SIGINT, delivered on a thread of its own.
#include "platform/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "platform/interrupt_parts.h"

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
