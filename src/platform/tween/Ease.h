#pragma once

namespace vexelon {

// Robert Penner's easing equations (2001), in normalised form: elapsed fraction of a tween in,
// fraction of the way from start to end value out. Every curve gives exactly 0 at 0 and 1 at 1.
enum class Ease {
  Linear,
  QuadIn,
  QuadOut,
  QuadInOut,
  CircIn,
  CircOut,
  CircInOut,
  QuintIn,
  QuintOut,
  QuintInOut,
};

// `progress` is clamped to [0, 1] (NaN counts as 0), so the circular curves never take the root
// of a negative number.
double easeValue(Ease ease, double progress);

}  // namespace vexelon
