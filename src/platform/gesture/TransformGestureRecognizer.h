#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gesture/TouchPhase.h"
#include "platform/gesture/TransformGestureEvent.h"

namespace vexelon {

// Turns raw fingers, and the desktop stand-ins for them, into began / changed / ended reports of
// one pan-and-pinch gesture over the whole stage.
//
// Fingers: at most two are tracked, the first two down; a finger that comes down while two are
// tracked is ignored until it lifts, even after a tracked one lifts. The gesture begins once a
// tracked finger has moved more than the slop from where it went down. Once begun:
// - every move reports changed;
// - a finger added reports changed with the new count, the new centroid, offset 0 and scale 1, so
//   the centroid's jump is never mistaken for a pan or the new distance for a zoom;
// - a finger lifted while another stays reports the same kind of changed, carrying the count after
//   the lift (1) and the remaining finger as location;
// - the last finger lifting reports ended: count 0, location where the fingers last were, offset 0,
//   scale 1. An Up whose position differs from the last move reports that move first.
// - Cancel of a tracked finger ends the whole gesture at once (ended, count 0) and forgets both
//   fingers; their later moves and lifts are ignored.
// The began report carries the movement since the tracked fingers last changed (went down, were
// added or lifted), so offsets summed over all reports give the whole movement.
// A gesture that never began reports nothing. touchesCount() inside a callback equals the
// report's touchesCount.
//
// The shell needs a finger's release to reach it before the ended report for that lift; nothing
// here can see the stage, so the caller delivers the stage's release first and calls touch(Up)
// after it. The mouse's left button is the primary finger: feed it to touch() too, so that a
// drag with it is counted as one tracked touch.
//
// Desktop forms (the same reports, so the shell has one code path):
// - wheel and pinch, with nothing else in progress: a self-contained began (count 2), one changed
//   per zoom step (count 2, scale = the step's factor, location = pointer, offset 0) and ended
//   (count 0), all within the call. No state outlives the call, so no clock is needed and a press
//   right after a wheel step is not refused as "two touches". Whole wheel steps are reported one
//   changed each, so the shell's zoom limits, tested before every report, are passed by at most
//   one step; a fractional rest is one more changed.
// - wheel and pinch during a finger or pan gesture join it: it begins if it had not, then the
//   zoom steps come as changed reports counting 2 touches, and no ended; a stroke being drawn
//   goes on afterwards.
// - pan (right or middle drag) counts as two touches while held: began after the slop, changed
//   with the pointer's offsets (scale 1), ended (count 0) on Up or Cancel. A pan and fingers
//   exclude each other: whichever started first wins until it ends.
// Taps of several fingers: every finger down is counted, tracked or not. When the last one lifts
// and no finger strayed beyond the slop, no gesture began and none was cancelled, onTap reports
// how many fingers were down at once, if that was two or more. A tap takes no time limit.
// Non-finite positions are ignored on Down and Move; on Up and Cancel the last known position is
// used, so a lift is never lost.
class TransformGestureRecognizer {
 public:
  explicit TransformGestureRecognizer(double slopPixels = defaultSlopPixels(96));
  // 2 mm at that dpi; a dpi that is not a positive finite number counts as 96.
  static double defaultSlopPixels(double dpi);
  // A negative or non-finite slop leaves the current one in place.
  void setSlopPixels(double pixels);
  double slopPixels() const { return _slop; }

  std::function<void(const TransformGestureEvent&)> onBegan, onChanged, onEnded;
  std::function<void(int fingers)> onTap;

  // Raw fingers, in stage pixels. At most two are tracked (the first two down).
  void touch(int64_t id, double x, double y, TouchPhase phase);
  // Desktop forms: a wheel step zooms about the pointer (steps > 0 zoom in, 1.1 per step, at most
  // MAX_WHEEL_STEPS per call), a right/middle drag pans, a trackpad pinch zooms about the pointer
  // by `scaleFactor` (clamped to [1/2, 2]; 1, zero, negative and non-finite factors do nothing).
  // Feed pinch() only from devices whose fingers do not also reach touch(), or it zooms twice.
  void wheel(double x, double y, double steps);
  void pan(double x, double y, TouchPhase phase);
  void pinch(double x, double y, double scaleFactor);

  int touchesCount() const;  // touches tracked now
  bool began() const { return _began; }
  // Fingers are down that would make a tap of several fingers if they lifted now.
  bool tapOfSeveralFingers() const { return !_tapFingers.empty() && _tapMost >= 2 && !_tapSpoiled; }

  static constexpr double WHEEL_STEP_FACTOR = 1.1;
  // From 0.5 to 4 is 22 steps of 1.1; more in one event is a runaway device, not a request.
  static constexpr int MAX_WHEEL_STEPS = 32;

 private:
  struct Touch {
    int64_t id = 0;
    double x = 0, y = 0;
    double downX = 0, downY = 0;
  };

  struct TapFinger {
    int64_t id = 0;
    double downX = 0, downY = 0;
  };

  void track(int64_t id, double x, double y, TouchPhase phase);
  void followTap(int64_t id, double x, double y, TouchPhase phase);
  int find(int64_t id) const;
  void centroid(double& x, double& y) const;
  double distance() const;
  void anchor();
  bool beyondSlop() const;
  void reportMove(const std::function<void(const TransformGestureEvent&)>& callback);
  // After a tracked point moved: a change once begun, else the beginning once past the slop.
  void moved();
  void reportTouchSetChanged();
  void end(double x, double y);
  void zoomBy(double x, double y, const std::vector<double>& factors);
  void emit(const std::function<void(const TransformGestureEvent&)>& callback,
            const TransformGestureEvent& event);

  double _slop;
  std::array<Touch, 2> _touches{};
  int _count = 0;
  bool _panning = false;
  Touch _pan{};
  bool _began = false;
  // The centroid and finger distance at the last report, or where the tracked set last changed.
  double _lastX = 0, _lastY = 0, _lastDistance = 0;
  // Overrides touchesCount() while a wheel or pinch step is being reported.
  int _reportedCount = -1;
  // Every finger down now, for telling taps of several fingers.
  std::vector<TapFinger> _tapFingers;
  int _tapMost = 0;
  bool _tapSpoiled = false;
};

}  // namespace vexelon
