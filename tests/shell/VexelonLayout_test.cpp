#include <gtest/gtest.h>

#include <cmath>

#include "platform/gesture/TransformGestureRecognizer.h"
#include "support/ShellHarness.h"

namespace vexelon::testing {
namespace {

class VexelonLayout : public ShellTest {};

void expectAt(const DisplayObject& o, double x, double y) {
  EXPECT_DOUBLE_EQ(o.x(), x) << o.name();
  EXPECT_DOUBLE_EQ(o.y(), y) << o.name();
}

// Fitted inside the box, touching it on one side.
void expectFitted(const DisplayObject& o, double w, double h) {
  EXPECT_LE(o.width(), w + 1e-9) << o.name();
  EXPECT_LE(o.height(), h + 1e-9) << o.name();
  EXPECT_NEAR(std::max(o.width() / w, o.height() / h), 1, 1e-9) << o.name();
}

TEST_F(VexelonLayout, MarginsAndRestingPositionsFollowTheScreen) {
  struct Case {
    int w, h;
    double divisor, extraX, extraY;
  } cases[] = {
      {1125, 2436, 40, 0, 64},  // the notched phone upright
      {2436, 1125, 40, 64, 0},  // and sideways
      {1124, 2436, 80, 0, 0},
      {800, 600, 80, 0, 0},
  };
  launch();
  runTo(INTERACTIVE_FRAME);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    _stage->resize(c.w, c.h);
    const double fw = c.w, fh = c.h, mx = fw / c.divisor, my = fh / c.divisor;
    EXPECT_DOUBLE_EQ(access().marginX(), mx);
    EXPECT_DOUBLE_EQ(access().marginY(), my);
    EXPECT_EQ(access().marginExtraX(), c.extraX);
    EXPECT_EQ(access().marginExtraY(), c.extraY);
    EXPECT_EQ(Vexelon::fsw, fw);
    EXPECT_EQ(Vexelon::fsh, fh);

    expectFitted(access().uiTL(), fw * 2 / 5, fh * 2 / 5);
    expectFitted(*_app->bGenerator, fw / 5, fh / 5);
    expectFitted(*_app->bGeneratorPanel, fw * 3 / 5, fh * 3 / 5);
    expectFitted(*_app->bRenderStyles, fw / 5, fh / 5);
    expectFitted(*_app->bRenderStylePanel, fw * 2 / 5, fh * 2 / 5);
    expectFitted(*_app->bPenToggle, fw / 5, fh / 5);

    // State 0: the panels rest hidden, the rest shown.
    expectAt(access().uiTL(), mx, my + c.extraY);
    expectAt(*_app->bGenerator, fw - mx, my + c.extraY);
    expectAt(*_app->bRenderStyles, mx, fh - my);
    expectAt(*_app->bPenToggle, fw - mx, fh - my);
    const DisplayObject& gp = *_app->bGeneratorPanel;
    expectAt(gp, fw + gp.width(), -gp.height());
    const DisplayObject& sp = *_app->bRenderStylePanel;
    expectAt(sp, -sp.width(), fh + sp.height());
    expectAt(*_app->bClear, 0, 160);
    expectAt(_app->shareFlow().okSign(), fw / 2, fh / 2);
    expectAt(access().errorMessage(), fw / 2, fh - access().errorMessage().height());
    // The canvas is centred.
    expectAt(_app->canvas(), (fw - _app->canvas().width()) / 2, (fh - _app->canvas().height()) / 2);
  }

