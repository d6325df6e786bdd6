/*
 * Drives the editor's controls on a headless shell and checks what each press does, frame by
 * frame. Most tests launch the editor, press a control, step a counted number of frames and then
 * read state, tooltip and counters. The counts matter: an accepted press is followed by 8 frames
 * of touch delay, a deferred call runs in the 4th frame and a slide takes 32, so a check one frame
 * off would test something else. Tests that press repeatedly let these counters run out first,
 * since a press made too early is refused.
 */
#include <gtest/gtest.h>

#include "support/ShellHarness.h"
#include "ui/ActivityIndicator.h"

namespace vexelon::testing {
namespace {

class VexelonUI : public ShellTest {
 protected:
  void addSites(int n) {
    Dizor& d = _app->dizor();
    // Fills a grid of 40 columns, 10 apart, from (10, 10), so that no two sites of one call
    // coincide. Site 39 lies at (400, 10), site 40 starts the next row at (10, 20) and site 500
    // lies at (210, 130).
    for (int i = 0; i < n; ++i) d.addSite(10 + (i % 40) * 10, 10 + (i / 40) * 10);
  }
  // Steps frames until both the touch delay and the deferred call have run out, the two counters
  // that would make the next press be refused.
  void waitIdle() {
    while (access().touchDelay() != 0 || access().delayedFuncDelay() != 0) frames(1);
  }
};

TEST_F(VexelonUI, StatesMoveTheSixControlsInHalfASecond) {
  launchEditor();
  // With these sizes the margins are 640 / 80 = 8 and 480 / 80 = 6, so a control shown at the top
  // right stands at (632, 6).
  const double fw = 640, fh = 480, mx = fw / 80, my = fh / 80;
  struct Move {
    DisplayObject* control;
    Point shown;
    std::function<Point(const DisplayObject&)> hidden;
    bool fades;
  };
  // The hidden places depend on the control's own size, so they are functions, called only when
  // the position is checked.
  const auto rightTop = [fw](const DisplayObject& o) { return Point{fw + o.width(), -o.height()}; };
  const auto leftBottom = [fh](const DisplayObject& o) {
    return Point{-o.width(), fh + o.height()};
  };
  const std::vector<Move> moves = {
      {_app->bGeneratorPanel.get(), {fw - mx, my}, rightTop, false},
      {_app->bGenerator.get(), {fw - mx, my}, rightTop, true},
      {_app->bRenderStylePanel.get(), {mx, fh - my}, leftBottom, false},
      {_app->bRenderStyles.get(), {mx, fh - my}, leftBottom, true},
      {_app->bPenToggle.get(),
       {fw - mx, fh - my},
       [fw, fh](const DisplayObject&) {
         return Point{fw + 200, fh + 200};
       },
       false},
      {&access().uiTL(),
       {mx, my},
       [](const DisplayObject&) {
         return Point{-400, -400};
       },
       false},
  };
  // Which of the six each state shows, in the order above.
  const struct {
    // State 0 shows the buttons, 1 to 4 show one control each and -1 shows none. Each row differs
    // from the one before it, and the first from the state the editor starts in, so every step has
    // something to move.
    int state;
    std::vector<bool> shows;
  } states[] = {
      {1, {false, false, true, false, false, false}},
      {2, {true, false, false, false, false, false}},
      {3, {false, false, false, false, true, false}},
      {4, {false, false, false, false, false, true}},
      {-1, {false, false, false, false, false, false}},
      {0, {false, true, false, true, true, true}},
  };
  for (const auto& s : states) {
    SCOPED_TRACE("state " + std::to_string(s.state));
    _app->setUIState(s.state);
    EXPECT_EQ(_app->uiState(), s.state);
    // After 31 frames at least one tween must still run, and one frame later all must be done:
    // this pins the length to exactly 32 frames.
    frames(31);
    bool moving = false;
    for (size_t i = 0; i < moves.size(); ++i) {
      // One moving control is enough, because a control that is hidden in both the old and the new
      // state has nowhere to go.
      moving = moving || !_engine.tweensOf(*moves[i].control).empty();
    }
    EXPECT_TRUE(moving);
    frames(1);
    for (size_t i = 0; i < moves.size(); ++i) {
      const Move& m = moves[i];
      SCOPED_TRACE(m.control->name());
      const Point to = s.shows[i] ? m.shown : m.hidden(*m.control);
      EXPECT_DOUBLE_EQ(m.control->x(), to.x);
      EXPECT_DOUBLE_EQ(m.control->y(), to.y);
      if (m.fades) {
        EXPECT_EQ(m.control->alpha(), s.shows[i] ? 1 : 0);
      }
      EXPECT_TRUE(_engine.tweensOf(*m.control).empty());
    }
  }
  // The state it is in already: nothing moves.
  _app->setUIState(0);
  for (const Move& m : moves) EXPECT_TRUE(_engine.tweensOf(*m.control).empty());
}

TEST_F(VexelonUI, ButtonsOpenPanelsAndTheCanvasClosesThem) {
  launchEditor();
  press(*_app->bRenderStyles);
  EXPECT_EQ(_app->uiState(), 1);
  // The tooltip is read two frames after the press. The 32 frames that follow let the panel slide
  // in and the touch delay run out before the next press.
  frames(2);
  EXPECT_EQ(tooltipText(), "RENDERING STYLES");
  EXPECT_EQ(tooltipStyle(), 5);
  frames(32);
  // Presses on the panel's background are swallowed: it stays open.
  press(*_app->bRenderStylePanel->getChild<MovieClip>("bg"));
  _stage->pointerUp(0, 0);
  EXPECT_EQ(_app->uiState(), 1);
  tapCanvas();
  EXPECT_EQ(_app->uiState(), 0);
  frames(32);
  press(*_app->bGenerator);
  EXPECT_EQ(_app->uiState(), 2);
  frames(2);
  EXPECT_EQ(tooltipText(), "GENERATORS");
  EXPECT_EQ(tooltipStyle(), 5);
  frames(32);
  EXPECT_EQ(
      _app->bGeneratorPanel->getChild<MovieClip>("b_density")->getChild<TextField>("tf")->text(),
      "100");
  press(*_app->bGeneratorPanel->getChild<MovieClip>("bg"));
  _stage->pointerUp(0, 0);
  EXPECT_EQ(_app->uiState(), 2);
  tapCanvas();
  EXPECT_EQ(_app->uiState(), 0);
}

TEST_F(VexelonUI, GuardRefusesWhileAnythingIsPending) {
  launchEditor();
  // Expects state 0 to survive the press. It lifts the pointer itself, so that a refused press
  // leaves nothing held for the next check.
  const auto refused = [this](const char* why) {
    SCOPED_TRACE(why);
    press(*_app->bRenderStyles);
    _stage->pointerUp(0, 0);
    EXPECT_EQ(_app->uiState(), 0);
  };
  const auto accepted = [this](const char* why) {
    SCOPED_TRACE(why);
    press(*_app->bRenderStyles);
    EXPECT_EQ(_app->uiState(), 1);
    // A full delay of 8 shows that the press was taken just now. The steps after it bring back
    // state 0 with no tween or counter left, so the next case starts with only its own obstacle.
    EXPECT_EQ(access().touchDelay(), 8);
    _app->setUIState(0);
    frames(32);
    waitIdle();
  };

  // A deferred call counts down 4 frames and runs in the 4th.
  int ran = 0;
  _app->delayFunc([&ran] { ++ran; });
  refused("slot just filled");
  // Three of the four frames are gone, so the call still waits. Refused presses must not restart
  // the count: the call has to run in the very next frame.
  frames(3);
  refused("slot at 1");
  EXPECT_EQ(ran, 0);
  frames(1);
  EXPECT_EQ(ran, 1);
  accepted("slot run");

  // Every accepted press starts 8 frames of touch delay.
  press(*_app->bPenToggle);
  EXPECT_TRUE(editor().isGum());
  // Seven of the 8 frames leave the delay at 1, which still refuses; the eighth frees the
  // controls.
  frames(7);
  refused("touch delay at 1");
  frames(1);
  accepted("touch delay over");

  ASSERT_TRUE(
      _app->shareFlow().open(_app->dizor(), access().original0(), Vexelon::scaleToOriginal).ok());
  refused("share panel open");
  _app->shareFlow().closed();

  _app->activityIndicator0->show(0, 0xFFFFFF);
  refused("indicator over the canvas");
  _app->activityIndicator0->hide();
  _app->activityIndicator->show(0, 0xFFFFFF);
  // The guard is called directly here, so that the event can be examined: a refusal also stops its
  // propagation.
  Event e = Event::pointer(Event::MOUSE_DOWN, 0, 0);
  EXPECT_EQ(_app->canClick(e), 0);
  EXPECT_TRUE(e.propagationStopped());
  _app->activityIndicator->hide();

  // A finger down on the canvas.
  _stage->pointerDown(320, 240);
  // Written out instead of calling refused(), whose pointerUp would lift the finger that this case
  // needs to stay down.
  press(*_app->bRenderStyles);
  EXPECT_EQ(_app->uiState(), 0);
  _stage->pointerUp(320, 240);
  accepted("finger lifted");
}

TEST_F(VexelonUI, ClearArmsConfirmsAndTimesOut) {
  launchEditor();
  addSites(20);
  Dizor& d = _app->dizor();
  MovieClip& bg = access().clearBg();

  press(*_app->bClear);
  EXPECT_EQ(d.numSites(), 20u);
  EXPECT_EQ(access().clearConfirmTimeOut(), 256);
  EXPECT_FALSE(_app->bClear->cacheAsBitmap());
  frames(2);
  EXPECT_TRUE(bg.isPlaying());
  EXPECT_EQ(tooltipText(), "CLEAR ALL POINTS ?");
  EXPECT_EQ(tooltipStyle(), 6);
  // With the two frames above this makes 8, the whole touch delay; a confirming press any earlier
  // would be refused.
  frames(6);
  press(*_app->bClear);  // confirmed within 4 s
  // Confirming removes the 20 sites and leaves the 8 border points, which is border type 2.
  EXPECT_EQ(d.numSites(), 8u);
  EXPECT_EQ(d.boundsType, 2);
  EXPECT_EQ(access().clearConfirmTimeOut(), 0);
  EXPECT_EQ(bg.currentFrame(), 1);

  // Unconfirmed, the arming runs out after 256 frames and the next press arms again.
  waitIdle();
  addSites(20);
  press(*_app->bClear);
  // The counter reaches 0 in frame 256, while the background stops and returns to frame 1 in the
  // frame after.
  frames(256);
  EXPECT_EQ(access().clearConfirmTimeOut(), 0);
  EXPECT_TRUE(bg.currentFrame() > 1 || bg.isPlaying());
  frames(1);
  EXPECT_EQ(bg.currentFrame(), 1);
  EXPECT_FALSE(bg.isPlaying());
  EXPECT_TRUE(_app->bClear->cacheAsBitmap());
  press(*_app->bClear);
  // The 8 border points and the 20 added sites are all still there, so this press only armed the
  // control again.
  EXPECT_EQ(d.numSites(), 28u);
  EXPECT_EQ(access().clearConfirmTimeOut(), 256);

  // Another accepted press disarms at once; so does a press on the canvas.
  frames(8);
  press(*_app->bPenToggle);
  EXPECT_EQ(access().clearConfirmTimeOut(), 0);
  EXPECT_EQ(bg.currentFrame(), 1);
  waitIdle();
  press(*_app->bClear);
  EXPECT_EQ(access().clearConfirmTimeOut(), 256);
  frames(8);
  tapCanvas();
  EXPECT_EQ(access().clearConfirmTimeOut(), 0);
  EXPECT_EQ(d.numSites(), 28u);
}

TEST_F(VexelonUI, ClearCyclesTheBorderTypesWithTheirFrameSegments) {
  launchEditor();
  ASSERT_EQ(_app->dizor().numSites(), 0u);
  const struct {
    uint32_t sites;
    const char* label;
    // Each border type plays its own 8 frames of the control: from 9 it rests at 17, from 17 at
    // 25, and the third press jumps back to 1 and rests at 9.
    int firstFrame, restFrame;
  } steps[] = {
      {8, "BORDER : 8 POINTS", 9, 17},
      {0, "NO BORDER", 17, 25},
      {4, "BORDER : 4 POINTS", 1, 9},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.label);
    press(*_app->bClear);
    // The change comes at once, without a confirmation, even when the 8 border points are all
    // there is to lose.
    EXPECT_EQ(_app->dizor().numSites(), s.sites);
    EXPECT_EQ(_app->bClear->currentFrame(), s.firstFrame);
    EXPECT_TRUE(_app->bClear->isPlaying());
    EXPECT_FALSE(_app->bClear->cacheAsBitmap());
    frames(2);
    EXPECT_EQ(tooltipText(), s.label);
    EXPECT_EQ(tooltipStyle(), 6);
    frames(5);
    EXPECT_TRUE(_app->bClear->isPlaying());
    frames(1);
    EXPECT_FALSE(_app->bClear->isPlaying());
    EXPECT_EQ(_app->bClear->currentFrame(), s.restFrame);
    EXPECT_TRUE(_app->bClear->cacheAsBitmap());
    waitIdle();
  }
}

TEST_F(VexelonUI, StyleAndModifierPressesRenderFourFramesLater) {
  launchEditor();
  press(*_app->bRenderStyles);
  frames(32);
  waitIdle();
  EXPECT_EQ(style().number->text(), "1");
  const struct {
    MovieClip* button;
    const char* number;
    const char* label;
    // The modifiers last while the style stays the same. In the last row, plus wraps from style 27
    // to 1 and sets both back to 0, as the icons' frames show.
    int bannerFrame, outlineFrame, dotFrame, mixFrame, mixMod, outlineMod;
  } presses[] = {
      {style().plus, "2", "SCHEMATIC", 1, 5, 1, 1, 0, 0},
      {style().minus, "1", "ZOZAZOVOVAD", 1, 1, 1, 1, 0, 0},
      {style().minus, "27", "CONNECT THE DOTS", 1, 1, 2, 1, 0, 0},
      {style().mix, "27", "25% OPACITY", 1, 1, 2, 4, 1, 0},
      {style().outline, "27", "NO LINES", 1, 1, 2, 1, 1, 1},
      {style().outline, "27", "BLACK LINES", 1, 2, 2, 1, 1, 2},
      {style().plus, "1", "ZOZAZOVOVAD", 1, 1, 1, 1, 0, 0},
  };
  for (const auto& p : presses) {
    SCOPED_TRACE(p.label);
    const std::string before = style().number->text();
    press(*p.button);
    EXPECT_FALSE(p.button->visible());
    EXPECT_FALSE(tooltipShown());
    // The button is hidden from the press until the render in the 4th frame. Up to the 3rd the old
    // number must still stand.
    frames(3);
    EXPECT_EQ(style().number->text(), before);
    EXPECT_FALSE(p.button->visible());
    frames(1);
    EXPECT_TRUE(p.button->visible());
    EXPECT_EQ(style().number->text(), p.number);
    EXPECT_EQ(style().outlineIcon->currentFrame(), p.outlineFrame);
    EXPECT_EQ(style().dotIcon->currentFrame(), p.dotFrame);
    EXPECT_EQ(style().mixIcon->currentFrame(), p.mixFrame);
    EXPECT_EQ(_app->renderMixMod(), p.mixMod);
    EXPECT_EQ(_app->renderOutlineMod(), p.outlineMod);
    EXPECT_EQ(_app->shareFlow().finalRenderDirty(), 1);
    frames(2);
    EXPECT_EQ(tooltipText(), p.label);
    EXPECT_EQ(tooltipStyle(), p.bannerFrame);
    waitIdle();
    // Cleared by hand, so that the next row proves that its own press set the flag.
    _app->shareFlow().finalRenderDirtyFlag() = 0;
  }
  EXPECT_EQ(_app->renderStyleName(), "ZOZAZOVOVAD");
}

TEST_F(VexelonUI, StyleChangeShowsTheIndicatorAboveFiveHundredSites) {
  for (const int sites : {500, 501}) {
    SCOPED_TRACE(sites);
    // Gives each count a fresh shell. The calls stay paired with the framework's own: this
    // TearDown ends its SetUp, and the last SetUp here is ended by its TearDown.
    TearDown();
    SetUp();
    launchEditor();
    press(*_app->bRenderStyles);
    frames(32);
    waitIdle();
    addSites(sites);
    press(*style().plus);
    // The limit is strict: 500 sites show no indicator, 501 do. Four frames later the deferred
    // render has run and hidden it again.
    EXPECT_EQ(_app->activityIndicator0->visible(), sites > 500);
    EXPECT_FALSE(_app->activityIndicator->visible());
    frames(4);
    EXPECT_FALSE(_app->activityIndicator0->visible());
  }
}

}  // namespace
}  // namespace vexelon::testing
