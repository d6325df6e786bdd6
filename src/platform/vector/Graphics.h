#pragma once

#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

#include "platform/raster/Geometry.h"
#include "platform/vector/GraphicsCommand.h"

namespace vexelon {

enum class LineScaleMode { Normal, None };  // None: the width is in target pixels
enum class CapsStyle { Round, None };

// A two-stop linear gradient: τ = 0 at `start`, 1 at `end`, the end colours extending beyond.
// With `start` and `end` at the same point there is no axis and the end colour is everywhere.
struct GradientFill {
  uint32_t color0 = 0;
  double alpha0 = 1;
  uint32_t color1 = 0;
  double alpha1 = 1;
  Point start;
  Point end;
};

// The stroke applied to the segments drawn after it; joins are always rounded. A NaN thickness
// means no stroke; 0 is a hairline one target pixel wide.
struct LineStyle {
  double thickness = std::nan("");
  uint32_t color = 0;
  double alpha = 1;
  bool pixelHinting = false;
  LineScaleMode scaleMode = LineScaleMode::Normal;
  CapsStyle caps = CapsStyle::Round;
  bool gradient = false;  // colour from `gradientFill` instead of `color`
  GradientFill gradientFill;
};

namespace gfx {
struct BeginFill {
  uint32_t color;
  double alpha;
};
struct BeginGradientFill {
  GradientFill fill;
};
struct EndFill {};
struct SetLineStyle {
  LineStyle style;
};
struct MoveTo {
  double x, y;
};
struct LineTo {
  double x, y;
};
struct CurveTo {
  double cx, cy, x, y;
};
struct Circle {
  double x, y, r;
};
}  // namespace gfx

using GraphicsOp =
    std::variant<gfx::BeginFill, gfx::BeginGradientFill, gfx::EndFill, gfx::SetLineStyle,
                 gfx::MoveTo, gfx::LineTo, gfx::CurveTo, gfx::Circle>;

// A recorded vector drawing, in the runtime's terms: beginning a fill (or ending it) closes the
// current path back to its start and fills it with the fill that was current; every segment is
// stroked with the line style current when it was drawn, the closing segment of a fill with the
// style current at the close. Nothing is drawn until the recording is rasterised.
class Graphics {
 public:
  void clear();
  void beginFill(uint32_t rgb, double alpha);
  void beginGradientFill(const GradientFill& fill);
  void endFill();
  void lineStyle(double thickness, uint32_t rgb, double alpha, bool pixelHinting = false,
                 LineScaleMode scaleMode = LineScaleMode::Normal,
                 CapsStyle caps = CapsStyle::Round);
  // Strokes from now on take their colour from the gradient (width and the rest unchanged).
  void lineGradientStyle(const GradientFill& fill);
  void noLineStyle();
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double controlX, double controlY, double anchorX, double anchorY);
  void drawCircle(double x, double y, double radius);
  // Replays the triangulation's prepared commands: each solid fill followed by its triangle.
  void drawGraphicsData(const GraphicsData& data);

  const std::vector<GraphicsOp>& ops() const { return _ops; }
  const LineStyle& currentLineStyle() const { return _line; }
  bool empty() const { return _ops.empty(); }

 private:
  std::vector<GraphicsOp> _ops;
  LineStyle _line;
  bool _fillActive = false;
};

}  // namespace vexelon
