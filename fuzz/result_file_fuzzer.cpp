// Result file bytes in: the reader, the writer and the report must neither
// crash nor read out of bounds, and what they give must hang together.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string_view>
#include <vector>

#include "results/report_segments.h"
#include "results/result_file_reader.h"
#include "results/result_file_writer.h"
#include "results/result_numbers.h"
#include "fuzz/whole_line_result_reader.h"

namespace {

constexpr size_t kLargeStore = 4096;

class CountingReceiver final : public ResultReceiver {
public:
    void AddResult(uint32_t cookie, int32_t constant, int64_t, int32_t) override {
        if (cookie != 0x5eed || constant != 64) std::abort();
        ++calls;
    }
    size_t calls = 0;
};

bool Same(const std::vector<Segment>& a, const std::vector<Segment>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].startSecond != b[i].startSecond || a[i].stopSecond != b[i].stopSecond ||
            a[i].results != b[i].results)
            return false;
    }
    return true;
}

// What the writer can hold reads back the same.
void CheckRoundTrip(const std::vector<Segment>& store) {
    std::vector<Segment> again;
    ParseResultFile(FormatResultFile(store), again);
    if (!Same(again, store)) std::abort();
}

size_t RecordCount(const std::vector<Segment>& store) {
    size_t count = 0;
    for (const Segment& segment : store) count += segment.results.size();
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A count this large announces mostly segments that no input of fuzzing
    // size holds: each costs up to a million empty segments, the cap has its
    // tests, and such inputs stay out of the corpus.
    if (ReadResultInteger(text.substr(0, text.find('\n'))) > static_cast<int32_t>(kLargeStore)) return -1;
    std::vector<Segment> store;
    ParseResultFile(text, store);
    // The streaming reader gives what whole lines give, in pieces of any size
    // (the first byte picks the size, so line ends fall everywhere).
    if (!Same(store, whole_line::Read(text))) std::abort();
    if (size > 0) {
        const size_t step = data[0] % 13 + 1;
        size_t position = 0;
        std::vector<Segment> pieces;
        ReadResultText(
            [&](char* buffer, size_t capacity) -> int64_t {
                const size_t n = std::min({step, capacity, size - position});
                std::memcpy(buffer, data + position, n);
                position += n;
                return static_cast<int64_t>(n);
            },
            pieces);
        if (!Same(pieces, store)) std::abort();
    }

    // The file reader sees the same bytes through its block buffer.
    if (size > 0) {
        if (std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb")) {
            std::vector<Segment> streamed;
            ReadResultStream(file, streamed);
            std::fclose(file);
            if (!Same(streamed, store)) std::abort();
        }
    }

    // Whatever a file gives, the writer holds.
    if (!ResultFileCanHold(store)) std::abort();
    CheckRoundTrip(store);
    bool reversed = false;
    for (const Segment& segment : store) reversed = reversed || segment.stopSecond < segment.startSecond;

    const size_t records = RecordCount(store);
    CountingReceiver receiver;
    ReportSegments(store, &receiver, 0x5eed);
    // Merging keeps every record, and no record is reported twice.
    if (RecordCount(store) != records || receiver.calls > records) std::abort();
    // Only a reversed segment can merge into something the file cannot hold.
    if (ResultFileCanHold(store)) {
        CheckRoundTrip(store);
    } else if (!reversed) {
        std::abort();
    }
    return 0;
}
