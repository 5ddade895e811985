/*
 * Holds one colour table per scheme and serves it in two ways: ClassColour picks a single entry,
 * and ClassColourStyle writes both tables as CSS properties, the dark rule last so that it
 * overrides the light one.
 */
#include "outputs/class_colours.h"

namespace {

struct SchemeColours {
    const char* classes[3];
    const char* other;
};

constexpr SchemeColours kLight = {{"#0072b2", "#e69f00", "#cc79a7"}, "#8a8a8a"};
constexpr SchemeColours kDark = {{"#56b4e9", "#e69f00", "#cc79a7"}, "#8a8a8a"};

std::string Properties(const SchemeColours& colours) {
    std::string text;
    for (int c = 0; c < 3; ++c) text += "--class" + std::to_string(c + 1) + ": " + colours.classes[c] + "; ";
    return text + "--classx: " + colours.other + ";";
}

}  // namespace

const char* ClassColour(int32_t classId, ColourScheme scheme) {
    const SchemeColours& colours = scheme == ColourScheme::kDark ? kDark : kLight;
    // Ids start at 1, so class 3 reads entry 2; 0, negatives and 4 get the grey.
    return classId >= 1 && classId <= 3 ? colours.classes[classId - 1] : colours.other;
}

std::string ClassColourStyle() {
    return ":root { " + Properties(kLight) + " }\n@media (prefers-color-scheme: dark) { :root { " + Properties(kDark) +
           " } }\n";
}
