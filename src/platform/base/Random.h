#pragma once

#include <cstdint>
#include <random>

namespace vexelon {

// The engine's one source of uniform random numbers on [0, 1). Unseeded (from the system's
// entropy) unless seeded, so that a run can be reproduced.
class Random {
 public:
  static double next();
  static void seed(uint64_t seed);
  // Where the source is now: restored, it draws the same numbers again from here.
  using State = std::mt19937_64;
  static State state();
  static void restore(const State& state);
};

}  // namespace vexelon
