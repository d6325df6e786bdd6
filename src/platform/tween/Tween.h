#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/tween/Ease.h"
#include "platform/tween/TweenId.h"
#include "platform/tween/TweenOptions.h"
#include "platform/tween/TweenTarget.h"
#include "platform/tween/TweenValue.h"

namespace vexelon {

// The TweenEngine's unit of timing: a wait, then some properties of one target moved from the
// values they had when the wait ended to their end values. Without a target it is a delayed call,
// which only waits and calls back. Time runs in seconds or in whole frames.
class Tween {
 public:
  enum class Clock { Seconds, Frames };

  // What one step did, for the engine to act on.
  struct Step {
    bool started = false;    // the delay ran out on this step
    bool completed = false;  // the last play ended on this step
  };

  // A property named twice takes the later end value. Negative or NaN durations and delays count
  // as 0; a tween without duration ends as soon as it starts, whatever its repeats.
  Tween(TweenId id, TweenTarget* target, double duration, const std::vector<TweenValue>& values,
        TweenOptions options, Clock clock);

  TweenId id() const { return _id; }
  TweenTarget* target() const { return _target; }
  bool isStarted() const { return _started; }
  // False once completed, finished or killed.
  bool isLive() const { return !_ended; }
  // What is left of the delay, in the tween's own clock; 0 once started or ended.
  double waitLeft() const;

  // Moves on by one frame of `seconds` and writes the target's properties.
  Step advance(double seconds);
  // Jumps to the values the last play ends with (for an endless tween, its end values) and ends
  // without calling back. A tween still waiting reads its start values first.
  void finish();
  void kill() { _ended = true; }
  // Gives up the properties that `other` animates; gives up entirely (is killed) when nothing
  // is left, unless it animated nothing from the start.
  void yieldTo(const Tween& other);
  // The same for one property.
  void dropProperty(TweenProperty property);
  // Hands over the completion callback, so that it can run however the engine changes meanwhile.
  std::function<void()> takeOnComplete() { return std::move(_onComplete); }

 private:
  struct Channel {
    TweenProperty property;
    double from;
    double to;
  };

  bool isEndless() const { return _repeat < 0 && _duration > 0; }
  void begin();
  void applyAt(double time);
  void applyFinal();
  bool animates(TweenProperty property) const;
  void dropped(std::size_t before);

  TweenId _id;
  TweenTarget* _target;
  std::vector<Channel> _channels;
  double _duration;
  double _delay;
  Ease _ease;
  int _repeat;
  bool _yoyo;
  Clock _clock;
  std::function<void()> _onComplete;
  double _elapsed = 0;
  bool _started = false;
  bool _ended = false;
};

}  // namespace vexelon
