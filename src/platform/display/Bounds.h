#pragma once

#include <algorithm>
#include <cmath>

#include "platform/raster/Geometry.h"

namespace vexelon {

// An axis-aligned rectangle of real coordinates. A rectangle without area is empty: it
// contains nothing and adds nothing to a union.
struct Bounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool empty() const { return !(width > 0 && height > 0); }
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool contains(Point p) const {
    return !empty() && p.x >= x && p.x < right() && p.y >= y && p.y < bottom();
  }

  Bounds united(const Bounds& o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    const double x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    return {x0, y0, std::max(right(), o.right()) - x0, std::max(bottom(), o.bottom()) - y0};
  }

  Bounds expanded(double margin) const {
    if (empty()) return *this;
    return {x - margin, y - margin, width + 2 * margin, height + 2 * margin};
  }

  // The smallest rectangle holding the four transformed corners.
  Bounds transformed(const Matrix& m) const {
    if (empty()) return {};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Point corner :
         {Point{x, y}, Point{right(), y}, Point{x, bottom()}, Point{right(), bottom()}}) {
      const Point p = m.transformPoint(corner);
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
      return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
};

}  // namespace vexelon
