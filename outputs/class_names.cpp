/*
 * Turns a comma-separated option into three class names and answers lookups by class id. Parse
 * checks each piece as it splits the list and replaces the caller's object only when all of it
 * holds, so a failure leaves earlier names in force. Name and Label fall back to the number for
 * other ids.
 */
#include "outputs/class_names.h"

ClassNames::ClassNames() : names{{"1", "2", "3"}} {}

bool ClassNames::Parse(const std::string& list, ClassNames& result, std::string& error) {
    ClassNames parsed;
    size_t count = 0;
    std::string::size_type begin = 0;
    while (true) {
        const std::string::size_type comma = list.find(',', begin);
        const std::string name = list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        // Tested before the piece itself, so "a,b,c," is reported as too many names rather than as
        // an empty one.
        if (count == 3) {
            error = "--class-names takes three names (classes 1, 2 and 3), not more";
            return false;
        }
        // An empty list also ends here, as one empty piece for class 1. Spaces are not trimmed, so
        // "a, b,c" keeps the one before b.
        if (name.empty()) {
            error = "--class-names: the name of class " + std::to_string(count + 1) + " is empty";
            return false;
        }
        // Read as unsigned, so the bytes of UTF-8 letters, 0x80 and up, are not negative and pass
        // the test.
        for (unsigned char c : name) {
            if (c < 0x20 || c == 0x7F) {
                error = "--class-names: the name of class " + std::to_string(count + 1) + " holds a control character";
                return false;
            }
        }
        for (size_t k = 0; k < count; ++k) {
            if (parsed.names[k] == name) {
                error = "--class-names: '" + name + "' names two classes";
                return false;
            }
        }
        parsed.names[count++] = name;
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    if (count != 3) {
        error = "--class-names takes three names (classes 1, 2 and 3), separated by commas";
        return false;
    }
    parsed.named = true;
    result = parsed;
    return true;
}

std::string ClassNames::Name(int32_t classId) const {
    if (classId >= 1 && classId <= 3) return names[static_cast<size_t>(classId - 1)];
    return std::to_string(classId);
}

std::string ClassNames::Label(int32_t classId) const {
    return named && classId >= 1 && classId <= 3 ? Name(classId) : "class " + std::to_string(classId);
}

const char* ClassTendency(int32_t classId) {
    switch (classId) {
        case 1: return "mostly speech, also over music";
        case 2: return "quiet or steady tonal sound: silence, hum, sustained chords";
        case 3: return "broadband sound: noise, a faint noise floor, music with drums";
        default: return "";
    }
}
