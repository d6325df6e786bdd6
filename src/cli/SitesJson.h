#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Result.h"

namespace vexelon::cli {

// The interchange format of `vexelon sites` and `vexelon triangulate`:
// {"width": W, "height": H, "sites": [[x, y], ...]}; W and H are a screen's, at most
// MAX_SCREEN_SIDE.
struct SitesDocument {
  int width = 0;
  int height = 0;
  std::vector<std::pair<int, int>> sites;

  bool operator==(const SitesDocument&) const = default;
};

// Far beyond the 6000 a generator leaves and what a hand adds by drawing, yet small enough that
// reading a file of that many sites takes about 150 MB.
inline constexpr size_t MAX_SITES_IN_FILE = 1'000'000;

// Checks types, ranges (every site inside the picture), duplicates and the number of sites
// (at most MAX_SITES_IN_FILE, counted before the document is built, so that a huge list is
// refused without the memory it would take); the error says what is wrong without the
// source's name, which the caller adds.
Result<SitesDocument> parseSitesJson(const std::string& text);

// The document as compact JSON, keys in the order above; parseSitesJson reads it back equal.
std::string serializeSitesJson(const SitesDocument& doc);

}  // namespace vexelon::cli
