// The result file read the plain way, a whole line at a time and each number
// from its whole text: what the streaming reader must give for any bytes.
#ifndef HARKWAVE_FUZZ_WHOLE_LINE_RESULT_READER_H
#define HARKWAVE_FUZZ_WHOLE_LINE_RESULT_READER_H

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "harkwave/segment.h"
#include "results/result_file_limits.h"

namespace whole_line {

// Turns the text of a result file into segments: a count line, then for each segment a start line,
// a stop line and its records. Read walks the lines, Record cuts one at its commas, and Integer
// and Decimal convert the leading part of a field. Malformed text raises no error: a field without
// a number reads as 0, and segments missing at the end are filled in empty.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Moves i past the spaces and at most one sign, and returns true only for a minus. In "+-5" the
// minus is left over, so no digits follow and the number is 0.
inline bool SkipSpaceAndSign(std::string_view t, size_t& i) {
    while (i < t.size() && IsSpace(t[i])) ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) return t[i++] == '-';
    return false;
}

inline size_t SkipDigits(std::string_view t, size_t i) {
    while (i < t.size() && IsDigit(t[i])) ++i;
    return i;
}

inline int32_t Integer(std::string_view t) {
    size_t i = 0;
    const bool negative = SkipSpaceAndSign(t, i);
    // The cap is 2147483648, applied after each digit so that m cannot overflow. Negated it is
    // still a valid int32_t, while a positive value stops one lower: "-9999999999" gives
    // -2147483648 and "9999999999" gives 2147483647.
    constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t m = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i) m = std::min(m * 10 + (t[i] - '0'), kCap);
    if (negative) return static_cast<int32_t>(-m);
    return m >= kCap ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(m);
}

inline double Decimal(std::string_view t) {
    size_t i = 0;
    const bool negative = SkipSpaceAndSign(t, i);
    const size_t begin = i, integerEnd = SkipDigits(t, i);
    size_t end = integerEnd, fractionBegin = end;
    // fractionBegin moves past the point only if there is one; otherwise the fraction has length
    // 0. So ".5" has one digit and counts as a number, while "." has none and gives 0.
    if (end < t.size() && t[end] == '.') end = SkipDigits(t, fractionBegin = end + 1);
    if ((integerEnd - begin) + (end - fractionBegin) == 0) return 0.0;
    // The power of ten of the first nonzero digit: 2 for "250", -3 for "0.003". It is needed only
    // when the value is out of range.
    int64_t leadingPower = 0;
    bool nonzero = false;
    for (size_t d = begin; d < end && !nonzero; ++d) {
        if (d == integerEnd) continue;  // the point
        if (t[d] != '0') {
            nonzero = true;
            leadingPower = d < integerEnd ? static_cast<int64_t>(integerEnd - d) - 1
                                          : -static_cast<int64_t>(d - fractionBegin) - 1;
        }
    }
    int64_t exponent = 0;
    if (end < t.size() && (t[end] == 'e' || t[end] == 'E')) {
        size_t e = end + 1;
        bool exponentNegative = false;
        if (e < t.size() && (t[e] == '+' || t[e] == '-')) exponentNegative = t[e++] == '-';
        const size_t exponentEnd = SkipDigits(t, e);
        // An e without digits is not part of the number, so "1e+" reads as 1.
        if (exponentEnd > e) {
            for (size_t d = e; d < exponentEnd; ++d)
                if (exponent < 100000000) exponent = exponent * 10 + (t[d] - '0');
            if (exponentNegative) exponent = -exponent;
            end = exponentEnd;
        }
    }
    double value = 0.0;
    const auto parsed = std::from_chars(t.data() + begin, t.data() + end, value, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range) {
        // from_chars reports too large and too small with the same code, so the magnitude decides:
        // "1e400" has power 0 + 400 and becomes infinity, "0.001e-400" has -3 - 400 and becomes 0.
        value = nonzero && leadingPower + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (parsed.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

inline SecondResult Record(std::string_view line) {
    SecondResult r;
    int field = 0;
    for (size_t i = 0; field < 5 && i < line.size();) {
        // Commas are skipped without counting a field, so "1,,2" puts 2 into runEnd. Text after
        // the fifth field is ignored, and missing fields keep their initial values.
        if (line[i] == ',') {
            ++i;
            continue;
        }
        size_t end = line.find(',', i);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view f = line.substr(i, end - i);
        int32_t* integers[] = {&r.runStart, &r.runEnd, &r.runLength, &r.classId};
        if (field < 4) {
            *integers[field] = Integer(f);
        } else {
            r.confidence = Decimal(f);
        }
        ++field;
        i = end;
    }
    return r;
}

inline std::vector<Segment> Read(std::string_view text) {
    std::vector<Segment> segments;
    size_t position = 0;
    bool ended = false;
    // An empty line and the end of the text both return an empty view; only ended tells them
    // apart, and it is set by asking for a line past the end. A last line without a line feed
    // keeps its carriage return.
    auto next = [&]() -> std::string_view {
        if (ended || position >= text.size()) {
            ended = true;
            return {};
        }
        const size_t lf = text.find('\n', position);
        if (lf == std::string_view::npos) {
            const std::string_view last = text.substr(position);
            position = text.size();
            return last;
        }
        std::string_view line = text.substr(position, lf - position);
        position = lf + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    };
    int32_t count = std::min(Integer(next()), kMaxResultFileSegments);
    for (int32_t i = 0; i < count; ++i) {
        // The text ran out in an earlier segment, which was still added. A file holding only "3"
        // gives one segment from 0 to 0, and this adds the other two.
        if (ended) {
            segments.resize(static_cast<size_t>(count));
            break;
        }
        const int32_t start = Integer(next());
        const int32_t stop = Integer(next());
        Segment segment(start, stop);
        for (int32_t r = 0, records = ResultFileRecordCount(start, stop); r < records; ++r) {
            const std::string_view line = next();
            // An empty line ends the records early, and the next line is then read as the
            // following segment's start.
            if (line.empty()) break;
            segment.results.push_back(Record(line));
        }
        segments.push_back(std::move(segment));
    }
    return segments;
}

}  // namespace whole_line

#endif
