#include "results/result_file_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "results/result_file_limits.h"
#include "results/result_number_scanners.h"

namespace {

constexpr size_t kBlockSize = 64 * 1024;

// The start of a field's text, for a note that quotes it.
class FieldText {
public:
    void Reset() { size_ = 0; }
    void Feed(std::string_view piece) {
        for (char c : piece) {
            if (size_ < kShown) text_[size_] = c;
            if (size_ <= kShown) ++size_;
        }
    }
    std::string Quoted() const {
        const size_t shown = size_ < kShown ? size_ : kShown;
        return "'" + std::string(text_, shown) + (size_ > kShown ? "...'" : "'");
    }

private:
    static constexpr size_t kShown = 24;
    char text_[kShown] = {};
    size_t size_ = 0;  // up to kShown + 1: one more tells that there was more
};

std::string Shortest(double value) {
    char text[32];
    const auto done = std::to_chars(text, text + sizeof text, value);
    return std::string(text, done.ptr);
}

void AddNote(ResultFileNotes& notes, int64_t line, std::string what) {
    if (notes.lineNotes.size() >= kMaxResultLineNotes) {
        ++notes.moreLineNotes;
        return;
    }
    notes.lineNotes.push_back(ResultLineNote{line, std::move(what)});
}

const char* const kFieldNames[5] = {"run start", "run end", "run length", "class", "confidence"};

// A record line's five fields, piece by piece: commas separate, empty fields
// are skipped, fields past the fifth are ignored.
class RecordScanner {
public:
    void Reset() {
        for (IntegerScanner& field : integers_) field.Reset();
        for (FieldText& text : texts_) text.Reset();
        confidence_.Reset();
        field_ = 0;
        inField_ = false;
        fields_ = 0;
        extra_ = false;
    }

    void Feed(std::string_view piece) {
        if (field_ == 5 && !extra_) extra_ = piece.find_first_not_of(',') != std::string_view::npos;
        while (!piece.empty() && field_ < 5) {
            const size_t comma = piece.find(',');
            const std::string_view part = piece.substr(0, comma);
            if (!part.empty()) {
                if (!inField_) ++fields_;
                inField_ = true;
                texts_[field_].Feed(part);
                if (field_ < 4) {
                    integers_[field_].Feed(part);
                } else {
                    confidence_.Feed(part);
                }
            }
            if (comma == std::string_view::npos) return;
            if (inField_) ++field_;
            inField_ = false;
            piece.remove_prefix(comma + 1);
            if (field_ == 5) extra_ = piece.find_first_not_of(',') != std::string_view::npos;
        }
    }

    // The order of fields in a line is runStart, runEnd, runLength, classId, confidence.
    SecondResult Value() const {
        SecondResult record;
        record.runStart = integers_[0].Value();
        record.runEnd = integers_[1].Value();
        record.runLength = integers_[2].Value();
        record.classId = integers_[3].Value();
        record.confidence = confidence_.Value();
        return record;
    }

    // Fields the line holds, with a number or not (at most five).
    int FieldCount() const { return fields_; }

    // What of the fields reads otherwise than written.
    void Check(int64_t line, ResultFileNotes& notes) const {
        const SecondResult record = Value();
        for (int f = 0; f < fields_; ++f) {
            const bool digits = f < 4 ? integers_[f].SawDigits() : confidence_.SawDigits();
            const bool textAfter = f < 4 ? integers_[f].TextAfter() : confidence_.TextAfter();
            const std::string field = "field " + std::to_string(f + 1) + " (" + kFieldNames[f] + ") ";
            const std::string value = f < 4 ? std::to_string(integers_[f].Value()) : Shortest(record.confidence);
            if (!digits) {
                AddNote(notes, line, field + texts_[f].Quoted() + " is not a number; read as 0");
                continue;
            }
            if (textAfter) AddNote(notes, line, field + texts_[f].Quoted() + " has text after its number; read as " + value);
            if (f == 3 && (record.classId < 1 || record.classId > 3))
                AddNote(notes, line, field + "reads " + value + "; a class is 1, 2 or 3");
            if (f == 4 && !(record.confidence >= 0.0 && record.confidence <= 1.0))
                AddNote(notes, line, field + "reads " + value + "; a confidence is 0 to 1");
        }
        if (extra_) AddNote(notes, line, "more than five fields; the ones after the fifth are ignored");
    }

private:
    IntegerScanner integers_[4];
    DecimalScanner confidence_;
    FieldText texts_[5];
    int field_ = 0;
    int fields_ = 0;
    bool inField_ = false;
    bool extra_ = false;  // a field after the fifth
};

// Takes the text's lines in order and builds the store, knowing from the
// layout what each line is for.
class SegmentBuilder {
public:
    SegmentBuilder(std::vector<Segment>& segments, ResultFileNotes& notes) : segments_(segments), notes_(notes) {
        segments_.clear();
    }

    bool Done() const { return expect_ == Expect::kNothing; }
    bool WantsRecord() const { return expect_ == Expect::kRecord; }

