#include "platform/sdl/FrameClock.h"

#include <algorithm>

namespace vexelon {
namespace {

constexpr int MIN_RATE = 1;
constexpr int MAX_RATE = 1000;
constexpr int64_t NANOS_PER_SECOND = 1'000'000'000;

}  // namespace

FrameClock::FrameClock(int framesPerSecond, Nanoseconds start)
    : _rate(std::clamp(framesPerSecond, MIN_RATE, MAX_RATE)), _start(start) {}

// Split into whole seconds and the rest so that neither product can overflow, however long
// the app runs.
FrameClock::Nanoseconds FrameClock::dueOf(int64_t frame) const {
  const int64_t seconds = frame / _rate;
  const int64_t rest = frame % _rate;
  return _start + Nanoseconds(seconds * NANOS_PER_SECOND + rest * NANOS_PER_SECOND / _rate);
}

FrameClock::Next FrameClock::next(Nanoseconds now) {
  int64_t frame = _frame + 1;
  if (dueOf(frame) <= now) {
    // The slot `now` falls in; dueOf(slot) <= now since both round down.
    const int64_t elapsed = (now - _start).count();
    const int64_t slot =
        elapsed / NANOS_PER_SECOND * _rate + elapsed % NANOS_PER_SECOND * _rate / NANOS_PER_SECOND;
    frame = std::max(frame, slot);
  }
  const int64_t periods = frame - _frame;
  _frame = frame;
  return {dueOf(frame), periods};
}

void FrameClock::setRate(int framesPerSecond) {
  const int rate = std::clamp(framesPerSecond, MIN_RATE, MAX_RATE);
  if (rate == _rate) return;
  _start = dueOf(_frame);
  _frame = 0;
  _rate = rate;
}

}  // namespace vexelon
