/*
 * Scales pointer positions to drawable pixels, each axis by its own factor.
 */
#include "platform/sdl/PointerMapping.h"

namespace vexelon {
namespace {

// A window 800 wide with 1600 drawable pixels gives 2, so x = 100 becomes 200.
double ratio(int drawable, int window) {
  return window > 0 && drawable > 0 ? static_cast<double>(drawable) / window : 1.0;
}

}  // namespace

Point PointerMapping::fromWindow(double x, double y) const {
  return {x * ratio(drawableWidth, windowWidth), y * ratio(drawableHeight, windowHeight)};
}

Point PointerMapping::fromFraction(double fx, double fy) const {
  return {fx * drawableWidth, fy * drawableHeight};
}

}  // namespace vexelon
