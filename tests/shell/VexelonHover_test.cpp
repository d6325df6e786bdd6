#include <gtest/gtest.h>

#include <string>

#include "platform/display/MovieClip.h"
#include "support/ShellHarness.h"
#include "ui/HoverTip.h"

namespace vexelon::testing {
namespace {

class VexelonHover : public ShellTest {
 protected:
  // Rests the mouse on the control; the banner's text is up two frames after it shows.
  void restOn(DisplayObject& control) {
    const std::optional<Point> p = pointOn(control);
    ASSERT_TRUE(p.has_value()) << control.name();
    _stage->pointerMove(p->x, p->y);
    frames(HoverTip::REST_FRAMES + 1 + ToolTipModule::TEXT_DELAY_FRAMES);
  }
  void expectNamed(DisplayObject& control, const std::string& name) {
    SCOPED_TRACE(name);
    restOn(control);
    EXPECT_TRUE(tooltipShown());
    EXPECT_EQ(tooltipText(), name);
    _toolTipModule().hide();
  }
  ToolTipModule& _toolTipModule() { return _app->toolTipModule(); }
};

TEST_F(VexelonHover, RestingOnAControlShowsItsName) {
  launch();
  runTo(INTERACTIVE_FRAME + 64);
  expectNamed(*_app->bLoadPhoto, "LOAD A PHOTO");
  if (MovieClip* tour = access().tutoButton()) expectNamed(*tour, "TOUR");

  takePhoto();
  frames(48);
  const struct {
    DisplayObject* control;
    const char* name;
  } controls[] = {
      {_app->bTakePicture.get(), "TAKE A PHOTO"},
      {_app->bClear.get(), "CLEAR ALL POINTS"},
      {_app->bShare.get(), "SHARE"},
      {_app->bGenerator.get(), "GENERATORS"},
      {_app->bRenderStyles.get(), "RENDERING STYLES"},
      {_app->bPenToggle.get(), "PEN / GUM"},
  };
  for (const auto& c : controls) expectNamed(*c.control, c.name);

  _app->setUIState(Vexelon::UI_STATE_SHOW_RENDERING_STYLE_PANEL);
  frames(40);
  expectNamed(*style().plus, "NEXT STYLE");
  expectNamed(*style().outline, "OUTLINE MODIFIER");
  _app->setUIState(Vexelon::UI_STATE_SHOW_GENERATOR_PANEL);
  frames(40);
  expectNamed(*_app->bGeneratorPanel->getChild<MovieClip>("b_density"), "DENSITY");

  // The picture itself has no name; a click on a control brings none up.
  _app->setUIState(Vexelon::UI_STATE_SHOW_ALL_COLLAPSED);
  frames(40);
  _stage->pointerMove(320, 240);
  frames(3 * HoverTip::REST_FRAMES);
  EXPECT_FALSE(tooltipShown());
  const std::optional<Point> p = pointOn(*_app->bPenToggle);
  ASSERT_TRUE(p.has_value());
  _stage->pointerMove(p->x, p->y);
  _stage->pointerDown(p->x, p->y);
  _stage->pointerUp(p->x, p->y);
  frames(3 * HoverTip::REST_FRAMES);
  EXPECT_EQ(tooltipText(), "GUM");  // the toggle's own word, not the rest's name
}

// A photo given at start skips the start screen, and with it the tour's button: the first
// time, the tooltip says where the tour and the keys are, for a few seconds.
TEST_F(VexelonHover, AFirstStartWithAPhotoSaysOnceWhereTheTourAndTheKeysAre) {
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first start" : "second start");
    launch();
    frames(8);
    takePhoto();
    runTo(INTERACTIVE_FRAME + 8);
    if (first) {
      EXPECT_TRUE(tooltipShown());
      EXPECT_EQ(tooltipText(), Vexelon::START_HINT);
      EXPECT_EQ(tooltipStyle(), 2);
      frames(3 * Vexelon::FPS);
      EXPECT_EQ(tooltipText(), Vexelon::START_HINT);
      EXPECT_TRUE(tooltipShown());
      frames(2 * Vexelon::FPS);
      EXPECT_FALSE(tooltipShown());
    } else {
      frames(Vexelon::FPS);
      EXPECT_NE(tooltipText(), Vexelon::START_HINT);
    }
    _app.reset();
    _stage.reset();
  }
}

TEST_F(VexelonHover, AStartWithoutAPhotoNeedsNoHint) {
  launch();
  runTo(INTERACTIVE_FRAME + Vexelon::FPS);
  EXPECT_NE(tooltipText(), Vexelon::START_HINT);
  EXPECT_FALSE(_app->cookie.getBool(Vexelon::SETTING_START_HINT_SHOWN, false));
}

}  // namespace
}  // namespace vexelon::testing
