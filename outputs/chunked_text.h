// Text that a writer appends piece by piece and that leaves in chunks: with
// a sink, whatever is held goes to it once it passes a chunk's size, so a
// long input's table never sits in memory whole. Without a sink it keeps
// everything (Text()).
#ifndef HARKWAVE_OUTPUTS_CHUNKED_TEXT_H
#define HARKWAVE_OUTPUTS_CHUNKED_TEXT_H

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

class ChunkedText {
public:
    using Sink = std::function<void(const std::string&)>;

    ChunkedText() = default;
    explicit ChunkedText(Sink to, size_t chunkSize = 1 << 16) : sink(std::move(to)), chunk(chunkSize) {}

    ChunkedText& operator+=(const std::string& piece) { return Append(piece.data(), piece.size()); }
    ChunkedText& operator+=(const char* piece) { return Append(piece, std::char_traits<char>::length(piece)); }
    ChunkedText& operator+=(char c) { return Append(&c, 1); }

    // Hands what is held to the sink (nothing happens without one).
    void Flush() {
        if (!sink || held.empty()) return;
        sink(held);
        held.clear();
    }
    const std::string& Text() const { return held; }

private:
    ChunkedText& Append(const char* data, size_t size) {
        held.append(data, size);
        if (sink && held.size() >= chunk) Flush();
        return *this;
    }

    Sink sink;
    size_t chunk = 0;
    std::string held;
};

#endif
