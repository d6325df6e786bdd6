#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/display/DisplayRenderer.h"
#include "platform/raster/BitmapData.h"

namespace vexelon::testing {

// The runs of pixels that `painted` accepts along row y of `root` drawn on black through
// `matrix`: (first x, length) pairs, left to right.
inline std::vector<std::pair<int, int>> paintedRuns(DisplayObject& root, const Matrix& matrix,
                                                    int size, int y,
                                                    const std::function<bool(uint32_t)>& painted) {
  BitmapData target = BitmapData::create(size, size, false, 0xFF000000).value();
  if (!DisplayRenderer::render(root, target, matrix).ok()) return {};
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < size; ++x) {
    if (!painted(target.getPixel(x, y))) continue;
    if (!runs.empty() && runs.back().first + runs.back().second == x) {
      ++runs.back().second;
    } else {
      runs.emplace_back(x, 1);
    }
  }
  return runs;
}

inline Matrix placedAt(double x, double y, double scale) {
  Matrix m;
  m.scale(scale, scale);
  m.translate(x, y);
  return m;
}

}  // namespace vexelon::testing
