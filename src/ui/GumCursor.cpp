/*
 * Draws two red rings around the shape's origin, the outer one thinner and three times as wide;
 * scaling the shape leaves their line widths unchanged.
 */
#include "ui/GumCursor.h"

namespace vexelon {

namespace {
constexpr uint32_t RED = 0xFF0000;
constexpr double INNER_LINE_WIDTH = 3;
constexpr double OUTER_LINE_WIDTH = 1;
constexpr double OUTER_RADIUS_FACTOR = 3;
}  // namespace

GumCursor::GumCursor(double size) {
  Graphics& g = graphics();
  g.lineStyle(INNER_LINE_WIDTH, RED, 1, false, LineScaleMode::None);
  g.drawCircle(0, 0, size);
  g.lineStyle(OUTER_LINE_WIDTH, RED, 1, false, LineScaleMode::None);
  g.drawCircle(0, 0, OUTER_RADIUS_FACTOR * size);
}

}  // namespace vexelon
