#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "platform/raster/BitmapData.h"

namespace vexelon::testing {

// How alike two pictures of one size are, channel by channel.
struct Agreement {
  double mean = 0;    // mean channel difference, in levels
  double within = 1;  // the share of pixels no channel of which is more than 2 levels off
};

// withAlpha: compare the alpha channel too (transparent pictures).
inline Agreement agreement(const BitmapData& a, const BitmapData& b, bool withAlpha = false) {
  double sum = 0;
  int64_t close = 0;
  const int channels = withAlpha ? 4 : 3;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const uint32_t p = a.getPixel32(x, y), q = b.getPixel32(x, y);
      int worst = 0;
      for (int c = 0; c < channels; ++c) {
        const int shift = 8 * c;
        const int d =
            std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
        sum += d;
        worst = std::max(worst, d);
      }
      if (worst <= 2) ++close;
    }
  }
  const double n = static_cast<double>(a.width()) * a.height();
  return {sum / (channels * n), static_cast<double>(close) / n};
}

}  // namespace vexelon::testing
