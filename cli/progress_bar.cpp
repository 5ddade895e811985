/*
 * Draws one terminal line, rewritten in place by Update and wiped by Finish, which the destructor
 * also calls. Update derives audio time, share and speed from the byte count, and draws only when
 * enabled and when enough time has passed. shown_ links the two: it tells Finish whether there is
 * a line to erase.
 */
#include "cli/progress_bar.h"

#include "outputs/clock_time.h"
#include "host/host_units.h"

#include <cinttypes>
#include <string>

namespace {

constexpr int kBarWidth = 30;
constexpr auto kFirstDrawAfter = std::chrono::milliseconds(1000);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// Whole seconds of audio; the bar never shows negative times.
std::string AudioClock(double seconds) {
    return ClockTime(seconds > 0 ? static_cast<int64_t>(seconds) * kUnitsPerSecond : 0);
}

}  // namespace

// A rate of 0 becomes 1, so Update never divides by zero.
ProgressBar::ProgressBar(std::FILE* out, bool enabled, uint64_t totalBytes, uint64_t bytesPerSecond)
    : out_(out), enabled_(enabled), totalBytes_(totalBytes), bytesPerSecond_(bytesPerSecond ? bytesPerSecond : 1),
      start_(Clock::now()), lastDraw_(start_) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(uint64_t bytesDone) {
    if (!enabled_) return;
    Clock::time_point now = Clock::now();
    if (!shown_ && now - start_ < kFirstDrawAfter) return;
    if (shown_ && now - lastDraw_ < kRedrawEvery) return;
    shown_ = true;
    lastDraw_ = now;
    double elapsed = std::chrono::duration<double>(now - start_).count();
    // With 960000 of 1920000 bytes done at 32000 bytes a second after 2 seconds, audio is 30,
    // speed is 15, and the bar shows 15 '#', 15 '.' and 50%.
    double audio = static_cast<double>(bytesDone) / static_cast<double>(bytesPerSecond_);
    double speed = elapsed > 0 ? audio / elapsed : 0.0;
    std::string line = "\r";
    if (totalBytes_ > 0) {
        double fraction = static_cast<double>(bytesDone) / static_cast<double>(totalBytes_);
        // Without this cap, more bytes than announced would make the number of dots negative, and
        // so a huge size_t.
        if (fraction > 1.0) fraction = 1.0;
        int filled = static_cast<int>(fraction * kBarWidth);
        line += "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kBarWidth - filled), '.') + "] ";
        char percent[16];
        std::snprintf(percent, sizeof percent, "%3d%% ", static_cast<int>(fraction * 100));
        line += percent;
        line += AudioClock(audio) + " of " + AudioClock(static_cast<double>(totalBytes_) / static_cast<double>(bytesPerSecond_));
    } else {
        line += AudioClock(audio) + " of audio";
    }
    char rate[48];
    std::snprintf(rate, sizeof rate, "  %.0fx real time ", speed);
    line += rate;
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
}

void ProgressBar::Finish() {
    // A second call, such as the destructor's, prints nothing.
    if (!shown_) return;
    shown_ = false;
    std::fprintf(out_, "\r%*s\r", 78, "");
    std::fflush(out_);
}
