#pragma once

namespace vexelon {

// One report of a pan/pinch gesture, in stage pixels.
struct TransformGestureEvent {
  double locationX = 0, locationY = 0;  // centroid of the tracked touches, stage pixels
  double offsetX = 0, offsetY = 0;      // centroid movement since the last report
  double scale = 1;      // finger distance now / at the last report; 1 with one touch
  int touchesCount = 0;  // tracked touches at this report
};

}  // namespace vexelon
