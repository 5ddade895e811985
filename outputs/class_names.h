// What the classes are called in the outputs (--class-names A,B,C). The
// engine's classes stay numbers; only the outputs name them. Unnamed, class
// 1 is "1"; a class outside 1 to 3 (possible in a result file) is always its
// number.
#ifndef HARKWAVE_OUTPUTS_CLASS_NAMES_H
#define HARKWAVE_OUTPUTS_CLASS_NAMES_H

#include <array>
#include <cstdint>
#include <string>

class ClassNames {
public:
    ClassNames();
    // "speech,music,silence": three distinct names, none empty, no control
    // characters. False with a one-line error otherwise.
    static bool Parse(const std::string& list, ClassNames& names, std::string& error);

    std::string Name(int32_t classId) const;
    // For labels and legends: "class 1" unnamed, else the name.
    std::string Label(int32_t classId) const;
    bool Named() const { return named; }

private:
    std::array<std::string, 3> names;
    bool named = false;
};

// What a class tends to be, as measured on labelled recordings (the README's
// table): a short note for legends, empty for a class outside 1 to 3.
const char* ClassTendency(int32_t classId);

#endif