    // A count, start or stop line.
    void NumberLine(const IntegerScanner& number, const FieldText& text) {
        ++line_;
        const int32_t value = number.Value();
        if (number.SawDigits() && number.TextAfter() && expect_ != Expect::kNothing) {
            static const char* const kWhat[] = {"the segment count", "the start second", "the stop second"};
            const char* what = kWhat[expect_ == Expect::kCount ? 0 : expect_ == Expect::kStart ? 1 : 2];
            AddNote(notes_, line_,
                    std::string(what) + " " + text.Quoted() + " has text after its number; read as " +
                        std::to_string(value));
        }
        switch (expect_) {
            case Expect::kCount:
                if (!number.SawDigits()) notes_.countMissing = true;
                if (value > kMaxResultFileSegments) notes_.segmentsCapped = true;
                remaining_ = value > kMaxResultFileSegments ? kMaxResultFileSegments : value;
                announced_ = remaining_;
                expect_ = remaining_ > 0 ? Expect::kStart : Expect::kNothing;
                break;
            case Expect::kStart:
                if (!number.SawDigits()) ++notes_.linesNotNumbers;
                start_ = value;
                expect_ = Expect::kStop;
                break;
            case Expect::kStop:
                if (!number.SawDigits()) ++notes_.linesNotNumbers;
                segments_.emplace_back(start_, value);
                records_ = ResultFileRecordCount(start_, value);
                if (records_ > 0) {
                    expect_ = Expect::kRecord;
                } else {
                    EndSegment();
                }
                break;
            case Expect::kRecord:
            case Expect::kNothing: break;
        }
    }

    // A record line; an empty one ends the segment's records.
    void RecordLine(const RecordScanner* record) {
        ++line_;
        if (record == nullptr) {
            notes_.recordsMissing += records_;
            EndSegment();
            return;
        }
        if (record->FieldCount() < 5) ++notes_.shortRecords;
        record->Check(line_, notes_);
        segments_.back().results.push_back(record->Value());
        if (--records_ == 0) EndSegment();
    }

    // The text has no more lines: every line still wanted reads as empty.
    void TextEnded() {
        switch (expect_) {
            case Expect::kCount: notes_.countMissing = true; break;
            case Expect::kStart: break;
            case Expect::kStop: {
                // No stop line: it reads as 0, and no record can follow.
                segments_.emplace_back(start_, 0);
                // A negative start can still want records: start -4 with the stop read as 0 notes
                // 4 missing.
                const int32_t records = ResultFileRecordCount(start_, 0);
                if (records > 0) notes_.recordsMissing += records;
                EndSegment();
                return TextEnded();
            }
            case Expect::kRecord: RecordLine(nullptr); return TextEnded();
            case Expect::kNothing: return;
        }
        // The store holds announced_ - remaining_ segments here, so the resize adds exactly the
        // missing ones. If 5 are announced and 2 were read, 3 default segments follow.
        if (remaining_ > 0) {
            notes_.segmentsMissing += remaining_;
            segments_.resize(static_cast<size_t>(announced_));
        }
        expect_ = Expect::kNothing;
    }

private:
    enum class Expect { kCount, kStart, kStop, kRecord, kNothing };

    void EndSegment() {
        --remaining_;
        expect_ = remaining_ > 0 ? Expect::kStart : Expect::kNothing;
    }

    std::vector<Segment>& segments_;
    ResultFileNotes& notes_;
    Expect expect_ = Expect::kCount;
    int32_t announced_ = 0;
    int32_t remaining_ = 0;  // segments still to read, this one included
    int32_t start_ = 0;
    int32_t records_ = 0;    // records still wanted by this segment
    int64_t line_ = 0;       // lines read, from 1
};

// The line being read: its pieces go to the scanner that its purpose needs.
class LineScanner {
public:
    void Begin(bool record) {
        record_ = record;
        bytes_ = 0;
        if (record) {
            recordScanner_.Reset();
        } else {
            numberScanner_.Reset();
            numberText_.Reset();
        }
    }

    void Feed(std::string_view piece) {
        bytes_ += piece.size();
        if (record_) {
            recordScanner_.Feed(piece);
        } else {
            numberScanner_.Feed(piece);
            numberText_.Feed(piece);
        }
    }

    void End(SegmentBuilder& builder) const {
        if (!record_) {
            builder.NumberLine(numberScanner_, numberText_);
        } else {
            builder.RecordLine(bytes_ == 0 ? nullptr : &recordScanner_);
        }
    }

private:
    bool record_ = false;
    uint64_t bytes_ = 0;
    IntegerScanner numberScanner_;
    FieldText numberText_;
    RecordScanner recordScanner_;
};

// Bytes that no text file holds: NUL and the C0 controls but for tab, LF,
// VT, FF and CR.
bool FindBinary(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
        // control characters.
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 && (c < '\t' || c > '\r')) return true;
    }
    return false;
}

// True for an empty range, so a text that stops right after its last wanted line has nothing noted
// behind it.
bool OnlyBlanks(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != ' ' && (c < '\t' || c > '\r')) return false;
    }
    return true;
}

}  // namespace

