#pragma once

#include <functional>

#include "platform/tween/Ease.h"

namespace vexelon {

// How a tween runs, besides its duration and end values. Meant for designated initialisers:
// `{.delay = 2, .ease = Ease::QuintIn, .onComplete = ...}`.
struct TweenOptions {
  // Seconds to wait before the tween starts. Start values are read when it starts, not before.
  double delay = 0;
  // Quadratic ease-out is the ease of every tween that names none.
  Ease ease = Ease::QuadOut;
  // Further plays after the first; any negative value repeats for ever.
  int repeat = 0;
  // Every second play runs backwards, so a repeating tween swings back and forth.
  bool yoyo = false;
  // Runs once when the last play ends; never for a killed, overwritten or finished tween.
  std::function<void()> onComplete = nullptr;
};

}  // namespace vexelon
