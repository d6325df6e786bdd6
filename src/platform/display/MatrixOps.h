#pragma once

#include <cmath>

#include "platform/raster/Geometry.h"

namespace vexelon {

// The matrix that applies `first`, then `then`.
inline Matrix concat(const Matrix& first, const Matrix& then) {
  Matrix m;
  m.a = then.a * first.a + then.c * first.b;
  m.b = then.b * first.a + then.d * first.b;
  m.c = then.a * first.c + then.c * first.d;
  m.d = then.b * first.c + then.d * first.d;
  m.tx = then.a * first.tx + then.c * first.ty + then.tx;
  m.ty = then.b * first.tx + then.d * first.ty + then.ty;
  return m;
}

inline Matrix translation(double dx, double dy) {
  Matrix m;
  m.tx = dx;
  m.ty = dy;
  return m;
}

// How many target units one unit of either axis becomes at most: the resolution a picture
// drawn through the matrix needs to stay sharp.
inline double maxScale(const Matrix& m) {
  return std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
}

inline bool isFiniteMatrix(const Matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.tx) && std::isfinite(m.ty);
}

}  // namespace vexelon
