#include "platform/vector/PathFlattening.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vexelon::flatten {
namespace {

// Beyond this a circle would be far larger than any picture; its outline stays this fine.
constexpr int MAX_CIRCLE_POINTS = 16384;

double clampCoord(double v) {
  return v > MAX_COORD ? MAX_COORD : (v < -MAX_COORD ? -MAX_COORD : v);  // NaN stays
}

// The largest stretch of the matrix: its larger singular value.
double largestStretch(const Matrix& m) {
  const double s = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
  const double det = m.a * m.d - m.b * m.c;
  return std::sqrt(std::max(0.0, (s + std::sqrt(std::max(0.0, s * s - 4 * det * det))) / 2));
}

}  // namespace

Point device(const Matrix& m, Point p) {
  const Point q = m.transformPoint(p);
  return {clampCoord(q.x), clampCoord(q.y)};
}

void quadratic(Point from, Point control, Point to, std::vector<Point>& out) {
  // A chord of parameter step h strays at most |from − 2·control + to|·h²/4 from the curve.
  const double ddx = from.x - 2 * control.x + to.x;
  const double ddy = from.y - 2 * control.y + to.y;
  const double bend = std::sqrt(ddx * ddx + ddy * ddy);
  const double steps = std::ceil(std::sqrt(bend / (4 * TOLERANCE)));
  const int n = steps > 1 ? static_cast<int>(std::min(steps, 1024.0)) : 1;
  for (int i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double u = 1 - t;
    out.push_back({u * u * from.x + 2 * t * u * control.x + t * t * to.x,
                   u * u * from.y + 2 * t * u * control.y + t * t * to.y});
  }
  out.push_back(to);
}

void circle(const Matrix& m, Point centre, double radius, std::vector<Point>& out) {
  const double r = radius * largestStretch(m);
  // The sagitta r·(1 − cos(π / n)) of each chord within the tolerance.
  int n = 8;
  if (r > TOLERANCE) {
    const double steps = std::ceil(std::numbers::pi / std::acos(1 - TOLERANCE / r));
    n = static_cast<int>(std::clamp(steps, 8.0, static_cast<double>(MAX_CIRCLE_POINTS)));
  }
  // A multiple of four keeps the polygon as symmetric as the circle about both axes, its
  // extreme points on them.
  n = (n + 3) / 4 * 4;
  const double step = 2 * std::numbers::pi / n;
  // Chords lie inside the arc by 2/3 of their sagitta on average: drawn from a circle that much
  // larger, the polygon keeps the disc's area and its rim's coverage.
  radius *= 1 + (1 - std::cos(step / 2)) * 2 / 3;
  const double cs = std::cos(step);
  const double sn = std::sin(step);
  double x = 1;
  double y = 0;
  for (int i = 0; i < n; ++i) {
    out.push_back(device(m, {centre.x + radius * x, centre.y + radius * y}));
    const double nx = x * cs - y * sn;
    y = x * sn + y * cs;
    x = nx;
  }
}

}  // namespace vexelon::flatten
