// What both forms of the Ctrl-C handling share: ending the process at once.
#include "platform/interrupt.h"

#include <cstdlib>
#include <utility>

#include "platform/interrupt_parts.h"
#include "platform/safe_file.h"

namespace {

using Words = std::function<void(const char*)>;

Words& LastWords() {
    static Words* words = new Words;  // outlives the exit
    return *words;
}

}  // namespace

// No output left half-written, the last words said.
void EndAtOnce(int status, const char* why) {
    RemoveUnfinishedTemporaries();  // the outputs being written keep their old files
    try {
        if (LastWords()) LastWords()(why);
    } catch (...) {
    }
    std::_Exit(status);
}

void SetLastWords(Words lastWords) { LastWords() = std::move(lastWords); }
