/*
 * Exercises the Razarava helpers for scaling objects into a box, converting lengths to pixels,
 * finishing tweens, requesting full screen and caching as a bitmap. The screen DPI and the
 * full-screen request are held by Razarava itself and outlive a single call, so the tests that set
 * them also put them back. Shapes come from filledRect, which draws a rectangle of known size, so
 * expected scales can be worked out by hand.
 */
#include "ui/Razarava.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/display/Stage.h"
#include "platform/tween/TweenEngine.h"
#include "ui/WidgetTestArt.h"

namespace vexelon {
namespace {

using testing::filledRect;

TEST(Razarava, FitIntoRectScalesTheNaturalSize) {
  struct Case {
    double w, h, startScale, tw, th;
    bool fill;
    double expected;
  };
  // The scale is the smaller of tw / w and th / h, or the larger one when filling. For 200 × 100
  // into 100 × 100 the ratios are 0.5 and 1, so fitting gives 0.5 and filling gives 1.
  const Case cases[] = {
      {200, 100, 1, 100, 100, false, 0.5},  // wider than the box: fits by width
      {200, 100, 1, 100, 100, true, 1},     // covers by height
      {100, 200, 1, 100, 100, false, 0.5},  // taller: fits by height
      {100, 200, 1, 100, 100, true, 1},
      {200, 100, 3, 100, 100, false, 0.5},  // an earlier scale does not count
      {200, 100, 0.25, 100, 100, true, 1},
      {200, 100, 1, 400, 100, false, 1},  // box wider than the target
      {200, 100, 1, 400, 100, true, 2},
      {200, 100, 1, 100, 50, false, 0.5},  // same proportions
      {200, 100, 1, 100, 50, true, 0.5},
  };
  for (const Case& c : cases) {
    auto s = filledRect(0, 0, c.w, c.h);
    s->setScale(c.startScale);
    Razarava::fitIntoRect(*s, c.tw, c.th, c.fill);
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " at " << c.startScale << " into "
                                      << c.tw << "x" << c.th << (c.fill ? " fill" : ""));
    EXPECT_DOUBLE_EQ(s->scaleX(), c.expected);
    EXPECT_DOUBLE_EQ(s->scaleY(), c.expected);
  }
}

TEST(Razarava, FitIntoRectLeavesDegenerateCasesAlone) {
  // Nothing is drawn in this shape, so it has no size to divide by and its scale of 2 must stay.
  auto empty = std::make_shared<Shape>();
  empty->setScale(2);
  Razarava::fitIntoRect(*empty, 100, 100);
  EXPECT_EQ(empty->scaleX(), 2);

  auto flat = filledRect(0, 0, 200, 100);
  flat->setScale(0);
  Razarava::fitIntoRect(*flat, 100, 100);
  EXPECT_EQ(flat->scaleX(), 0);

  auto s = filledRect(0, 0, 200, 100);
  s->setPosition(7, 9);
  // A target side of zero or NaN gives no usable ratio, so the scale stays at 1.
  Razarava::fitIntoRect(*s, 0, 100);
  Razarava::fitIntoRect(*s, 100, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(s->scaleX(), 1);
  Razarava::fitIntoRect(*s, 100, 100, false, Align::TOP_LEFT);
  EXPECT_EQ(s->x(), 7);  // placing is the caller's
  EXPECT_EQ(s->y(), 9);
}

class RazaravaUnits : public ::testing::Test {
 protected:
  // A DPI left over from one test would otherwise break the next one that expects the default of
  // 96.
  void TearDown() override { Razarava::setScreenDPI(0); }
};

TEST_F(RazaravaUnits, ConvertAtTheScreenDpiRoundingHalfUp) {
  EXPECT_EQ(Razarava::screenDPI(), 96);
  EXPECT_EQ(Razarava::inchesToPixels(1), 96u);
  EXPECT_EQ(Razarava::mmToPixels(25.4), 96u);
  EXPECT_EQ(Razarava::mmToPixels(10), 38u);  // 37.8
  EXPECT_EQ(Razarava::mmToPixels(1), 4u);    // 3.78
  struct Case {
    double dpi, inches;
    uint32_t expected;
  };
  // These products are exact in binary, so 2.5 is a true tie. The last row holds the limits:
  // negative lengths give 0, and results too large for uint32_t stop at its maximum.
  const Case cases[] = {
      {5, 0.5, 3},   // 2.5: half goes up, not to even
      {6, 0.25, 2},  // 1.5
      {5, 0.25, 1},  // 1.25
      {100, -1, 0}, {100, 0, 0}, {1e9, 1e9, std::numeric_limits<uint32_t>::max()},
  };
  for (const Case& c : cases) {
    Razarava::setScreenDPI(c.dpi);
    EXPECT_EQ(Razarava::inchesToPixels(c.inches), c.expected) << c.dpi << " dpi, " << c.inches;
  }
  // 254 dpi is ten pixels per millimetre, so 0.25 mm lands exactly on a half.
  Razarava::setScreenDPI(254);
  EXPECT_EQ(Razarava::mmToPixels(0.25), 3u);  // 2.5
  EXPECT_EQ(Razarava::mmToPixels(std::numeric_limits<double>::quiet_NaN()), 0u);
  // A DPI that is not positive brings back the default.
  Razarava::setScreenDPI(-3);
  EXPECT_EQ(Razarava::screenDPI(), 96);
}

TEST(Razarava, ForceCompleteTweenAppliesEndValuesWithoutCallingBack) {
  TweenEngine engine;
  auto s = filledRect(0, 0, 10, 10);
  bool called = false;
  engine.to(*s, 1, {{TweenProperty::Alpha, 0}, {TweenProperty::X, 50}},
            {.onComplete = [&called] { called = true; }});
  engine.to(*s, 1, {{TweenProperty::Y, 30}}, {.delay = 5});  // still waiting
  engine.advance(0.1);
  // Both the running tween and the one still in its delay must jump to their end values and leave
  // the engine.
  Razarava::forceCompleteTween(engine, *s);
  EXPECT_EQ(s->alpha(), 0);
  EXPECT_EQ(s->x(), 50);
  EXPECT_EQ(s->y(), 30);
  EXPECT_TRUE(engine.tweensOf(*s).empty());
  // Going past the first tween's one-second length shows that its callback was dropped, not merely
  // postponed.
  engine.advance(2);
  EXPECT_FALSE(called);
}

TEST(Razarava, FullScreenRequestAndCaching) {
  Stage stage(40, 30);
  Razarava::removeIOSStatusBar(stage);  // no request set: nothing happens
  int requests = 0;
  Razarava::setFullScreenRequest([&](Stage& s) {
    EXPECT_EQ(&s, &stage);
    ++requests;
  });
  Razarava::removeIOSStatusBar(stage);
  Razarava::removeIOSStatusBar(stage);
  // The handler refers to locals of this test, so it must be removed before they go; the call
  // after this must not be counted.
  Razarava::setFullScreenRequest(nullptr);
  Razarava::removeIOSStatusBar(stage);
  EXPECT_EQ(requests, 2);

  auto s = filledRect(0, 0, 10, 10);
  Razarava::uploadToGPU(s.get());
  EXPECT_TRUE(s->cacheAsBitmap());
  Razarava::releaseFromGPU(s.get());
  EXPECT_FALSE(s->cacheAsBitmap());
  Razarava::uploadToGPU(nullptr);
  Razarava::releaseFromGPU(nullptr);
}

}  // namespace
}  // namespace vexelon
