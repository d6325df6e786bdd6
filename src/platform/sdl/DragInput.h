#pragma once

#include "platform/sdl/PointerPhase.h"

namespace vexelon {

// A drag with the mouse's middle or right button, at (x, y) in stage pixels. The left button
// is the primary touch and goes to the stage instead.
struct DragInput {
  enum class Button { Middle, Right };

  Button button = Button::Right;
  PointerPhase phase = PointerPhase::Down;
  double x = 0;
  double y = 0;
};

}  // namespace vexelon
