/*
 * Draws a see-through rectangle over the stage and two opaque triangles that meet at its centre,
 * all in the shape's own graphics. One flag guards both calls, so repeated shows or hides leave
 * the drawing as it is.
 */
#include "ui/ActivityIndicator.h"

#include "platform/display/Stage.h"

namespace vexelon {
namespace {

// A dim veil: the picture beneath stays readable.
constexpr double BACKGROUND_ALPHA = 0.25;
// Half the hourglass's width and height.
constexpr int ICON_HALF = 40;

}  // namespace

void ActivityIndicator::show(uint32_t backgroundColor, uint32_t iconColor) {
  if (_visible) return;
  _visible = true;
  const Stage* s = stage();
  const int w = s != nullptr ? s->fullScreenWidth() : 0;
  const int h = s != nullptr ? s->fullScreenHeight() : 0;
  const int cx = w >> 1;
  const int cy = h >> 1;
  Graphics& g = graphics();
  g.clear();
  g.beginFill(backgroundColor, BACKGROUND_ALPHA);
  g.moveTo(0, 0);
  g.lineTo(w, 0);
  g.lineTo(w, h);
  g.lineTo(0, h);
  g.endFill();
  // The upper half points down: on a 1280 × 800 stage it runs from (600, 360) and (680, 360) to
  // (640, 400).
  g.beginFill(iconColor, 1);
  g.moveTo(cx - ICON_HALF, cy - ICON_HALF);
  g.lineTo(cx + ICON_HALF, cy - ICON_HALF);
  g.lineTo(cx, cy);
  g.endFill();
  g.beginFill(iconColor, 1);
  g.moveTo(cx - ICON_HALF, cy + ICON_HALF);
  g.lineTo(cx + ICON_HALF, cy + ICON_HALF);
  g.lineTo(cx, cy);
  g.endFill();
}

void ActivityIndicator::hide() {
  if (!_visible) return;
  _visible = false;
  graphics().clear();
}

}  // namespace vexelon
