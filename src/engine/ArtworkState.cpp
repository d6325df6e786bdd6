/*
 * Compares artwork states exactly and adds up their memory.
 */
#include "engine/ArtworkState.h"

namespace vexelon {

// Only position and colour decide; anything else a Site holds is ignored.
bool operator==(const Site& a, const Site& b) {
  return a.x == b.x && a.y == b.y && a.color == b.color;
}

bool ArtworkState::operator==(const ArtworkState& o) const {
  if (width != o.width || height != o.height || sites != o.sites ||
      originalSites != o.originalSites ||
      mustSaveSitesBeforeChangingDensity != o.mustSaveSitesBeforeChangingDensity ||
      boundsType != o.boundsType || !(render == o.render)) {
    return false;
  }
  // The pixel layers come last, so a difference in the smaller fields spares comparing them.
  for (int l = 0; l < LAYER_COUNT; ++l) {
    if (layers[l] != o.layers[l]) return false;
  }
  return true;
}

size_t ArtworkState::bytes() const {
  size_t n = sizeof(*this) + (sites.size() + originalSites.size()) * sizeof(Site);
  for (const std::vector<uint32_t>& layer : layers) n += layer.size() * sizeof(uint32_t);
  return n;
}

}  // namespace vexelon
