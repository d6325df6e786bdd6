#include "renderers/CornerCut.h"

#include <algorithm>
#include <cmath>

#include "renderers/Renderer.h"

namespace vexelon {

namespace {

// V moved by r towards `to`. Coincident vertices have no direction: the point stays on V so
// that a degenerate triangle draws a degenerate path rather than not-a-number.
Point toward(const Point& v, const Point& to, double len, double r) {
  if (len == 0) return v;
  // Multiplied before dividing, so that whole-number cuts come out whole.
  return {v.x + (to.x - v.x) * r / len, v.y + (to.y - v.y) * r / len};
}

void cutCorner(const Point& prev, const Point& v, const Point& next, double r0, Point& in,
               Point& out) {
  const double lu = std::sqrt((prev.x - v.x) * (prev.x - v.x) + (prev.y - v.y) * (prev.y - v.y));
  const double lw = std::sqrt((next.x - v.x) * (next.x - v.x) + (next.y - v.y) * (next.y - v.y));
  const double r = std::max(CornerCut::MIN_CUT, std::min({r0, lu / 2, lw / 2}));
  in = toward(v, prev, lu, r);
  out = toward(v, next, lw, r);
}

}  // namespace

CornerCut CornerCut::of(const Point& a, const Point& b, const Point& c, double f) {
  const double r0 = f * Renderer::getAverageDistance(a, b, c);
  CornerCut cut;
  cutCorner(a, b, c, r0, cut.inB, cut.outB);
  cutCorner(b, c, a, r0, cut.inC, cut.outC);
  cutCorner(c, a, b, r0, cut.inA, cut.outA);
  return cut;
}

}  // namespace vexelon
