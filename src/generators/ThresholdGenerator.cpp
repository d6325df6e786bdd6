#include "generators/ThresholdGenerator.h"

#include "generators/Effects.h"

namespace vexelon {

namespace {
constexpr uint32_t WHITE = 0xFFFFFFFF;
// Grayscale levels are equal in every channel; the blue one is compared.
constexpr uint32_t LEVEL_MASK = 0xFF;
}  // namespace

std::vector<uint32_t> ThresholdGenerator::apply(const BitmapData& src, uint32_t threshold,
                                                Generator& scratch) {
  BitmapData& bright = scratch.ofscr0;
  BitmapData& contour = scratch.ofscr1;
  // Only an empty source (or no memory for its copies) fails here; it has no pixels to map.
  if (!bright.recycleAndFill(src.width(), src.height(), src.transparent(), 0) ||
      !contour.recycleAndFill(src.width(), src.height(), src.transparent(), 0)) {
    return {};
  }
  bright.threshold(src, ThresholdOperation::Greater, threshold, WHITE, LEVEL_MASK, false);
  // On black and white the Laplacian is 255 exactly at black pixels with a white 4-neighbour
  // and clamps to 0 everywhere else.
  contour.applyConvolution(bright, Effects::EDGE3);
  return contour.getVector();
}

}  // namespace vexelon
