// Ctrl-C for a run: the first SIGINT asks the run to stop reading and finish
// what it has (commit, report, write the outputs, exit 130); the second ends
// the process at once with status 130. SIGTERM (what a batch system sends to
// cancel a job or at its time limit) ends it at once as a second Ctrl-C
// does, with status 143. Ending at once removes the temporary files of the
// outputs being written, so the previous files stay whole. Its forms:
// interrupt_posix.cpp and interrupt_win32.cpp, around interrupt.cpp.
#ifndef HARKWAVE_PLATFORM_INTERRUPT_H
#define HARKWAVE_PLATFORM_INTERRUPT_H

#include <functional>

constexpr int kExitInterrupted = 130;
constexpr int kExitTerminated = 143;

// What to do just before the process ends at once (log the inputs in work),
// after the temporaries are gone; `why` names the signal ("SIGTERM", "a
// second Ctrl-C"). Set it before InstallInterruptHandler; it runs on the
// thread that took the signal while the run's threads go on.
void SetLastWords(std::function<void(const char* why)> lastWords);

// Installs the handling; call it before any other thread starts. On POSIX
// systems SIGINT is then taken by a thread of its own, which wakes the reads
// in progress (see ReadingScope).
void InstallInterruptHandler();

// True once the first SIGINT came.
bool Interrupted();

// Marks the calling thread as being in a read that may block (a pipe, a
// terminal). After the first SIGINT such a read returns early (EINTR), so
// that a stalled writer cannot hold the run; the reader then sees
// Interrupted() and ends its input there.
class ReadingScope {
public:
    ReadingScope();
    ~ReadingScope();
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    int slot_ = -1;
};

#endif
