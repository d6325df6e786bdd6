#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/File.h"
#include "platform/base/Random.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageDecoder.h"
#include "renderers/RenderStyleCatalogue.h"

namespace vexelon::bench {

// 4224 × 3168 (13.4 MP), from the lomiri wallpapers package: on a 1024 × 768 screen its edges
// give the shape-detection generator the full 6000 sites, about 12 000 triangles.
inline const char* const PHOTO = "/usr/share/backgrounds/Dragonfly_by_Bolly.jpg";
inline constexpr uint32_t SITES = 6000;

[[noreturn]] inline void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(1);
}

struct Scene {
  Dizor dizor;
  BitmapData photo;
  double scaleToOriginal = 1;
};

// The photo eaten on a 1024 × 768 screen with the capped shape-detection sites, made once.
inline Scene& scene() {
  static Scene s;
  static const bool ready = [] {
    Result<std::vector<uint8_t>> bytes = readFile(PHOTO);
    if (!bytes) fail(bytes.error().message);
    Result<BitmapData> photo = decodeImage(*bytes);
    if (!photo) fail(photo.error().message);
    s.photo = std::move(photo).value();
    Result<double> scale = s.dizor.eat(s.photo, 1024, 768);
    if (!scale) fail(scale.error().message);
    s.scaleToOriginal = 1 / *scale;
    Random::seed(1);
    s.dizor.addBounds();
    s.dizor.generatorCannyEdges();
    s.dizor.capSites(SITES);
    s.dizor.triangulize();
    return true;
  }();
  (void)ready;
  return s;
}

inline RenderStyleOutcome applyStyle(Dizor& d, int index) {
  RenderStyleState state;
  state.renderStyle = index;
  int dirty = 0;
  return RenderStyleCatalogue::apply(state, d, dirty);
}

}  // namespace vexelon::bench
