#include "platform/sdl/FrameClock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vexelon {
namespace {

using Ns = FrameClock::Nanoseconds;

TEST(WindowFrameClock, DeadlinesStayOnTheGridWithoutDrift) {
  // 60 does not divide a second into whole nanoseconds: summed periods would drift.
  FrameClock clock(60, Ns(500));
  FrameClock::Next n{};
  for (int i = 1; i <= 60 * 1000; ++i) {
    n = clock.next(n.due - Ns(1));
    ASSERT_EQ(n.periods, 1);
  }
  EXPECT_EQ(n.due, Ns(500) + Ns(1000LL * 1'000'000'000));

  FrameClock fps64(64, Ns(0));
  EXPECT_EQ(fps64.next(Ns(0)).due, Ns(15'625'000));
  EXPECT_DOUBLE_EQ(fps64.periodSeconds(), 1.0 / 64);
}

TEST(WindowFrameClock, ALateFrameSkipsSlotsInsteadOfCatchingUp) {
  constexpr int64_t P = 15'625'000;  // 1/64 s
  struct Step {
    int64_t now;
    int64_t due;
    int64_t periods;
  };
  const Step steps[] = {
      {P / 2, P, 1},                      // on time: wait for slot 1
      {P + 10, 2 * P, 1},                 // ran a little into slot 1: still slot 2 next
      {2 * P + 3 * P + P / 2, 5 * P, 3},  // ended in slot 5: slot 5 at once, 3 and 4 skipped
      {5 * P + 1, 6 * P, 1},              // back on the grid
      {6 * P, 7 * P, 1},                  // ending exactly at a deadline runs the next slot in time
  };
  FrameClock clock(64, Ns(0));
  for (const Step& s : steps) {
    const FrameClock::Next n = clock.next(Ns(s.now));
    EXPECT_EQ(n.due, Ns(s.due)) << "ended at " << s.now;
    EXPECT_EQ(n.periods, s.periods) << "ended at " << s.now;
  }
}

TEST(WindowFrameClock, ARateChangeStartsFromTheCurrentFrame) {
  FrameClock clock(64, Ns(0));
  (void)clock.next(Ns(0));  // frame 1, due at 15.625 ms
  clock.setRate(1000);      // from 15.625 ms on, one frame each millisecond
  EXPECT_EQ(clock.next(Ns(15'700'000)).due, Ns(16'625'000));
  clock.setRate(0);
  EXPECT_EQ(clock.rate(), 1);
}

}  // namespace
}  // namespace vexelon
