#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Result.h"

namespace vexelon::cli {

// The interchange format of `vexelon sites` and `vexelon triangulate`:
// {"width": W, "height": H, "sites": [[x, y], ...]}.
struct SitesDocument {
  int width = 0;
  int height = 0;
  std::vector<std::pair<int, int>> sites;
};

// Checks types, ranges (every site inside the picture) and duplicates; the error says what is
// wrong without the source's name, which the caller adds.
Result<SitesDocument> parseSitesJson(const std::string& text);

}  // namespace vexelon::cli
