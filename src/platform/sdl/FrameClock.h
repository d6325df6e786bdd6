#pragma once

#include <chrono>
#include <cstdint>

namespace vexelon {

// The frame deadlines of a steady frame rate. Frame n is due at start + n / rate seconds,
// computed afresh each time, so that rounding never accumulates into drift. A frame that ends
// late does not make the clock catch up with a burst of frames: the next frame is the one whose
// slot has come, due at once, and the slots in between are skipped.
//
// The clock reads no time itself: the caller passes the time since some fixed origin.
class FrameClock {
 public:
  using Nanoseconds = std::chrono::nanoseconds;

  // Rates are kept within 1–1000 frames a second.
  FrameClock(int framesPerSecond, Nanoseconds start);

  struct Next {
    // When the next frame is due; at or before `now` when it is late.
    Nanoseconds due;
    // How many frame periods it lies past the frame that just ended: 1 on time, more after
    // skipped slots.
    int64_t periods;
  };
  // The frame that just ended did so at `now`.
  Next next(Nanoseconds now);

  // The frame just ended keeps its time; the next ones follow at the new rate.
  void setRate(int framesPerSecond);
  int rate() const { return _rate; }
  double periodSeconds() const { return 1.0 / _rate; }

 private:
  Nanoseconds dueOf(int64_t frame) const;

  int _rate;
  Nanoseconds _start;
  int64_t _frame = 0;
};

}  // namespace vexelon
