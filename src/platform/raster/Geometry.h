#pragma once

#include <cmath>

namespace vexelon {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Point {
  double x = 0;
  double y = 0;
};

// A 2-D affine matrix; x' = a·x + c·y + tx, y' = b·x + d·y + ty. The operations append a
// transformation after the current one, as the runtime's matrices do.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  void identity() { *this = Matrix{}; }
  void scale(double sx, double sy) {
    a *= sx;
    c *= sx;
    tx *= sx;
    b *= sy;
    d *= sy;
    ty *= sy;
  }
  void translate(double dx, double dy) {
    tx += dx;
    ty += dy;
  }
  void rotate(double angle) {
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    const Matrix m = *this;
    a = m.a * cs - m.b * sn;
    b = m.a * sn + m.b * cs;
    c = m.c * cs - m.d * sn;
    d = m.c * sn + m.d * cs;
    tx = m.tx * cs - m.ty * sn;
    ty = m.tx * sn + m.ty * cs;
  }
  Point transformPoint(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // False when the matrix is singular; then it is left unchanged.
  bool invert() {
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return false;
    const Matrix m = *this;
    a = m.d / det;
    b = -m.b / det;
    c = -m.c / det;
    d = m.a / det;
    tx = (m.c * m.ty - m.d * m.tx) / det;
    ty = (m.b * m.tx - m.a * m.ty) / det;
    return true;
  }
};

// Channel multipliers and offsets: c' = c·multiplier + offset, clamped to 0–255.
struct ColorTransform {
  double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
  double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;
};

}  // namespace vexelon
