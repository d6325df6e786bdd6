#pragma once

#include <cstdint>
#include <vector>

#include "triangulation/Triangle.h"

namespace vexelon::testing {

// FNV-1a over every triangle's corners and colours, in emission order, continuing from `h`.
inline uint64_t triangleDigest(const std::vector<Triangle*>& tris,
                               uint64_t h = 14695981039346656037ULL) {
  const auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ULL;
    }
  };
  for (const Triangle* t : tris) {
    for (const Site* s : {t->sa, t->sb, t->sc}) {
      mix(static_cast<uint32_t>(s->x));
      mix(static_cast<uint32_t>(s->y));
    }
    for (const uint32_t c : {t->colorMid, t->colorAB, t->colorBC, t->colorCA}) mix(c);
  }
  return h;
}

}  // namespace vexelon::testing
