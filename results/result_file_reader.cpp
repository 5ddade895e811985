#include "results/result_file_reader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "results/result_file_limits.h"
#include "results/result_numbers.h"

namespace {

std::string_view DropLineFeedCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Lines of a text held in memory.
class TextLines {
public:
    explicit TextLines(std::string_view text) : text_(text) {}

    bool Next(std::string_view& line) {
        if (position_ >= text_.size()) return false;
        const size_t lineFeed = text_.find('\n', position_);
        if (lineFeed == std::string_view::npos) {
            line = text_.substr(position_);
            position_ = text_.size();
            return true;
        }
        line = DropLineFeedCr(text_.substr(position_, lineFeed - position_));
        position_ = lineFeed + 1;
        return true;
    }

private:
    std::string_view text_;
    size_t position_ = 0;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Lines of a file, read in blocks; a line that spans blocks is gathered whole.
// A returned line stays valid until the next call.
class FileLines {
public:
    explicit FileLines(std::FILE* file) : file_(file), block_(new char[kBlockSize]) {}

    bool Next(std::string_view& line) {
        gathered_.clear();
        for (;;) {
            if (position_ == filled_ && !Refill()) {
                if (gathered_.empty()) return false;
                line = gathered_;  // last line, no LF
                return true;
            }
            const char* begin = block_.get() + position_;
            const size_t available = filled_ - position_;
            const void* found = std::memchr(begin, '\n', available);
            if (found == nullptr) {
                gathered_.append(begin, available);
                position_ = filled_;
                continue;
            }
            const size_t length = static_cast<size_t>(static_cast<const char*>(found) - begin);
            position_ += length + 1;
            if (gathered_.empty()) {
                line = DropLineFeedCr(std::string_view(begin, length));
            } else {
                gathered_.append(begin, length);
                line = DropLineFeedCr(gathered_);
            }
            return true;
        }
    }

private:
    static constexpr size_t kBlockSize = 64 * 1024;

    bool Refill() {
        if (ended_) return false;
        filled_ = std::fread(block_.get(), 1, kBlockSize, file_);
        position_ = 0;
        if (filled_ == 0) ended_ = true;
        return filled_ != 0;
    }

    std::FILE* file_;
    std::unique_ptr<char[]> block_;
    size_t filled_ = 0;
    size_t position_ = 0;
    bool ended_ = false;
    std::string gathered_;
};

template <class Lines>
void ReadSegments(Lines& lines, std::vector<Segment>& segments) {
    segments.clear();
    bool ended = false;
    std::string_view line;
    // A line past the end of the text reads as empty.
    auto next = [&]() -> std::string_view {
        if (!ended && lines.Next(line)) return line;
        ended = true;
        return std::string_view();
    };

    int32_t count = ReadResultInteger(next());
    if (count <= 0) return;
    if (count > kMaxResultFileSegments) count = kMaxResultFileSegments;
    for (int32_t i = 0; i < count; ++i) {
        if (ended) {
            // Every segment still announced reads as 0 .. 0 without records.
            segments.resize(static_cast<size_t>(count));
            return;
        }
        const int32_t start = ReadResultInteger(next());
        const int32_t stop = ReadResultInteger(next());
        Segment segment(start, stop);
        const int32_t records = ResultFileRecordCount(start, stop);
        for (int32_t r = 0; r < records; ++r) {
            const std::string_view record = next();
            if (record.empty()) break;
            segment.results.push_back(ReadResultRecord(record));
        }
        segments.push_back(std::move(segment));
    }
}

}  // namespace

SecondResult ReadResultRecord(std::string_view line) {
    SecondResult record;
    int field = 0;
    size_t i = 0;
    while (field < 5 && i < line.size()) {
        if (line[i] == ',') {
            ++i;
            continue;
        }
        size_t end = line.find(',', i);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view text = line.substr(i, end - i);
        switch (field) {
            case 0: record.runStart = ReadResultInteger(text); break;
            case 1: record.runEnd = ReadResultInteger(text); break;
            case 2: record.runLength = ReadResultInteger(text); break;
            case 3: record.classId = ReadResultInteger(text); break;
            default: record.confidence = ReadResultDecimal(text); break;
        }
        ++field;
        i = end;
    }
    return record;
}

void ParseResultFile(std::string_view text, std::vector<Segment>& segments) {
    TextLines lines(text);
    ReadSegments(lines, segments);
}

void ReadResultStream(std::FILE* file, std::vector<Segment>& segments) {
    FileLines lines(file);
    ReadSegments(lines, segments);
}

void LoadResultFile(const char* path, std::vector<Segment>& segments) {
    segments.clear();
    if (path == nullptr) return;
    FileHandle file(std::fopen(path, "rb"));
    if (!file) return;
    ReadResultStream(file.get(), segments);
}
