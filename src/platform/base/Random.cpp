#include "platform/base/Random.h"

#include <chrono>
#include <exception>
#include <random>

namespace vexelon {

namespace {

// 2^-53: the top 53 bits of a draw make every double on [0, 1) with that spacing equally likely.
constexpr double UNIT = 1.0 / 9007199254740992.0;

struct Source {
  std::mt19937_64 engine;
  bool seeded = false;
};

Source& source() {
  static Source s;
  return s;
}

uint64_t entropy() {
  try {
    std::random_device device;
    return static_cast<uint64_t>(device()) << 32 ^ device();
  } catch (const std::exception&) {
    // No entropy device: the clock still makes two runs differ.
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
}

Source& seededSource() {
  Source& s = source();
  if (!s.seeded) {
    s.engine.seed(entropy());
    s.seeded = true;
  }
  return s;
}

}  // namespace

double Random::next() {
  Source& s = seededSource();
  return static_cast<double>(s.engine() >> 11) * UNIT;
}

void Random::seed(uint64_t seed) {
  Source& s = source();
  s.engine.seed(seed);
  s.seeded = true;
}

Random::State Random::state() {
  return seededSource().engine;
}

void Random::restore(const State& state) {
  Source& s = source();
  s.engine = state;
  s.seeded = true;
}

}  // namespace vexelon
