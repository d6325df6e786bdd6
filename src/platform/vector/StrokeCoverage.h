#pragma once

#include <span>

#include "platform/raster/Geometry.h"
#include "platform/vector/CoverageSink.h"
#include "platform/vector/Graphics.h"
#include "platform/vector/Rasterizer.h"

namespace vexelon {

// The pen a stroke is drawn with, in target pixels.
struct StrokePen {
  double width = 1;  // > 0; a hairline is 1
  CapsStyle caps = CapsStyle::Round;
  RenderQuality quality = RenderQuality::High;
};

// The coverage of a stroked polyline: the union of its segments' pens with round joins, so
// pixels where segments overlap are covered once. Keeps its buffers between strokes.
class StrokeCoverage {
 public:
  // points: the polyline in target pixels (curves already flattened); closed joins the last
  // point back to the first. Only pixels inside `clip` reach the sink.
  void cover(std::span<const Point> points, bool closed, const StrokePen& pen, const Rect& clip,
             CoverageSink& sink);
};

}  // namespace vexelon
