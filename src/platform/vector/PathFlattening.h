#pragma once

#include <vector>

#include "platform/raster/Geometry.h"

// Curves and circles as polylines in target pixels, each chord within `tolerance` pixels of the
// curve. Points are clamped to a range that keeps every later computation finite.
namespace vexelon::flatten {

// Well inside 1/16 px: along a disc's rim the chords' error is seen as coverage.
constexpr double TOLERANCE = 1.0 / 64;
constexpr double MAX_COORD = 1e8;

Point device(const Matrix& m, Point p);

// Appends the points after `from` of the quadratic curve from–control–to (target pixels).
void quadratic(Point from, Point control, Point to, std::vector<Point>& out);

// Appends the circle around `centre` (drawing units) as drawn through the transform: a closed
// polygon, its first point not repeated at the end.
void circle(const Matrix& m, Point centre, double radius, std::vector<Point>& out);

}  // namespace vexelon::flatten
