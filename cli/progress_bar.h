// A one-line progress bar with speed on a terminal, for long inputs only: it
// appears after the first second of work and is erased at the end.
#ifndef HARKWAVE_CLI_PROGRESS_BAR_H
#define HARKWAVE_CLI_PROGRESS_BAR_H

#include <chrono>
#include <cstdint>
#include <cstdio>

class ProgressBar {
public:
    // totalBytes 0: unknown (a pipe); bytesPerSecond: bytes of one second of audio.
    ProgressBar(std::FILE* out, bool enabled, uint64_t totalBytes, uint64_t bytesPerSecond);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void Update(uint64_t bytesDone);
    void Finish();  // erases the line

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* out_;
    bool enabled_;
    bool shown_ = false;
    uint64_t totalBytes_;
    uint64_t bytesPerSecond_;
    Clock::time_point start_;
    Clock::time_point lastDraw_;
};

#endif
