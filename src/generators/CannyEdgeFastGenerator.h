#pragma once

#include <cstdint>
#include <vector>

#include "platform/raster/BitmapData.h"

namespace vexelon {

// A single-pass Canny edge detector: Sobel gradient, four-direction non-maximum suppression and
// hysteresis tracking with an explicit stack. It keeps its working vectors between calls only to
// avoid reallocating them; no call sees another's data.
class CannyEdgeFastGenerator {
 public:
  // Fills dst (resized to src's pixel count) with 0xFFFFFFFF on traced edges and the halved
  // gradient strength elsewhere in the processed range; 0 outside it.
  void apply(const BitmapData& src, std::vector<uint32_t>& dst);
  // The direction class 0–3 of a gradient.
  static int directionClass(int gx, int gy);

 private:
  std::vector<int32_t> _buf0;
  std::vector<int32_t> _trk;
};

}  // namespace vexelon
