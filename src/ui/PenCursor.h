#pragma once

#include "platform/display/Shape.h"

namespace vexelon {

// The pen's cursor: a diamond with its corners `size` pixels from the origin, outlined in a
// white line one screen pixel wide whatever the cursor's scale.
class PenCursor : public Shape {
 public:
  explicit PenCursor(double size);
};

}  // namespace vexelon
