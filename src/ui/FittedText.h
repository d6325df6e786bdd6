#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vexelon {

class TextField;

// Where each UTF-8 character starts, and the end.
std::vector<size_t> characterStarts(const std::string& s);
// The text with only `keep` of its characters, the missing middle shown as an ellipsis.
std::string middleShortened(const std::string& s, const std::vector<size_t>& starts, size_t keep);
// Line breaks and tabs as spaces, for a field of one line.
std::string oneLine(std::string s);
// The text set in the field, shortened in the middle until it fits `room` pixels.
void setFitted(TextField& field, const std::string& text, double room);

}  // namespace vexelon
