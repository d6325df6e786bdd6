#pragma once

namespace vexelon {

// A turn of the mouse wheel (or a trackpad scroll) with the pointer at (x, y) in stage pixels.
// The amounts are in wheel notches, fractions for smooth devices; dy is positive away from the
// user, dx positive to the right, whatever the desktop's "natural scrolling" setting.
struct WheelInput {
  double x = 0;
  double y = 0;
  double dx = 0;
  double dy = 0;
};

}  // namespace vexelon
