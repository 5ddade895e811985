// Ctrl-C for a run: the first SIGINT asks the run to stop reading and finish
// what it has (commit, report, write the outputs, exit 130); the second ends
// the process at once with status 130, removing the temporaries of the
// outputs being written. Its forms: interrupt_posix.cpp, interrupt_win32.cpp.
#ifndef HARKWAVE_PLATFORM_INTERRUPT_H
#define HARKWAVE_PLATFORM_INTERRUPT_H

constexpr int kExitInterrupted = 130;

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
