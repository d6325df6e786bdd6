#pragma once

namespace vexelon {

// The properties a tween can animate.
enum class TweenProperty { X, Y, ScaleX, ScaleY, Alpha, Rotation, Frame };

// Anything a tween can move. Display objects are tween targets; the tween engine never owns a
// target and must be told (kill) before one goes away.
class TweenTarget {
 public:
  virtual ~TweenTarget() = default;
  virtual double tweenValue(TweenProperty property) const = 0;
  virtual void setTweenValue(TweenProperty property, double value) = 0;
};

}  // namespace vexelon
