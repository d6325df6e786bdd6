/*
 * Records drawing calls as a list of operations and draws nothing itself. Drawing and style calls
 * append to _ops in call order. Beside the list, _line mirrors the style last recorded, so that
 * lineGradientStyle can change just its colour source, and _fillActive tells drawGraphicsData
 * whether a fill is open.
 */
#include "platform/vector/Graphics.h"

namespace vexelon {

void Graphics::clear() {
  _ops.clear();
  _line = LineStyle{};
  _fillActive = false;
}

void Graphics::beginFill(uint32_t rgb, double alpha) {
  _ops.emplace_back(gfx::BeginFill{rgb, alpha});
  _fillActive = true;
}

void Graphics::beginGradientFill(const GradientFill& fill) {
  _ops.emplace_back(gfx::BeginGradientFill{fill});
  _fillActive = true;
}

void Graphics::endFill() {
  _ops.emplace_back(gfx::EndFill{});
  _fillActive = false;
}

void Graphics::lineStyle(double thickness, uint32_t rgb, double alpha, bool pixelHinting,
                         LineScaleMode scaleMode, CapsStyle caps) {
  // Starting from a fresh style drops a gradient set earlier by lineGradientStyle.
  _line = LineStyle{};
  _line.thickness = thickness;
  _line.color = rgb;
  _line.alpha = alpha;
  _line.pixelHinting = pixelHinting;
  _line.scaleMode = scaleMode;
  _line.caps = caps;
  _ops.emplace_back(gfx::SetLineStyle{_line});
}

void Graphics::lineGradientStyle(const GradientFill& fill) {
  // Thickness is kept from before: after noLineStyle it is NaN, so a gradient alone brings no
  // stroke back.
  _line.gradient = true;
  _line.gradientFill = fill;
  _ops.emplace_back(gfx::SetLineStyle{_line});
}

void Graphics::noLineStyle() {
  _line = LineStyle{};
  _ops.emplace_back(gfx::SetLineStyle{_line});
}

void Graphics::moveTo(double x, double y) {
  _ops.emplace_back(gfx::MoveTo{x, y});
}

void Graphics::lineTo(double x, double y) {
  _ops.emplace_back(gfx::LineTo{x, y});
}

void Graphics::curveTo(double controlX, double controlY, double anchorX, double anchorY) {
  _ops.emplace_back(gfx::CurveTo{controlX, controlY, anchorX, anchorY});
}

void Graphics::drawCircle(double x, double y, double radius) {
  _ops.emplace_back(gfx::Circle{x, y, radius});
}

void Graphics::drawGraphicsData(const GraphicsData& data) {
  // A fill and its triangle are two commands and record four operations under the fill: one
  // beginFill, one moveTo and two lineTo. Ten such pairs thus reserve 40 places.
  _ops.reserve(_ops.size() + data.size() * 2);
  for (const GraphicsCommand& command : data) {
    if (const auto* fill = std::get_if<const GraphicsSolidFill*>(&command)) {
      // A null fill records nothing, so the fill already open, if there is one, carries on.
      if (*fill != nullptr) beginFill((*fill)->color, (*fill)->alpha);
      continue;
    }
    const GraphicsTrianglePath* path = std::get<const GraphicsTrianglePath*>(command);
    if (path == nullptr) continue;
    const auto& d = path->data;
    moveTo(d[0], d[1]);
    lineTo(d[2], d[3]);
    lineTo(d[4], d[5]);
    // Under a fill the next fill closes the triangle (and strokes that edge); without one the
    // third edge has to be drawn here, as the runtime strokes all three.
    if (!_fillActive) lineTo(d[0], d[1]);
  }
}

}  // namespace vexelon
