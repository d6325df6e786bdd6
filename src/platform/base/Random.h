#pragma once

#include <cstdint>

namespace vexelon {

// The engine's one source of uniform random numbers on [0, 1). Unseeded (from the system's
// entropy) unless seeded, so that a run can be reproduced.
class Random {
 public:
  static double next();
  static void seed(uint64_t seed);
};

}  // namespace vexelon
