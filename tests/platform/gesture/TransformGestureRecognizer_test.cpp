/*
 * Plays scripted touch, pan, wheel and pinch input to a gesture recogniser and compares the
 * reports it sends back with exact expected values. A Recorder owns the recogniser and appends
 * what the began, changed and ended callbacks deliver to one list, so a test runs its script and
 * then reads the list. The order of the input matters, because what is already down decides
 * whether a later finger, drag or zoom step joins in, is ignored or stands alone. The tap cases
 * listen to a callback of their own and compare only finger counts.
 */
#include "platform/gesture/TransformGestureRecognizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vexelon {
namespace {

enum class Kind { Began, Changed, Ended };

struct Report {
  Kind kind;
  TransformGestureEvent event;
  int countInCallback;  // what touchesCount() said while the report was delivered
};

// A recogniser with the default slop (2 mm at 96 dpi) that records every report.
struct Recorder {
  TransformGestureRecognizer g;
  std::vector<Report> reports;

  // The callbacks capture this, so a Recorder has to stay at the address where it was built. A
  // copied or moved one would carry callbacks that still write to the old object.
  Recorder() {
    g.onBegan = [this](const TransformGestureEvent& e) { add(Kind::Began, e); };
    g.onChanged = [this](const TransformGestureEvent& e) { add(Kind::Changed, e); };
    g.onEnded = [this](const TransformGestureEvent& e) { add(Kind::Ended, e); };
  }
  void add(Kind kind, const TransformGestureEvent& e) {
    // The count is read inside the callback, not after the script, because it has to be up to date
    // already when a report goes out. For an end report that means 0.
    reports.push_back({kind, e, g.touchesCount()});
  }
  std::vector<Kind> kinds() const {
    std::vector<Kind> out;
    for (const Report& r : reports) out.push_back(r.kind);
    return out;
  }
};

// Compares one report in full. These are EXPECTs, so one wrong field does not hide the others. The
// count is checked both in the event and as the recogniser gave it during the callback.
void expectReport(const Report& r, Kind kind, double x, double y, double dx, double dy,
                  double scale, int count) {
  EXPECT_EQ(r.kind, kind);
  EXPECT_DOUBLE_EQ(r.event.locationX, x);
  EXPECT_DOUBLE_EQ(r.event.locationY, y);
  EXPECT_DOUBLE_EQ(r.event.offsetX, dx);
  EXPECT_DOUBLE_EQ(r.event.offsetY, dy);
  EXPECT_DOUBLE_EQ(r.event.scale, scale);
  EXPECT_EQ(r.event.touchesCount, count);
  EXPECT_EQ(r.countInCallback, count);
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
using P = TouchPhase;

TEST(TransformGestureSlop, TwoMillimetresAtTheDisplaysDpi) {
  // 2 mm is 2 / 25.4 inch, so 96 dpi gives 192 / 25.4 = 7.559 pixels and 254 dpi gives 20.
  EXPECT_NEAR(TransformGestureRecognizer::defaultSlopPixels(96), 7.559, 1e-3);
  EXPECT_NEAR(TransformGestureRecognizer::defaultSlopPixels(254), 20.0, 1e-9);
  EXPECT_DOUBLE_EQ(TransformGestureRecognizer::defaultSlopPixels(0),
                   TransformGestureRecognizer::defaultSlopPixels(96));
  EXPECT_DOUBLE_EQ(TransformGestureRecognizer::defaultSlopPixels(NaN),
                   TransformGestureRecognizer::defaultSlopPixels(96));

  TransformGestureRecognizer g(3);
  g.setSlopPixels(-1);
  g.setSlopPixels(NaN);
  EXPECT_DOUBLE_EQ(g.slopPixels(), 3);
}

TEST(TransformGestureSlop, BeginsOnlyOnceAFingerMovedBeyondTheSlopFromWhereItWentDown) {
  struct Case {
    double dx, dy;
    bool begins;
  };
  // The limit is a straight-line distance of 7.559, not one per axis: (5.3, 5.3) is 7.495 away and
  // stays inside, (5.4, 5.4) is 7.637 away and begins.
  const Case cases[] = {{7.5, 0, false},   {7.6, 0, true},   {0, -7.6, true},
                        {5.3, 5.3, false}, {5.4, 5.4, true}, {-5.4, 5.4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    Recorder r;
    r.g.touch(1, 0, 0, P::Down);
    // Wandering about inside the slop first neither begins nor moves the reference point.
    r.g.touch(1, c.dx / 2, c.dy / 2, P::Move);
    // Had the half-way move become the reference, the step from 3.8 to 7.6 would be only 3.8 long
    // and would not begin the gesture. The offset reported is therefore the whole way from the
    // touch-down.
    r.g.touch(1, c.dx, c.dy, P::Move);
    ASSERT_EQ(r.reports.size(), c.begins ? 1u : 0u);
    EXPECT_EQ(r.g.began(), c.begins);
    if (c.begins) {
      expectReport(r.reports[0], Kind::Began, c.dx, c.dy, c.dx, c.dy, 1, 1);
    }
  }
}

TEST(TransformGestureSlop, AGestureThatNeverBeganReportsNothing) {
  Recorder r;
  r.g.touch(1, 10, 10, P::Down);
  r.g.touch(2, 60, 10, P::Down);
  r.g.touch(1, 14, 12, P::Move);
  r.g.touch(2, 56, 8, P::Move);
  r.g.touch(1, 14, 12, P::Up);
  r.g.touch(2, 56, 8, P::Up);
  r.g.pan(0, 0, P::Down);
  r.g.pan(5, 5, P::Up);
  EXPECT_TRUE(r.reports.empty());
  EXPECT_EQ(r.g.touchesCount(), 0);
}

TEST(TransformGestureTouches, OneFingerPansWithOffsetsSinceTheLastReport) {
  Recorder r;
  r.g.touch(7, 10, 10, P::Down);
  r.g.touch(7, 20, 10, P::Move);
  r.g.touch(7, 23, 14, P::Move);
  r.g.touch(7, 23, 14, P::Move);  // no movement, no report
  r.g.touch(7, 20, 18, P::Up);    // the lift's own position is a last move
  ASSERT_EQ(r.reports.size(), 4u);
  expectReport(r.reports[0], Kind::Began, 20, 10, 10, 0, 1, 1);
  expectReport(r.reports[1], Kind::Changed, 23, 14, 3, 4, 1, 1);
  // The lift sends two reports: the last stretch from (23, 14) to (20, 18) as a change while the
  // finger still counts, then an end with no offset and a count of 0.
  expectReport(r.reports[2], Kind::Changed, 20, 18, -3, 4, 1, 1);
  expectReport(r.reports[3], Kind::Ended, 20, 18, 0, 0, 1, 0);
  EXPECT_FALSE(r.g.began());
}

TEST(TransformGestureTouches, PinchScaleIsTheRatioOfFingerDistancesBetweenReports) {
  Recorder r;
  r.g.touch(1, 0, 0, P::Down);
  r.g.touch(2, 100, 0, P::Down);
  // The location is the midpoint of the two fingers. It goes from 50 to 100 here, which gives the
  // offset of 50, while the distance doubles for a scale of 2.
  r.g.touch(2, 200, 0, P::Move);   // 100 -> 200
  r.g.touch(1, 100, 0, P::Move);   // 200 -> 100
  // With both fingers on one point the distance is 0 and no ratio can be formed, so the scale is 1
  // and the earlier 100 stays the reference for the next move.
  r.g.touch(2, 100, 0, P::Move);   // onto one point: no usable distance
  r.g.touch(2, 100, 50, P::Move);  // 50 against the last usable 100
  ASSERT_EQ(r.reports.size(), 4u);
  expectReport(r.reports[0], Kind::Began, 100, 0, 50, 0, 2, 2);
  expectReport(r.reports[1], Kind::Changed, 150, 0, 50, 0, 0.5, 2);
  expectReport(r.reports[2], Kind::Changed, 100, 0, -50, 0, 1, 2);
  expectReport(r.reports[3], Kind::Changed, 100, 25, 0, 25, 0.5, 2);
}

TEST(TransformGestureTouches, FingersAddedOrLiftedWhileBegunReportTheNewCountWithoutAJump) {
  Recorder r;
  r.g.touch(1, 0, 0, P::Down);
  r.g.touch(1, 10, 0, P::Move);   // began with one finger
  // The midpoint jumps from (10, 0) to (30, 20) when the second finger lands. This is reported
  // with zero offset and a scale of 1, so a receiver that adds up the offsets sees no movement.
  r.g.touch(2, 50, 40, P::Down);  // added
  r.g.touch(2, 70, 40, P::Move);  // the distance at the add is the reference
  r.g.touch(1, 10, 0, P::Up);     // lifted, one stays
  r.g.touch(2, 75, 45, P::Move);
  r.g.touch(3, 0, 0, P::Down);  // a new finger is tracked again
  r.g.touch(2, 75, 45, P::Up);
  r.g.touch(3, 0, 0, P::Up);
  ASSERT_EQ(r.reports.size(), 8u);
  expectReport(r.reports[0], Kind::Began, 10, 0, 10, 0, 1, 1);
  expectReport(r.reports[1], Kind::Changed, 30, 20, 0, 0, 1, 2);
  expectReport(r.reports[2], Kind::Changed, 40, 20, 10, 0, std::hypot(60, 40) / std::hypot(40, 40),
               2);
  expectReport(r.reports[3], Kind::Changed, 70, 40, 0, 0, 1, 1);
  expectReport(r.reports[4], Kind::Changed, 75, 45, 5, 5, 1, 1);
  expectReport(r.reports[5], Kind::Changed, 37.5, 22.5, 0, 0, 1, 2);
  expectReport(r.reports[6], Kind::Changed, 0, 0, 0, 0, 1, 1);
  expectReport(r.reports[7], Kind::Ended, 0, 0, 0, 0, 1, 0);
}

TEST(TransformGestureTouches, AThirdFingerIsIgnoredUntilItLifts) {
  Recorder r;
  r.g.touch(1, 0, 0, P::Down);
  r.g.touch(2, 100, 0, P::Down);
  r.g.touch(3, 50, 50, P::Down);
  r.g.touch(3, 500, 500, P::Move);
  EXPECT_TRUE(r.reports.empty());
  EXPECT_EQ(r.g.touchesCount(), 2);

  // Finger 1 moves 20 pixels, which begins the gesture. Its lift at the same place only takes the
  // count from 2 to 1, and that alone is worth a report.
  r.g.touch(1, 0, 20, P::Move);
  r.g.touch(1, 0, 20, P::Up);
  // Finger 3 went down while two were tracked, and a place that falls free later does not bring it
  // in.
  r.g.touch(3, 600, 600, P::Move);  // still not tracked though only one is now
  r.g.touch(3, 600, 600, P::Up);
  EXPECT_EQ(r.g.touchesCount(), 1);
  EXPECT_EQ(r.kinds(), (std::vector<Kind>{Kind::Began, Kind::Changed}));
  r.g.touch(2, 100, 0, P::Up);
  EXPECT_EQ(r.kinds(), (std::vector<Kind>{Kind::Began, Kind::Changed, Kind::Ended}));
}

TEST(TransformGestureTouches, CancelEndsTheWholeGestureAndForgetsBothFingers) {
  Recorder r;
  r.g.touch(1, 0, 0, P::Down);
  r.g.touch(2, 100, 0, P::Down);
  r.g.touch(2, 120, 0, P::Move);
  r.g.touch(5, 0, 0, P::Cancel);  // not tracked
  // Cancelling one tracked finger ends the gesture for both, so finger 2 is forgotten although it
  // has not lifted, and its later move and lift report nothing. The end carries the last midpoint,
  // (0 + 120) / 2 = 60.
  r.g.touch(1, 0, 0, P::Cancel);
  r.g.touch(2, 300, 0, P::Move);
  r.g.touch(2, 300, 0, P::Up);
  ASSERT_EQ(r.reports.size(), 2u);
  expectReport(r.reports[1], Kind::Ended, 60, 0, 0, 0, 1, 0);
  EXPECT_EQ(r.g.touchesCount(), 0);
  EXPECT_FALSE(r.g.began());

  Recorder quiet;
  quiet.g.touch(1, 0, 0, P::Down);
  quiet.g.touch(1, 0, 0, P::Cancel);
  EXPECT_TRUE(quiet.reports.empty());
  EXPECT_EQ(quiet.g.touchesCount(), 0);
}

TEST(TransformGestureTouches, NonFiniteSamplesAreDroppedButALiftIsNeverLost) {
  Recorder r;
  r.g.touch(1, NaN, 0, P::Down);
  EXPECT_EQ(r.g.touchesCount(), 0);
  r.g.touch(1, 0, 0, P::Down);
  r.g.touch(1, 20, 0, P::Move);
  r.g.touch(1, NaN, NaN, P::Move);
  // The position of this lift is unusable, yet the finger is gone, so the gesture ends at the last
  // good point, (20, 0).
  r.g.touch(1, NaN, 0, P::Up);
  ASSERT_EQ(r.kinds(), (std::vector<Kind>{Kind::Began, Kind::Ended}));
  expectReport(r.reports[1], Kind::Ended, 20, 0, 0, 0, 1, 0);
}

TEST(TransformGestureDesktop, AZoomStepAloneIsACompleteTwoTouchSequenceWithinTheCall) {
  struct Case {
    double steps;  // wheel steps, or 0 for a pinch by `factor`
    double factor;
    std::vector<double> scales;
  };
  const double in = 1.1, out = 1 / 1.1;
  // One wheel step scales by 1.1 and each whole step gets its own report; the half step left over
  // from 2.5 gives the square root of 1.1. Steps are capped at MAX_WHEEL_STEPS, and a pinch factor
  // is held between 0.5 and 2, so 10 becomes 2 and 0.01 becomes 0.5.
  const Case cases[] = {
      {1, 0, {in}},
      {-1, 0, {out}},
      {2.5, 0, {in, in, std::sqrt(in)}},
      {-1000, 0, std::vector<double>(TransformGestureRecognizer::MAX_WHEEL_STEPS, out)},
      {0, 1.25, {1.25}},
      {0, 10, {2}},
      {0, 0.01, {0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.steps << " " << c.factor);
    Recorder r;
    if (c.steps != 0) {
      r.g.wheel(50, 60, c.steps);
    } else {
      r.g.pinch(50, 60, c.factor);
    }
    ASSERT_EQ(r.reports.size(), c.scales.size() + 2);
    expectReport(r.reports.front(), Kind::Began, 50, 60, 0, 0, 1, 2);
    for (size_t i = 0; i < c.scales.size(); ++i) {
      expectReport(r.reports[i + 1], Kind::Changed, 50, 60, 0, 0, c.scales[i], 2);
    }
    expectReport(r.reports.back(), Kind::Ended, 50, 60, 0, 0, 1, 0);
    EXPECT_EQ(r.g.touchesCount(), 0);
    EXPECT_FALSE(r.g.began());
  }
}

TEST(TransformGestureDesktop, MeaninglessZoomRequestsReportNothing) {
  Recorder r;
  r.g.wheel(0, 0, 0);
  r.g.wheel(0, 0, NaN);
  r.g.wheel(NaN, 0, 1);
  r.g.pinch(0, 0, 1);
  r.g.pinch(0, 0, 0);
  r.g.pinch(0, 0, -2);
  r.g.pinch(0, 0, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(r.reports.empty());
}

TEST(TransformGestureDesktop, AZoomStepDuringAStrokeJoinsItAndTheStrokeGoesOn) {
  Recorder r;
  r.g.touch(1, 10, 10, P::Down);
  r.g.wheel(10, 10, 1);  // begins the finger's gesture, which keeps its one touch
  // The move of 4 pixels is below the slop but is reported, because the wheel step has already
  // begun the gesture. The count of 2 held only for the step itself, and the finger counts as 1
  // again.
  r.g.touch(1, 14, 10, P::Move);
  r.g.pinch(14, 10, 0.8);
  r.g.touch(1, 14, 10, P::Up);
  ASSERT_EQ(r.reports.size(), 5u);
  expectReport(r.reports[0], Kind::Began, 10, 10, 0, 0, 1, 1);
  expectReport(r.reports[1], Kind::Changed, 10, 10, 0, 0, 1.1, 2);
  expectReport(r.reports[2], Kind::Changed, 14, 10, 4, 0, 1, 1);
  expectReport(r.reports[3], Kind::Changed, 14, 10, 0, 0, 0.8, 2);
  expectReport(r.reports[4], Kind::Ended, 14, 10, 0, 0, 1, 0);
}

TEST(TransformGestureDesktop, APanDragCountsAsTwoTouchesAndExcludesFingers) {
  Recorder r;
  r.g.pan(100, 100, P::Down);
  EXPECT_EQ(r.g.touchesCount(), 2);
  r.g.touch(1, 0, 0, P::Down);  // a finger while panning is ignored
  r.g.touch(1, 90, 90, P::Move);
  r.g.pan(105, 100, P::Move);  // within the slop
  r.g.pan(110, 100, P::Move);
  r.g.wheel(110, 100, 1);
  r.g.pan(110, 95, P::Move);
  r.g.pan(110, 95, P::Up);
  r.g.touch(1, 90, 90, P::Up);
  ASSERT_EQ(r.reports.size(), 4u);
  expectReport(r.reports[0], Kind::Began, 110, 100, 10, 0, 1, 2);
  expectReport(r.reports[1], Kind::Changed, 110, 100, 0, 0, 1.1, 2);
  expectReport(r.reports[2], Kind::Changed, 110, 95, 0, -5, 1, 2);
  expectReport(r.reports[3], Kind::Ended, 110, 95, 0, 0, 1, 0);
  EXPECT_EQ(r.g.touchesCount(), 0);

  Recorder fingerFirst;
  fingerFirst.g.touch(1, 0, 0, P::Down);
  fingerFirst.g.pan(0, 0, P::Down);
  fingerFirst.g.pan(50, 0, P::Move);
  EXPECT_EQ(fingerFirst.g.touchesCount(), 1);
  EXPECT_TRUE(fingerFirst.reports.empty());

  Recorder cancelled;
  cancelled.g.pan(0, 0, P::Down);
  cancelled.g.pan(20, 0, P::Move);
  // Unlike a release, a cancel does not use its position: the end is reported at 20, the last
  // move, and not at 90.
  cancelled.g.pan(90, 0, P::Cancel);
  ASSERT_EQ(cancelled.kinds(), (std::vector<Kind>{Kind::Began, Kind::Ended}));
  expectReport(cancelled.reports[1], Kind::Ended, 20, 0, 0, 0, 1, 0);
}

}  // namespace
}  // namespace vexelon

namespace vexelon {
namespace {

// Fingers down and up again in place (or strayed), and the tap it makes: the count of fingers
// down together, or none.
TEST(TransformGestureTaps, SeveralFingersLiftedInPlaceAreATapOfThatMany) {
  struct Touch {
    int64_t id;
    double x, y;
    TouchPhase phase;
  };
  // A tap needs at least two fingers, none of them straying beyond the slop; the jitter of
  // hypot(1, 1) = 1.41 is allowed. A third finger, which the gesture itself ignores, still counts
  // towards the number and still spoils the tap when it strays by 50 pixels. The last case shows
  // that the count starts afresh once the fingers are up: 2, then 3.
  const struct {
    const char* name;
    std::vector<Touch> touches;
    std::vector<int> taps;
  } cases[] = {
      {"one finger", {{1, 10, 10, P::Down}, {1, 10, 10, P::Up}}, {}},
      {"two, first lifted first",
       {{1, 10, 10, P::Down}, {2, 50, 10, P::Down}, {1, 10, 10, P::Up}, {2, 50, 10, P::Up}},
       {2}},
      {"two, second lifted first, a jitter within the slop",
       {{1, 10, 10, P::Down},
        {2, 50, 10, P::Down},
        {2, 51, 11, P::Move},
        {2, 51, 11, P::Up},
        {1, 10, 10, P::Up}},
       {2}},
      {"three, the third untracked",
       {{1, 10, 10, P::Down},
        {2, 50, 10, P::Down},
        {3, 90, 10, P::Down},
        {1, 10, 10, P::Up},
        {3, 90, 10, P::Up},
        {2, 50, 10, P::Up}},
       {3}},
      {"two that pinch",
       {{1, 10, 10, P::Down},
        {2, 50, 10, P::Down},
        {2, 80, 10, P::Move},
        {1, 10, 10, P::Up},
        {2, 80, 10, P::Up}},
       {}},
      {"an untracked third that strays",
       {{1, 10, 10, P::Down},
        {2, 50, 10, P::Down},
        {3, 90, 10, P::Down},
        {3, 140, 10, P::Move},
        {1, 10, 10, P::Up},
        {2, 50, 10, P::Up},
        {3, 140, 10, P::Up}},
       {}},
      {"cancelled",
       {{1, 10, 10, P::Down}, {2, 50, 10, P::Down}, {1, 10, 10, P::Cancel}, {2, 50, 10, P::Up}},
       {}},
      {"two taps one after the other",
       {{1, 10, 10, P::Down},
        {2, 50, 10, P::Down},
        {1, 10, 10, P::Up},
        {2, 50, 10, P::Up},
        {1, 10, 10, P::Down},
        {2, 50, 10, P::Down},
        {3, 90, 10, P::Down},
        {2, 50, 10, P::Up},
        {1, 10, 10, P::Up},
        {3, 90, 10, P::Up}},
       {2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    std::vector<int> taps;
    // Collecting the calls in a list, not in a single number, also catches a tap that is reported
    // twice.
    r.g.onTap = [&](int fingers) { taps.push_back(fingers); };
    for (const Touch& t : c.touches) r.g.touch(t.id, t.x, t.y, t.phase);
    EXPECT_EQ(taps, c.taps);
  }
}

}  // namespace
}  // namespace vexelon
