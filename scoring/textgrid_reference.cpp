// Praat's TextGrid in its long or short text form. Both hold the same values
// in the same order; the long form only names them ("xmin = 0"), so the
// reader takes the values alone: quoted strings, <flags> and numbers.
#include <cctype>
#include <cstdint>

#include "scoring/reference_readers.h"

namespace {

// The text is kept as written: flags with their angle brackets, numbers unparsed, strings without
// their outer quotes and with doubled quotes reduced to one.
struct Token {
    enum Kind { kString, kFlag, kNumber } kind;
    std::string text;
};

// Picks one to four bytes by the size of the code point. 0xE9 takes two: 0xC0 | 3 gives 0xC3 and
// 0x80 | 0x29 gives 0xA9.
void AppendUtf8(uint32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Praat writes UTF-16 (with a byte order mark) when a text needs it.
std::string AsUtf8(const std::string& text) {
    if (text.size() < 2) return text;
    const unsigned char b0 = static_cast<unsigned char>(text[0]);
    const unsigned char b1 = static_cast<unsigned char>(text[1]);
    const bool big = b0 == 0xFE && b1 == 0xFF;
    // Without a UTF-16 mark the bytes pass through unchanged and are taken as they are.
    if (!big && !(b0 == 0xFF && b1 == 0xFE)) return text;
    std::string out;
    auto unit = [&](size_t i) -> uint32_t {
        const uint32_t a = static_cast<unsigned char>(text[i]);
        const uint32_t b = static_cast<unsigned char>(text[i + 1]);
        return big ? (a << 8 | b) : (b << 8 | a);
    };
    // Starts after the two bytes of the mark. An odd byte at the end does not make a unit and is
    // dropped.
    for (size_t i = 2; i + 1 < text.size(); i += 2) {
        uint32_t code = unit(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < text.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // A high and a low surrogate carry ten bits each: 0xD83D and 0xDE00 give 0x10000 +
                // 0xF400 + 0x200 = 0x1F600. The extra step of 2 keeps the low half from being read
                // again as a character.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(code, out);
    }
    return out;
}

// Needs i inside the text. A sign or a point counts only with a digit behind it, as in "-3", ".5"
// or "+.5", so a lone dash is skipped as punctuation.
bool StartsNumber(const std::string& text, size_t i) {
    auto digit = [&](size_t k) { return k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])); };
    if (digit(i)) return true;
    if (text[i] == '.' ) return digit(i + 1);
    if (text[i] == '-' || text[i] == '+') return digit(i + 1) || (i + 1 < text.size() && text[i + 1] == '.' && digit(i + 2));
    return false;
}

// Splits the text by the first character of what comes next and drops the names, "=" and ":" of
// the long form. It fails only on a string, flag or bracket that is not closed. Strings are
// consumed whole, so "!", "[" and "<" inside a label have no special meaning.
bool Tokens(const std::string& text, std::vector<Token>& tokens) {
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            std::string value;
            for (++i;; ++i) {
                if (i >= text.size()) return false;
                if (text[i] == '"') {
                    // A doubled quote stands for one quote inside the string, so the string ends
                    // only at a quote that no other follows.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        value += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
            }
            tokens.push_back(Token{Token::kString, value});
        } else if (c == '<') {
            const size_t end = text.find('>', i);
            if (end == std::string::npos) return false;
            tokens.push_back(Token{Token::kFlag, text.substr(i, end + 1 - i)});
            i = end + 1;
        } else if (c == '[') {  // "item [1]:" counts items; the values follow
            // The bracketed index must be skipped whole, or its number would be taken for a value
            // and shift those after it.
            const size_t end = text.find(']', i);
            if (end == std::string::npos) return false;
            i = end + 1;
        } else if (c == '!') {  // a comment to the end of the line
            const size_t end = text.find('\n', i);
            i = end == std::string::npos ? text.size() : end;
        } else if (StartsNumber(text, i)) {
            const size_t start = i;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            // Runs to the next white space without checking the rest, so "1.5x" becomes one number
            // token and is left to whoever parses it.
            tokens.push_back(Token{Token::kNumber, text.substr(start, i - start)});
        } else if (std::isalpha(static_cast<unsigned char>(c))) {  // a value's name
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
        } else {
            ++i;
        }
    }
    return true;
}

// Hands out the tokens in order and holds a reference to the list, which must outlive it. The list
// may be filled after the reader is made, as ReadTextGrid does.
class TokenReader {
public:
    explicit TokenReader(const std::vector<Token>& tokens) : tokens_(tokens) {}
    // On a token of another kind, or at the end, neither the position nor `text` changes.
    bool Next(Token::Kind kind, std::string& text) {
        if (at_ >= tokens_.size() || tokens_[at_].kind != kind) return false;
        text = tokens_[at_++].text;
        return true;
    }
    bool Count(size_t& n) {
        std::string text;
        if (!Next(Token::kNumber, text)) return false;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
        // The whole token must be an integer, so "3.0" fails. "-1" wraps to a huge value in
        // strtoull and is stopped by the upper bound.
        if (*end != '\0' || value > (1ull << 32)) return false;
        n = static_cast<size_t>(value);
        return true;
    }

private:
    const std::vector<Token>& tokens_;
    size_t at_ = 0;
};

