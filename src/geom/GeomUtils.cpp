/*
 * Plane geometry and scalar helpers without state: line intersection, projection, angles, ranges
 * and side tests. The _B variants write into a Point the caller supplies, and their namesakes wrap
 * them to return a value.
 */
#include "geom/GeomUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vexelon {

namespace {

// Accepts the ends in either order and includes both.
bool within(double v, double e0, double e1) {
  return v >= std::min(e0, e1) && v <= std::max(e0, e1);
}

}  // namespace

// Writes each line as a·x + b·y + c = 0 and solves the pair by determinants. The diagonals (0,
// 0)–(4, 4) and (0, 4)–(4, 0) give denom −32 and the point (2, 2). The output must not be one of
// the four inputs, as they are read again after it is written.
bool GeomUtils::lineIntersectLine_B(const Point& A, const Point& B, const Point& E, const Point& F,
                                    bool ABasSeg, bool EFasSeg, Point& output) {
  const double a1 = B.y - A.y;
  const double b1 = A.x - B.x;
  const double a2 = F.y - E.y;
  const double b2 = E.x - F.x;
  const double denom = a1 * b2 - a2 * b1;
  // Parallel and coincident lines end here, with output untouched; a failed segment test below
  // leaves the point written.
  if (denom == 0) return false;
  const double c1 = B.x * A.y - A.x * B.y;
  const double c2 = F.x * E.y - E.x * F.y;
  output.x = (b1 * c2 - b2 * c1) / denom;
  output.y = (a2 * c1 - a1 * c2) / denom;
  // The general formula rounds; a vertical or horizontal line knows its coordinate exactly.
  if (A.x == B.x) {
    output.x = A.x;
  } else if (E.x == F.x) {
    output.x = E.x;
  }
  if (A.y == B.y) {
    output.y = A.y;
  } else if (E.y == F.y) {
    output.y = E.y;
  }
  // An upright or level segment has a range of zero width in one coordinate, so this test relies
  // on the exact values set above.
  if (ABasSeg && !(within(output.x, A.x, B.x) && within(output.y, A.y, B.y))) return false;
  if (EFasSeg && !(within(output.x, E.x, F.x) && within(output.y, E.y, F.y))) return false;
  return true;
}

std::optional<Point> GeomUtils::lineIntersectLine(const Point& A, const Point& B, const Point& E,
                                                  const Point& F, bool ABasSeg, bool EFasSeg) {
  Point p;
  if (!lineIntersectLine_B(A, B, E, F, ABasSeg, EFasSeg, p)) return std::nullopt;
  return p;
}

void GeomUtils::project_B(const Point& p, const Point& a, const Point& b, Point& output) {
  // The slope form has no vertical lines; their foot is exact without it.
  if (a.x == b.x) {
    output.x = a.x;
    output.y = p.y;
    return;
  }
  // Meets y = m·x + k with its perpendicular through p. For m = 1, k = 0 and p = (4, 0) the foot
  // is (2, 2). The output must not be p, whose x is still needed for the second line.
  const double m = (b.y - a.y) / (b.x - a.x);
  const double k = a.y - m * a.x;
  const double m2 = m * m;
  output.x = (m * p.y + p.x - m * k) / (m2 + 1);
  output.y = (m2 * p.y + m * p.x + k) / (m2 + 1);
}

Point GeomUtils::project(const Point& p, const Point& a, const Point& b) {
  Point out;
  project_B(p, a, b, out);
  return out;
}

// The nearest point of the segment, not of the endless line: for p = (7, 3) and the segment (0,
// 0)–(5, 0), t is 35 / 25 = 1.4, clamped to 1, which gives (5, 0).
Point GeomUtils::constrain(const Point& p, const Point& a, const Point& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double dd = dx * dx + dy * dy;
  // Coinciding ends have no direction to divide by.
  if (dd == 0) return a;
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / dd, 0.0, 1.0);
  return {a.x + t * dx, a.y + t * dy};
}

double GeomUtils::angle(const Point& p0, const Point& p1) {
  return std::atan2(p1.y - p0.y, p1.x - p0.x);
}

double GeomUtils::getAngle(double x0, double y0, double x1, double y1) {
  return std::atan2(y1 - y0, x1 - x0);
}

double GeomUtils::radiansToDegrees(double radians) {
  return radians * 180 / std::numbers::pi;
}

double GeomUtils::degreesToRadians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

double GeomUtils::slope(const Point& p0, const Point& p1) {
  return (p1.y - p0.y) / (p1.x - p0.x);
}

double GeomUtils::distance(const Point& p0, const Point& p1) {
  return std::sqrt(squareDistance(p0.x, p0.y, p1.x, p1.y));
}

double GeomUtils::squareDistance(double x0, double y0, double x1, double y1) {
  return (x0 - x1) * (x0 - x1) + (y0 - y1) * (y0 - y1);
}

// Here step is the number of parts per unit: 1.239 with 100 gives 1.23. In snap it is the size of
// a part: 17 with 5 gives 15. Both cut toward zero, so −17 snaps to −15.
double GeomUtils::toFixed(double value, double step) {
  return std::trunc(value * step) / step;
}

double GeomUtils::snap(double value, double step) {
  return std::trunc(value / step) * step;
}

double GeomUtils::clamp(double value, double min, double max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

// Sorts the ends first, so t counts from the smaller one: lerp(0.25, 10, 2) is 4, not 8.
double GeomUtils::lerp(double t, double a, double b) {
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  return lo + (hi - lo) * t;
}

// Needs two different ends, or it divides by zero. Values outside them give results outside 0–1.
double GeomUtils::normalize(double value, double a, double b) {
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  return (value - lo) / (hi - lo);
}

// Since both steps sort their ends, a reversed range does not flip the result: 2 from 0–10 into
// 100–0 gives 20.
double GeomUtils::map(double value, double min1, double max1, double min2, double max2) {
  return lerp(normalize(value, min1, max1), min2, max2);
}

// The sign tells p's side of the line from a to b. For a = (0, 0), b = (1, 0) and p = (0, 1) it is
// −1, which isRightt accepts; a point on the line gives 0 and passes both side tests.
double GeomUtils::determinant(const Point& p, const Point& a, const Point& b) {
  return (a.x - b.x) * (p.y - b.y) - (p.x - b.x) * (a.y - b.y);
}

bool GeomUtils::isLeft(const Point& p, const Point& a, const Point& b) {
  return determinant(p, a, b) >= 0;
}

bool GeomUtils::isRightt(const Point& p, const Point& a, const Point& b) {
  return determinant(p, a, b) <= 0;
}

Point GeomUtils::normalizeVector(const Point& p) const {
  const double len = std::sqrt(p.x * p.x + p.y * p.y);
  if (len == 0) return {0, 0};
  return {p.x / len, p.y / len};
}

// Both vectors are scaled to length 1, so this is the cosine of the angle between them, and
// crossProduct its signed sine; a zero vector makes either 0.
double GeomUtils::dotProduct(const Point& p0, const Point& p1) const {
  const Point a = normalizeVector(p0);
  const Point b = normalizeVector(p1);
  return a.x * b.x + a.y * b.y;
}

double GeomUtils::crossProduct(const Point& p0, const Point& p1) const {
  const Point a = normalizeVector(p0);
  const Point b = normalizeVector(p1);
  return a.x * b.y - a.y * b.x;
}

}  // namespace vexelon
