#pragma once

#include "platform/raster/Geometry.h"

namespace vexelon {

// From the platform's pointer positions to stage pixels. Mouse positions come in window units,
// which on a HiDPI screen are fewer than the drawable's pixels; finger positions come as
// fractions of the window. The stage is the whole drawable.
struct PointerMapping {
  int windowWidth = 1;
  int windowHeight = 1;
  int drawableWidth = 1;
  int drawableHeight = 1;

  // An unknown (zero) window size counts as one pixel per unit.
  Point fromWindow(double x, double y) const;
  Point fromFraction(double fx, double fy) const;
};

}  // namespace vexelon
