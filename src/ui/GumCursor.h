#pragma once

#include "platform/display/Shape.h"

namespace vexelon {

// The gum's cursor: two red rings about the origin, of radius `size` (a 3-pixel line) and
// 3 × `size` (a 1-pixel line), the lines keeping their screen width whatever the cursor's
// scale. Shown at the canvas's zoom, the inner ring is the gum's reach.
class GumCursor : public Shape {
 public:
  explicit GumCursor(double size);
};

}  // namespace vexelon
