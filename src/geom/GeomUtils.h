#pragma once

#include <optional>

#include "platform/raster/Geometry.h"

namespace vexelon {

// Plane geometry on points of doubles. Nothing here allocates; the _B forms write into a point
// the caller owns so that per-triangle loops can reuse it.
class GeomUtils {
 public:
  // Where line AB meets line EF. False for parallel lines, and when a flag asks for that line to
  // be taken as a closed segment and the meeting point lies outside its box (`output` may then
  // hold the meeting point of the lines). Axis-parallel lines give their coordinate exactly.
  static bool lineIntersectLine_B(const Point& A, const Point& B, const Point& E, const Point& F,
                                  bool ABasSeg, bool EFasSeg, Point& output);
  static std::optional<Point> lineIntersectLine(const Point& A, const Point& B, const Point& E,
                                                const Point& F, bool ABasSeg, bool EFasSeg);
  // Foot of the perpendicular from p on line ab; a vertical line gets its exact foot
  // (a.x, p.y), and so does a = b.
  static void project_B(const Point& p, const Point& a, const Point& b, Point& output);
  static Point project(const Point& p, const Point& a, const Point& b);
  // The point of segment ab nearest to p; `a` when a = b.
  static Point constrain(const Point& p, const Point& a, const Point& b);

  static double angle(const Point& p0, const Point& p1);
  static double getAngle(double x0, double y0, double x1, double y1);
  static double radiansToDegrees(double radians);
  static double degreesToRadians(double degrees);
  static double slope(const Point& p0, const Point& p1);
  static double distance(const Point& p0, const Point& p1);
  static double squareDistance(double x0, double y0, double x1, double y1);

  // Truncate toward zero to a multiple of 1/step, or of step.
  static double toFixed(double value, double step = 10);
  static double snap(double value, double step);
  static double clamp(double value, double min, double max);
  // lerp, normalize and map run from the smaller of a and b to the larger, whatever the order.
  static double lerp(double t, double a, double b);
  static double normalize(double value, double a, double b);
  static double map(double value, double min1, double max1, double min2, double max2);

  // Twice the signed area of triangle (p, a, b); isLeft and isRightt include the line itself.
  static double determinant(const Point& p, const Point& a, const Point& b);
  static bool isLeft(const Point& p, const Point& a, const Point& b);
  static bool isRightt(const Point& p, const Point& a, const Point& b);

  // The unit vector of p; the zero vector has no direction and stays zero.
  Point normalizeVector(const Point& p) const;
  // Of the two directions, whatever the vectors' lengths.
  double dotProduct(const Point& p0, const Point& p1) const;
  double crossProduct(const Point& p0, const Point& p1) const;
};

}  // namespace vexelon
