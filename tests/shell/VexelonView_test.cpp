// Looking at the picture: fitted again by a double click or 0, zoomed by Ctrl + and Ctrl −, and
// compared with the photo while Space or the compare control is held.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Dizor.h"
#include "platform/gesture/TransformGestureRecognizer.h"
#include "support/ShellHarness.h"

namespace vexelon::testing {
namespace {

class VexelonView : public ShellTest {
 protected:
  static constexpr int W = 800, H = 480;

  void SetUp() override {
    ShellTest::SetUp();
    launchEditor(W, H);
    waitIdle();
    fit = canvas().scaleX();
    fitX = canvas().x();
    fitY = canvas().y();
  }
  void waitIdle() {
    while (access().touchDelay() != 0 || access().delayedFuncDelay() != 0) frames(1);
    frames(32);
  }
  Bitmap& canvas() { return _app->canvas(); }
  TransformGestureRecognizer& gesture() { return _app->transformGesture(); }
  void tap(double x, double y, int held = 1) {
    _stage->pointerDown(x, y);
    gesture().touch(1, x, y, TouchPhase::Down);
    frames(held);
    _stage->pointerUp(x, y);
    gesture().touch(1, x, y, TouchPhase::Up);
  }
  // Zoomed in about a point off the middle, so that the picture is neither fitted nor centred.
  void zoomAway() {
    gesture().wheel(250, 150, 4);
    frames(1);
    ASSERT_GT(canvas().scaleX(), fit * 1.3);
  }
  void expectFitted() {
    EXPECT_DOUBLE_EQ(canvas().scaleX(), fit);
    EXPECT_DOUBLE_EQ(canvas().x(), fitX);
    EXPECT_DOUBLE_EQ(canvas().y(), fitY);
  }
  double fit = 1, fitX = 0, fitY = 0;
};

TEST_F(VexelonView, ZeroOrADoubleClickFitsThePictureAndADoubleClickDrawsNothing) {
  zoomAway();
  for (const char* key : {"0", "Keypad 0"}) {
    SCOPED_TRACE(key);
    _app->onKey(key);
    expectFitted();
    zoomAway();
  }
  Dizor& d = _app->dizor();
  const ArtworkState start = d.captureArtwork();
  const size_t steps = _app->history().undoCount();
  // Slow enough for the first click's commit, and so fast that it still waits.
  for (const int apart : {12, 1}) {
    SCOPED_TRACE(apart);
    zoomAway();
    tap(400, 300);
    frames(apart);
    tap(403, 302);
    waitIdle();
    expectFitted();
    EXPECT_TRUE(d.captureArtwork() == start);
    EXPECT_EQ(_app->history().undoCount(), steps);
    EXPECT_FALSE(_app->history().canRedo());
  }
  // Too far apart in place or in time: two taps. (A tap on the stage pixel the last one sampled
  // records nothing, so each lands elsewhere.)
  tap(380, 250);
  waitIdle();
  tap(430, 300);
  waitIdle();

  EXPECT_EQ(_app->history().undoCount(), steps + 2);
  tap(300, 200);
  frames(Vexelon::DOUBLE_CLICK_FRAMES + 2);
  tap(301, 200);
  waitIdle();
  EXPECT_EQ(_app->history().undoCount(), steps + 4);
}

TEST_F(VexelonView, CtrlPlusAndMinusZoomAboutTheCentreInTheWheelsSteps) {
  const auto centreOnPicture = [&] {
    return Point{(W / 2.0 - canvas().x()) / canvas().scaleX(),
                 (H / 2.0 - canvas().y()) / canvas().scaleY()};
  };
  const Point centre = centreOnPicture();
  double zoom = canvas().scaleX();
  for (const char* key : {"=", "+", "Keypad +"}) {
    SCOPED_TRACE(key);
    _app->onKey(key, {.ctrl = true});
    frames(1);
    EXPECT_NEAR(canvas().scaleX(), zoom * TransformGestureRecognizer::WHEEL_STEP_FACTOR, 1e-9);
    zoom = canvas().scaleX();
    EXPECT_NEAR(centreOnPicture().x, centre.x, 1e-6);
    EXPECT_NEAR(centreOnPicture().y, centre.y, 1e-6);
  }
  for (const char* key : {"-", "Keypad -"}) {
    _app->onKey(key, {.ctrl = true});
    frames(1);
    EXPECT_NEAR(canvas().scaleX(), zoom / TransformGestureRecognizer::WHEEL_STEP_FACTOR, 1e-9);
    zoom = canvas().scaleX();
  }
  // Without Control they are no zoom.
  _app->onKey("=");
  frames(1);
  EXPECT_DOUBLE_EQ(canvas().scaleX(), zoom);
}

TEST_F(VexelonView, HoldingSpaceOrTheCompareControlShowsThePhotoInPlaceOfTheArt) {
  Dizor& d = _app->dizor();
  zoomAway();
  const double scale = canvas().scaleX(), x = canvas().x(), y = canvas().y();
  const auto showsPhoto = [&] { return canvas().bitmapData().get() == &d.originalScreenSizeBmd; };
  const auto showsArt = [&] { return canvas().bitmapData().get() == &d.bitmapData; };
  ASSERT_TRUE(showsArt());

  _app->onKey("Space");
  EXPECT_TRUE(showsPhoto());
  EXPECT_EQ(canvas().scaleX(), scale);
  EXPECT_EQ(canvas().x(), x);
  EXPECT_EQ(canvas().y(), y);
  // Nothing is drawn while the photo shows.
  const uint32_t sites = d.numSites();
  tap(400, 300, 3);
  waitIdle();
  EXPECT_EQ(d.numSites(), sites);
  EXPECT_TRUE(showsPhoto());  // a release elsewhere than the control's leaves Space held
  _app->onKeyUp("Space");
  EXPECT_TRUE(showsArt());

  _app->onKey("0");
  MovieClip& compare = _app->compareButton();
  EXPECT_EQ(compare.alpha(), 1);
  press(compare);
  EXPECT_TRUE(showsPhoto());
  frames(20);
  EXPECT_TRUE(showsPhoto());
  _stage->pointerUp(10, 10);
  EXPECT_TRUE(showsArt());
}

class VexelonViewBeforeAPhoto : public ShellTest {};

TEST_F(VexelonViewBeforeAPhoto, TheCompareControlIsDimmedAndShowsNothing) {
  // The start screen: no photo to compare with.
  launch(640, 480);
  frames(400);
  EXPECT_EQ(_app->compareButton().alpha(), Vexelon::DIMMED_ALPHA);
  _app->onKey("Space");
  EXPECT_FALSE(_app->comparing());
}

}  // namespace
}  // namespace vexelon::testing
