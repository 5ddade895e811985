// Which reference label each class stands for. Several classes may stand for
// one label; a class not named stands for `other`, and so do reference labels
// that no class stands for.
#ifndef HARKWAVE_SCORING_CLASS_MAPPING_H
#define HARKWAVE_SCORING_CLASS_MAPPING_H

#include <array>
#include <string>

#include "scoring/contingency.h"

struct ClassMapping {
    std::array<std::string, kClassCount> labels;  // of class 1, 2, 3
};

// "1=speech,2=silence,3=noise"; classes left out stand for `other`.
//
//   returns  true   `mapping` set
//            false  `error` says why: a class other than 1, 2, 3, one named
//                   twice, an empty label; `mapping` unchanged
bool ParseClassMapping(const std::string& text, ClassMapping& mapping, std::string& error);

// The mapping with the highest accuracy on `table`: each class to the
// reference label it covers most (ties to the label first in the table's
// order; a class with no units to `other`). Several classes may share a label,
// so each class is chosen on its own and the sum of what they cover is the
// largest there is.
ClassMapping BestMapping(const Contingency& table);

// "1=speech,2=silence,3=other".
std::string MappingText(const ClassMapping& mapping);

#endif