struct Tier {
    std::string kind;
    std::string name;
    std::vector<std::string> values;  // start, end, text per interval; time, mark per point
};

// Reads the header strings, the overall time range, the flag and then the tiers, in the fixed
// order of the format. Nothing is reserved from the counts, so one larger than the file fails at
// the first missing token. The time ranges are read only to get past them.
bool ReadTiers(TokenReader& in, std::vector<Tier>& tiers) {
    std::string value;
    if (!in.Next(Token::kString, value) || value != "ooTextFile") return false;
    if (!in.Next(Token::kString, value) || value != "TextGrid") return false;
    size_t count = 0;
    if (!in.Next(Token::kNumber, value) || !in.Next(Token::kNumber, value)) return false;
    if (!in.Next(Token::kFlag, value)) return false;
    // A file without tiers is well formed; ChooseTier reports that there is nothing to choose.
    if (value != "<exists>") return true;
    if (!in.Count(count)) return false;
    for (size_t t = 0; t < count; ++t) {
        Tier tier;
        size_t items = 0;
        if (!in.Next(Token::kString, tier.kind) || !in.Next(Token::kString, tier.name)) return false;
        if (!in.Next(Token::kNumber, value) || !in.Next(Token::kNumber, value) || !in.Count(items)) return false;
        const bool intervals = tier.kind == "IntervalTier";
        for (size_t k = 0; k < items; ++k) {
            for (int part = 0; part < (intervals ? 3 : 2); ++part) {
                // The mark or text is the last part of an item and the only string in it. A tier
                // of a kind other than "IntervalTier" is read as points, with two parts each.
                const Token::Kind kind = part + 1 == (intervals ? 3 : 2) ? Token::kString : Token::kNumber;
                if (!in.Next(kind, value)) return false;
                tier.values.push_back(value);
            }
        }
        tiers.push_back(std::move(tier));
    }
    return true;
}

// The tier asked for: by name, else by number from 1; by default the first interval tier.
const Tier* ChooseTier(const std::vector<Tier>& tiers, const std::string& wanted, std::string& error) {
    const Tier* chosen = nullptr;
    for (const Tier& tier : tiers) {
        // The first match wins when several tiers share a name.
        if (wanted.empty() ? tier.kind == "IntervalTier" : tier.name == wanted) {
            chosen = &tier;
            break;
        }
    }
    // Numbers are tried only after names, so "2" picks a tier named "2" before the second tier.
    // "0" picks nothing.
    if (!chosen && !wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos) {
        const size_t number = std::strtoul(wanted.c_str(), nullptr, 10);
        if (number >= 1 && number <= tiers.size()) chosen = &tiers[number - 1];
    }
    if (!chosen) {
        std::string names;
        for (const Tier& tier : tiers) names += (names.empty() ? "" : ", ") + ("\"" + tier.name + "\"");
        error = (wanted.empty() ? std::string("has no interval tier") : "has no tier \"" + wanted + "\"") +
                (names.empty() ? std::string(" (it has no tiers)") : " (its tiers: " + names + ")");
        return nullptr;
    }
    // Reached only by a tier asked for explicitly, since the default takes interval tiers alone.
    // The returned pointer refers into `tiers`.
    if (chosen->kind != "IntervalTier") {
        error = "its tier \"" + chosen->name + "\" holds points, not intervals";
        return nullptr;
    }
    return chosen;
}

}  // namespace

bool ReadTextGrid(const std::string& text, const std::string& tier, std::vector<ReferenceSegment>& segments,
                  std::string& error) {
    std::string utf8 = AsUtf8(text);
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) utf8.erase(0, 3);
    std::vector<Token> tokens;
    std::vector<Tier> tiers;
    TokenReader reader(tokens);
    // The tokens must be complete before ReadTiers starts, which the order of the two calls
    // ensures.
    if (!Tokens(utf8, tokens) || !ReadTiers(reader, tiers)) {
        error = "is not a TextGrid in Praat's text form";
        return false;
    }
    const Tier* chosen = ChooseTier(tiers, tier, error);
    if (!chosen) return false;
    // An interval tier holds three values per interval, so k / 3 is the interval's index from 0.
    for (size_t k = 0; k + 2 < chosen->values.size(); k += 3) {
        if (!AddSegment(k / 3, chosen->values[k], chosen->values[k + 1], chosen->values[k + 2], segments, error)) {
            // Puts the tier and the interval, counted from 1, in place of what AddSegment wrote
            // before its first colon. This relies on its message containing one.
            error = "interval " + std::to_string(k / 3 + 1) + " of tier \"" + chosen->name + "\"" +
                    error.substr(error.find(':'));
            return false;
        }
    }
    return true;
}