  // The generator panel's shown place keeps clear of the notch on its side.
  _stage->resize(2436, 1125);
  _app->setUIState(Vexelon::UI_STATE_SHOW_GENERATOR_PANEL);
  frames(32);
  expectAt(*_app->bGeneratorPanel, 2436 - 2436.0 / 40 - 64, 1125.0 / 40);
}

TEST_F(VexelonLayout, SameSizeChangesNothingARealResizeJumpsEveryMoveToItsEnd) {
  launchEditor();
  Bitmap& canvas = _app->canvas();
  canvas.setScale(2);
  canvas.setPosition(-10, -20);
  _app->setUIState(Vexelon::UI_STATE_SHOW_RENDERING_STYLE_PANEL);
  frames(10);
  const Point midway{_app->bRenderStylePanel->x(), _app->bRenderStylePanel->y()};

  _stage->dispatchEvent(Event(Event::RESIZE));  // the size it has
  EXPECT_EQ(canvas.scaleX(), 2);
  expectAt(canvas, -10, -20);
  expectAt(*_app->bRenderStylePanel, midway.x, midway.y);
  frames(1);
  EXPECT_NE(_app->bRenderStylePanel->x(), midway.x);  // the move goes on

  _stage->resize(480, 640);
  EXPECT_TRUE(_engine.tweensOf(*_app->bRenderStylePanel).empty());
  EXPECT_TRUE(_engine.tweensOf(*_app->bRenderStyles).empty());
  EXPECT_EQ(canvas.scaleX(), 1);
  EXPECT_EQ(canvas.scaleY(), 1);
  expectAt(canvas, (480 - canvas.width()) / 2, (640 - canvas.height()) / 2);
  // The resting places of state 1 on the new screen.
  expectAt(*_app->bRenderStylePanel, 480.0 / 80, 640 - 640.0 / 80);
  const DisplayObject& b = *_app->bRenderStyles;
  expectAt(b, -b.width(), 640 + b.height());
  // A resize reporting no size is ignored for layout.
  _stage->resize(0, 640);
  EXPECT_EQ(Vexelon::fsw, 0);
  expectAt(*_app->bRenderStylePanel, 480.0 / 80, 640 - 640.0 / 80);
}

// The picture on a resized window lies where, and as large as, a start at that size puts it;
// its sites stay, and a tap still lands on the picture pixel under it.
TEST_F(VexelonLayout, AResizeRefitsThePictureAsAStartAtThatSizeDoes) {
  const struct {
    int w, h;
  } sizes[] = {{320, 240}, {1280, 960}, {800, 480}, {480, 800}, {960, 1280}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
    launchEditor(size.w, size.h);
    const Bounds fresh = _app->canvas().getBounds(_stage.get());
    _app.reset();
    _stage.reset();

    launchEditor(640, 480);
    _app->canvas().setScale(2);  // zoomed in before the resize
    const uint32_t sites = _app->dizor().numSites();
    _stage->resize(size.w, size.h);
    const Bounds refit = _app->canvas().getBounds(_stage.get());
    EXPECT_NEAR(refit.x, fresh.x, 0.5);
    EXPECT_NEAR(refit.y, fresh.y, 0.5);
    EXPECT_NEAR(refit.width, fresh.width, 0.5);
    EXPECT_NEAR(refit.height, fresh.height, 0.5);
    EXPECT_EQ(_app->dizor().numSites(), sites);

    // A pen tap at the screen's middle adds the site at the picture's middle.
    frames(16);
    _app->dizor().clearSites();
    const double cx = size.w / 2.0;
    const double cy = size.h / 2.0;
    ASSERT_EQ(&_stage->pressTargetAt(cx, cy), _stage.get());
    _stage->pointerDown(cx, cy);
    _app->transformGesture().touch(1, cx, cy, TouchPhase::Down);
    frames(1);
    _stage->pointerUp(cx, cy);
    _app->transformGesture().touch(1, cx, cy, TouchPhase::Up);
    frames(8);
    ASSERT_EQ(_app->dizor().numSites(), 1u);
    const Site& s = *_app->dizor().sites().front();
    const double mx = (cx - refit.x) / refit.width * 640;
    const double my = (cy - refit.y) / refit.height * 480;
    EXPECT_NEAR(s.x, mx, 1.5);
    EXPECT_NEAR(s.y, my, 1.5);

    // The zoom's limits are those of that start: 1.1^-8 and 1.1^15 of the fitted size.
    const double fit = refit.width / 640;
    _app->transformGesture().wheel(cx, cy, -40);
    EXPECT_NEAR(_app->canvas().scaleX() / fit, std::pow(1.1, -8), 1e-9);
    _app->transformGesture().wheel(cx, cy, 60);
    EXPECT_NEAR(_app->canvas().scaleX() / fit, std::pow(1.1, 15), 1e-9);
    _app.reset();
    _stage.reset();
  }
}

}  // namespace
}  // namespace vexelon::testing