ResultFileNotes ReadResultText(const ResultTextRead& read, std::vector<Segment>& segments,
                               const ResultReadOptions& options) {
    ResultFileNotes notes;
    SegmentBuilder builder(segments, notes);
    std::unique_ptr<char[]> block(new char[kBlockSize]);
    LineScanner line;
    bool lineOpen = false;  // bytes of a line without its LF yet
    bool heldCr = false;    // a CR ended the last piece: dropped if the LF follows
    // Has to precede the first Feed, as it picks the scanner and clears its state.
    line.Begin(builder.WantsRecord());

    // More bytes have come before an LF, so a CR held back belongs to the line and goes in ahead
    // of them.
    auto feed = [&](std::string_view piece) {
        if (heldCr) {
            line.Feed("\r");
            heldCr = false;
        }
        line.Feed(piece);
    };

    size_t filled = 0;
    size_t position = 0;
    while (!builder.Done()) {
        // A read of 0 bytes ends the text, a negative one ends it with readError set; the lines
        // gathered so far are kept either way.
        if (position == filled) {
            const int64_t got = read(block.get(), kBlockSize);
            if (got <= 0) {
                if (got < 0) notes.readError = true;
                break;
            }
            filled = static_cast<size_t>(got);
            position = 0;
        }
        const char* begin = block.get() + position;
        const size_t available = filled - position;
        const void* lineFeed = std::memchr(begin, '\n', available);
        const size_t length =
            lineFeed == nullptr ? available : static_cast<size_t>(static_cast<const char*>(lineFeed) - begin);
        // Each piece is checked before it is fed, so with stopAtBinary the piece that holds such a
        // byte never reaches the scanners. Segments built earlier stay.
        if (!notes.binary && FindBinary(begin, length)) {
            notes.binary = true;
            if (options.stopAtBinary) break;
        }
        if (lineFeed == nullptr) {
            std::string_view piece(begin, available);
            const bool endsInCr = piece.back() == '\r';
            if (endsInCr) piece.remove_suffix(1);
            // Feed comes before heldCr is set: it may first release a CR held from the previous
            // block, and the new one must not be released with it.
            feed(piece);
            heldCr = endsInCr;
            lineOpen = true;
            position = filled;
            continue;
        }
        std::string_view piece(begin, length);
        if (length == 0) {
            heldCr = false;  // the CR held back stood directly before this LF
        } else {
            // A CR LF pair inside one block loses its CR here; a pair split between blocks loses
            // it in the branch above. An empty line ended by CR LF therefore still counts 0 bytes
            // and ends a segment's records.
            if (piece.back() == '\r') piece.remove_suffix(1);
            feed(piece);
        }
        position += length + 1;
        line.End(builder);
        lineOpen = false;
        // Only after End, since that line may have changed whether a record comes next.
        line.Begin(builder.WantsRecord());
    }
    // A stop at a binary byte skips this, so the unread rest is not counted as missing.
    if (!builder.Done() && !(notes.binary && options.stopAtBinary)) {
        // A last line without LF counts as it stands, its CR included.
        if (lineOpen) {
            if (heldCr) line.Feed("\r");
            line.End(builder);
        }
        builder.TextEnded();
    } else if (builder.Done() && options.lookPastEnd) {
        // Looks at what is left of the current block, or at one more block if none is left, not at
        // the whole rest of the text.
        if (position == filled) {
            const int64_t got = read(block.get(), kBlockSize);
            filled = got > 0 ? static_cast<size_t>(got) : 0;
            position = 0;
        }
        notes.textAfterEnd = !OnlyBlanks(block.get() + position, filled - position);
        if (FindBinary(block.get() + position, filled - position)) notes.binary = true;
    }
    return notes;
}

SecondResult ReadResultRecord(std::string_view line) {
    RecordScanner record;
    record.Feed(line);
    return record.Value();
}

void ParseResultFile(std::string_view text, std::vector<Segment>& segments) {
    ReadResultText(
        [&text](char* buffer, size_t capacity) -> int64_t {
            const size_t n = text.size() < capacity ? text.size() : capacity;
            std::memcpy(buffer, text.data(), n);
            text.remove_prefix(n);
            return static_cast<int64_t>(n);
        },
        segments);
}

ResultFileNotes ReadResultStream(std::FILE* file, std::vector<Segment>& segments) {
    return ReadResultText(
        [file](char* buffer, size_t capacity) -> int64_t {
            const size_t n = std::fread(buffer, 1, capacity, file);
            if (n == 0 && std::ferror(file)) return -1;
            return static_cast<int64_t>(n);
        },
        segments);
}

namespace {
struct FileCloser {
    // std::unique_ptr calls its deleter only for a pointer that is not null, so a failed fopen
    // never gets to fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
}  // namespace

bool LoadResultFile(const char* path, std::vector<Segment>& segments, ResultFileNotes* notes) {
    segments.clear();
    if (path == nullptr) return false;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) return false;
    ResultFileNotes met = ReadResultStream(file.get(), segments);
    if (notes) *notes = std::move(met);
    return true;
}
