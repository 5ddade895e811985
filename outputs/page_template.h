// Filling a page's template: each @MARK@ of the template replaced by its
// text, in one pass over the template alone, so that nothing a text holds
// (an input named "@DATA@.wav", a style sheet) is ever taken for a mark.
#ifndef HARKWAVE_OUTPUTS_PAGE_TEMPLATE_H
#define HARKWAVE_OUTPUTS_PAGE_TEMPLATE_H

#include <string>
#include <utility>
#include <vector>

using PageMarks = std::vector<std::pair<std::string, std::string>>;  // "@MARK@", its text

std::string FillTemplate(const std::string& page, const PageMarks& marks);

// JSON that can stand inside a <script> element: '<', '>' and '&' occur only
// inside its strings, where their escapes mean the same, so no "</script"
// can close the element early.
std::string ScriptSafe(const std::string& json);

#endif
