/*
 * Strokes the diamond as one unfilled path from the top corner through right, bottom and left,
 * back to its start.
 */
#include "ui/PenCursor.h"

namespace vexelon {

namespace {
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr double LINE_WIDTH = 1;
}  // namespace

PenCursor::PenCursor(double size) {
  Graphics& g = graphics();
  g.lineStyle(LINE_WIDTH, WHITE, 1, false, LineScaleMode::None);
  g.moveTo(0, -size);
  g.lineTo(size, 0);
  g.lineTo(0, size);
  g.lineTo(-size, 0);
  g.lineTo(0, -size);
}

}  // namespace vexelon
