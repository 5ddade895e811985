// The colour of each class in every picture of a report (the page and the
// SVG plot): blue, orange and reddish purple, told apart with every common
// colour vision deficiency, with lighter tones for a dark background. Any
// other class (possible in a result file) is grey.
#ifndef HARKWAVE_OUTPUTS_CLASS_COLOURS_H
#define HARKWAVE_OUTPUTS_CLASS_COLOURS_H

#include <cstdint>
#include <string>

enum class ColourScheme { kLight, kDark };

// "#rrggbb".
const char* ClassColour(int32_t classId, ColourScheme scheme = ColourScheme::kLight);

// The page's colour properties (--class1, --class2, --class3, --classx) for
// both schemes, as a style sheet.
std::string ClassColourStyle();

#endif
