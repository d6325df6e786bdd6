/*
 * Checks the easing curves, which turn a progress from 0 to 1 into the covered share of a change.
 * Some tests run over the whole list of curves and check shared rules such as exact ends and
 * clamping; others compare single values or relate one curve to another.
 */
#include "platform/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace vexelon {
namespace {

// Kept by hand: a new curve is covered by the tests for all curves only once it is added here.
constexpr Ease ALL_EASES[] = {Ease::Linear,   Ease::QuadIn,    Ease::QuadOut,   Ease::QuadInOut,
                              Ease::CircIn,   Ease::CircOut,   Ease::CircInOut, Ease::QuintIn,
                              Ease::QuintOut, Ease::QuintInOut};

TEST(TweenEase, EveryCurveRunsFromExactlyZeroToExactlyOneWithoutGoingBack) {
  for (Ease ease : ALL_EASES) {
    SCOPED_TRACE(static_cast<int>(ease));
    EXPECT_EQ(easeValue(ease, 0.0), 0.0);
    EXPECT_EQ(easeValue(ease, 1.0), 1.0);
    double previous = 0;
    for (int i = 1; i <= 100; ++i) {
      const double v = easeValue(ease, i / 100.0);
      // Equal neighbours are allowed, a step back is not.
      EXPECT_GE(v, previous) << "at " << i / 100.0;
      previous = v;
    }
  }
}

TEST(TweenEase, KnownValues) {
  struct Case {
    Ease ease;
    double progress;
    double expected;
  };
  const double root3over2 = std::sqrt(3.0) / 2;  // sqrt(1 - 0.5^2)
  // The expected values follow from the formulas. QuadInOut at 0.75 is 1 - 2 * 0.25^2 = 0.875, and
  // QuintInOut at 0.25 is 16 * 0.25^5 = 1/64.
  const Case cases[] = {
      {Ease::Linear, 0.3, 0.3},
      {Ease::QuadIn, 0.5, 0.25},
      {Ease::QuadOut, 0.5, 0.75},
      {Ease::QuadOut, 0.25, 0.4375},
      {Ease::QuadInOut, 0.25, 0.125},
      {Ease::QuadInOut, 0.75, 0.875},
      {Ease::CircIn, 0.5, 1 - root3over2},
      {Ease::CircOut, 0.5, root3over2},
      {Ease::CircInOut, 0.25, (1 - root3over2) / 2},
      {Ease::CircInOut, 0.75, (1 + root3over2) / 2},
      {Ease::QuintIn, 0.5, 1.0 / 32},
      {Ease::QuintOut, 0.5, 31.0 / 32},
      {Ease::QuintInOut, 0.25, 1.0 / 64},
      {Ease::QuintInOut, 0.75, 63.0 / 64},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(easeValue(c.ease, c.progress), c.expected, 1e-12)
        << static_cast<int>(c.ease) << " at " << c.progress;
  }
}

TEST(TweenEase, InOutCurvesArePointSymmetricAboutTheMidpoint) {
  for (Ease ease : {Ease::QuadInOut, Ease::CircInOut, Ease::QuintInOut}) {
    SCOPED_TRACE(static_cast<int>(ease));
    EXPECT_NEAR(easeValue(ease, 0.5), 0.5, 1e-12);
    for (double p : {0.05, 0.2, 0.35, 0.49}) {
      // For QuadInOut at 0.2 the two halves are 0.08 and 0.92, which add up to 1.
      EXPECT_NEAR(easeValue(ease, p) + easeValue(ease, 1 - p), 1.0, 1e-12) << p;
    }
  }
}

TEST(TweenEase, OutCurveIsTheInCurveTurnedAround) {
  const std::pair<Ease, Ease> pairs[] = {{Ease::QuadIn, Ease::QuadOut},
                                         {Ease::CircIn, Ease::CircOut},
                                         {Ease::QuintIn, Ease::QuintOut}};
  for (auto [in, out] : pairs) {
    for (double p : {0.1, 0.3, 0.5, 0.8}) {
      // QuadOut at 0.3 is 1 - 0.7^2 = 0.51.
      EXPECT_NEAR(easeValue(out, p), 1 - easeValue(in, 1 - p), 1e-12) << static_cast<int>(in);
    }
  }
}

TEST(TweenEase, ProgressOutsideTheUnitRangeIsClamped) {
  for (Ease ease : ALL_EASES) {
    SCOPED_TRACE(static_cast<int>(ease));
    EXPECT_EQ(easeValue(ease, -0.5), 0.0);
    EXPECT_EQ(easeValue(ease, 1.5), 1.0);
    // NaN fails every ordered comparison, so clamping by comparisons alone can let it through; it
    // has to count as no progress.
    EXPECT_EQ(easeValue(ease, std::numeric_limits<double>::quiet_NaN()), 0.0);
  }
}

}  // namespace
}  // namespace vexelon
