#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexelon::cli {

// The name a mistyped word was most likely meant to be: the closest by edit distance, when it is
// close enough that the typo is plain (at most two edits, and fewer than half the word).
std::optional<std::string> nearestName(const std::string& typed,
                                       const std::vector<std::string>& names);

}  // namespace vexelon::cli
