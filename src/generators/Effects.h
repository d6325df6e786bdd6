#pragma once

#include "platform/raster/Filters.h"

namespace vexelon {

// The fixed raster filters the analyses share.
class Effects {
 public:
  // Luminance into red, green and blue alike; alpha kept. The weights sum to 1.000001, so white
  // stays white only because results are clamped.
  static const ColorMatrix GRAYSCALE;
  // 5 × 5 Gaussian-like smoothing; the divisor is the kernel's sum.
  static const ConvolutionKernel DESPECKLE;
  // 3 × 3 Laplacian.
  static const ConvolutionKernel EDGE3;
};

}  // namespace vexelon
