/*
 * Rests the mouse on one control after another in the running app and checks the name its banner
 * then shows. Each check goes through expectNamed, which moves the pointer, waits, compares the
 * text and hides the banner. The app is taken from state to state on the way, because the named
 * controls belong to different panels.
 */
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
  // Hiding the banner at the end keeps a leftover from answering for the next control.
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
  // The tour button may be absent, and is then passed over.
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
  expectNamed(access().plus(), "NEXT STYLE");
  expectNamed(access().outline(), "OUTLINE MODIFIER");
  _app->setUIState(Vexelon::UI_STATE_SHOW_GENERATOR_PANEL);
  frames(40);
  expectNamed(*_app->bGeneratorPanel->getChild<MovieClip>("b_density"), "DENSITY");

  // The picture itself has no name; a click on a control brings none up.
  _app->setUIState(Vexelon::UI_STATE_SHOW_ALL_COLLAPSED);
  frames(40);
  _stage->pointerMove(320, 240);
  // Three rest periods leave a banner ample time to come up, so its absence means something.
  frames(3 * HoverTip::REST_FRAMES);
  EXPECT_FALSE(tooltipShown());
  const std::optional<Point> p = pointOn(*_app->bPenToggle);
  ASSERT_TRUE(p.has_value());
  _stage->pointerMove(p->x, p->y);
  // The press follows the move with no frame between, so the pointer has not rested yet.
  _stage->pointerDown(p->x, p->y);
  _stage->pointerUp(p->x, p->y);
  frames(3 * HoverTip::REST_FRAMES);
  EXPECT_EQ(tooltipText(), "GUM");  // the toggle's own word, not the rest's name
}

}  // namespace
}  // namespace vexelon::testing
