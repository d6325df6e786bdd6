/*
 * Finds the known name closest to a typed word by edit distance and returns it only when it is
 * close enough to be a likely slip.
 */
#include "cli/NearestName.h"

#include <algorithm>
#include <numeric>

namespace vexelon::cli {

namespace {

// Levenshtein distance, one row at a time.
size_t editDistance(const std::string& a, const std::string& b) {
  // row[j] is the distance from the part of a read so far to the first j characters of b; at the
  // start that is j insertions.
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::optional<std::string> nearestName(const std::string& typed,
                                       const std::vector<std::string>& names) {
  std::optional<std::string> best;
  size_t bestDistance = 0;
  for (const std::string& name : names) {
    const size_t d = editDistance(typed, name);
    // On a tie the earlier name stays.
    if (!best || d < bestDistance) {
      best = name;
      bestDistance = d;
    }
  }
  // Allows one or two edits, fewer than half the typed length: "rendr" passes with 2 * 1 < 5,
  // while a two-letter word never does.
  if (!best || bestDistance == 0 || bestDistance > 2 || 2 * bestDistance >= typed.size()) {
    return std::nullopt;
  }
  return best;
}

}  // namespace vexelon::cli
