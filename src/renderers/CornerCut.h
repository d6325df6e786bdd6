#pragma once

#include "platform/raster/Geometry.h"

namespace vexelon {

// The corner cut shared by rounded and flint-stone triangles (and their vector export): each
// corner V is replaced by an entry point on the side towards its previous vertex and an exit
// point on the side towards its next one, both at the cut distance from V. Corners are visited
// B, C, A.
struct CornerCut {
  // Fraction of the mean side length cut off at each corner.
  static constexpr double FACTOR = 0.25;
  // Never cut closer than a pixel, even on sides shorter than two, where the cut points then
  // pass the middle of the side.
  static constexpr double MIN_CUT = 1;

  Point inB, outB, inC, outC, inA, outA;

  static CornerCut of(const Point& a, const Point& b, const Point& c, double f = FACTOR);
};

}  // namespace vexelon
