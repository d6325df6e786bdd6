#include "generators/IsolineGenerator.h"

#include <algorithm>
#include <cmath>

#include "generators/Effects.h"

namespace vexelon {

std::array<double, 256> IsolineGenerator::_palette{};
// Never updated, so the palette is rebuilt for the level count of every call.
int IsolineGenerator::_poster0 = 0;

namespace {

// A palette entry as a pixel value. Entries lie in 0–255 for every count but 1, whose step
// divides 0 by 0; that NaN counts as 0 rather than reaching an undefined conversion.
uint32_t wholeLevel(double v) {
  if (!(v > 0)) return 0;
  return static_cast<uint32_t>(std::min(v, 255.0));
}

}  // namespace

std::vector<uint32_t> IsolineGenerator::apply(const BitmapData& src, int poster,
                                              Generator& scratch) {
  BitmapData& posterized = scratch.ofscr0;
  BitmapData& isolines = scratch.ofscr1;
  // Both are overwritten whole below, so there is nothing to fill.
  if (!posterized.recycle(src.width(), src.height(), src.transparent()) ||
      !isolines.recycle(src.width(), src.height(), src.transparent())) {
    return {};
  }

  const double step = 256.0 / poster;
  const double value = 255.0 / (poster - 1.0);
  std::array<uint32_t, 256> red{};
  for (int i = 0; i < 256; ++i) {
    const double level = std::trunc(i / step);
    _palette[static_cast<size_t>(i)] = level * value;
    red[static_cast<size_t>(i)] = wholeLevel(_palette[static_cast<size_t>(i)]);
  }

  // The palette value lands in the low byte and carries on into green and red; the red channel
  // itself is dropped. Empty tables keep green, blue and alpha where they are.
  posterized.paletteMap(src, red, {}, {}, {});
  isolines.applyConvolution(posterized, Effects::EDGE3);
  return isolines.getVector();
}

}  // namespace vexelon
