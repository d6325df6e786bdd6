#pragma once

#include <vector>

#include "platform/raster/Geometry.h"

namespace vexelon {

// Curves and circles as polylines in target pixels, each chord within `tolerance` pixels of the
// curve. Points are clamped to a range that keeps every later computation finite.
namespace flatten {

// Fills: well inside 1/16 px, as along a disc's rim the chords' error is seen as coverage.
// Strokes: a pen's width hides more, and every point costs the stroke coverage.
constexpr double FILL_TOLERANCE = 1.0 / 64;
constexpr double STROKE_TOLERANCE = 1.0 / 16;
constexpr double MAX_COORD = 1e8;

Point device(const Matrix& m, Point p);

// Appends the points after `from` of the quadratic curve from–control–to (target pixels).
void quadratic(Point from, Point control, Point to, double tolerance, std::vector<Point>& out);

// Appends the circle around `centre` (drawing units) as drawn through the transform: a closed
// polygon, its first point not repeated at the end.
void circle(const Matrix& m, Point centre, double radius, double tolerance,
            std::vector<Point>& out);

}  // namespace flatten
}  // namespace vexelon
