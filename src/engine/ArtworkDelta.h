#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/ArtworkState.h"

namespace vexelon {

class Dizor;

// What one edit changed between two artwork states of the same photo, small enough to keep
// many: the changed stretches of each pixel layer (as the XOR of old and new, which turns either
// state into the other), the one changed stretch of each site list, and the settings before and
// after.
class ArtworkDelta {
 public:
  // A changed stretch of one pixel layer; its XOR values start at `data` in xors().
  struct Run {
    uint32_t layer = 0;
    size_t at = 0;
    size_t length = 0;
    size_t data = 0;
  };
  // A site list's change: from index `at`, `before` became `after`; the rest is shared.
  struct ListChange {
    size_t at = 0;
    std::vector<Site> before;
    std::vector<Site> after;
  };

  // Both states must be of the same picture size.
  static ArtworkDelta between(const ArtworkState& before, const ArtworkState& after);
  // The same against the engine as it is, without taking its state first; the engine's picture
  // must be the state's size.
  static ArtworkDelta between(const ArtworkState& before, const Dizor& now);

  // Turns the state before into the one after (forward), or back.
  void apply(ArtworkState& state, bool forward) const;

  bool empty() const;
  // What the delta holds in memory.
  size_t bytes() const;
  const std::vector<Run>& runs() const { return _runs; }
  const std::vector<uint32_t>& xors() const { return _xors; }

 private:
  static ListChange listChange(const std::vector<Site>& before, const std::vector<Site>& after);
  static void applyList(std::vector<Site>& list, const ListChange& change, bool forward);
  void addRuns(uint32_t layer, std::span<const uint32_t> before, std::span<const uint32_t> after);

  std::vector<Run> _runs;
  std::vector<uint32_t> _xors;
  ListChange _sites;
  ListChange _originalSites;
  struct Scalars {
    int mustSave = 1;
    int boundsType = 1;
    RenderSettings render;
    bool operator==(const Scalars&) const = default;
  };
  Scalars _before;
  Scalars _after;
};

}  // namespace vexelon
