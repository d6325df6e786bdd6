#pragma once

#include <cstdint>

#include "platform/display/Shape.h"

namespace vexelon {

// The "busy" overlay: the whole screen dimmed in one colour, with an hourglass at its centre.
// It is drawn once for the stage it is on when shown and does not follow later resizes.
class ActivityIndicator : public Shape {
 public:
  // Draws the overlay unless it is already shown; then the first colours stay. Colours are
  // 0xRRGGBB. Off a stage the screen counts as 0 × 0, so only the hourglass at (0, 0) shows.
  void show(uint32_t backgroundColor, uint32_t iconColor);
  // Clears the drawing unless it is already hidden.
  void hide();
  // Whether the overlay is shown, which is what callers mean by "visible"; the display
  // visibility is DisplayObject::visible().
  bool visible() const { return _visible; }

 private:
  bool _visible = false;
};

}  // namespace vexelon
