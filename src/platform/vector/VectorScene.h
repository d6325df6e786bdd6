#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/raster/Geometry.h"
#include "platform/vector/Graphics.h"

namespace vexelon {

// A recording resolved into what gets painted and in which order: each fill with its contours
// and the strokes drawn while it was open (painted over it when it closes), and the strokes
// drawn with no fill, in recording order. Coordinates stay in drawing units. Ops whose
// coordinates are not finite are skipped. The vectors keep their capacity between builds.
struct VectorScene {
  struct Segment {
    bool curve = false;
    double cx = 0, cy = 0;  // control point of a quadratic curve
    double x = 0, y = 0;
  };
  // Connected segments from `start`; a whole circle around `start` when radius > 0.
  struct Contour {
    Point start;
    uint32_t first = 0;
    uint32_t count = 0;
    double radius = 0;
  };
  // How a stroke ends: open, with one more line to `closeTo`, or joined back to its start.
  enum class Closing : uint8_t { Open, Line, Join };
  struct Stroke {
    uint32_t style = 0;  // index into styles
    Contour path;        // segments in strokeSegments
    Closing closing = Closing::Open;
    Point closeTo;
  };
  struct Fill {
    bool gradient = false;
    uint32_t color = 0;  // 0xRRGGBB
    double alpha = 1;    // 0 to 1
    GradientFill gradientFill;
    uint32_t firstContour = 0, contourCount = 0;
    uint32_t firstStroke = 0, strokeCount = 0;
    // A solid fill of alpha 1 covers whatever lies under it.
    bool opaque() const { return !gradient && alpha >= 1; }
    // An opaque fill of one triangle (two or three lines closed back to the start): the
    // drawing's common case, which can share a path with others.
    bool triangle = false;
    std::array<Point, 3> corners;
  };
  struct Item {
    bool fill = false;
    uint32_t index = 0;  // into fills or strokes
  };

  std::vector<Segment> fillSegments;
  std::vector<Segment> strokeSegments;
  std::vector<Contour> contours;
  std::vector<Fill> fills;
  std::vector<Stroke> strokes;
  std::vector<LineStyle> styles;  // only styles that stroke; thickness clamped to 0–255
  std::vector<Item> order;
  // Bounds of every painted point in drawing units; minX > maxX when nothing is painted.
  double minX = 0, minY = 0, maxX = -1, maxY = -1;
  uint32_t opaqueFills = 0;

  void build(std::span<const GraphicsOp> ops);
  bool empty() const { return order.empty(); }

  // The contour's last point.
  Point endOf(const Contour& c, const std::vector<Segment>& segments) const {
    if (c.count == 0) return c.start;
    const Segment& s = segments[c.first + c.count - 1];
    return {s.x, s.y};
  }
};

}  // namespace vexelon
