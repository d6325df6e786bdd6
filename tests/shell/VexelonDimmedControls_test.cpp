#include <gtest/gtest.h>

#include <string>

#include "support/ShellHarness.h"

namespace vexelon::testing {
namespace {

class VexelonDimmedControls : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    storeSetting([](SettingsStore& s) { s.setBool(Vexelon::COOKIE_TUTORIAL_SEEN, true); });
  }
};

TEST_F(VexelonDimmedControls, ControlsThatCanDoNothingHereAreDimmedAndIgnoreTaps) {
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "every service present" : "no service");
    _services.camera = {};
    _services.rate = {};
    _services.mail = {};
    _services.camera.supported = present;
    _services.rate.supported = present;
    _services.mail.supported = present;
    launch();
    // The intro buttons have faded in; the photo buttons pulse.
    runTo(INTERACTIVE_FRAME + 144 + 160);
    MovieClip& camera = *_app->bTakePicture;
    MovieClip& heart = *access().heartButton();
    MovieClip& support = *access().supportButton();
    const double expected = present ? 1 : Vexelon::DIMMED_ALPHA;
    EXPECT_EQ(heart.alpha(), expected);
    EXPECT_EQ(support.alpha(), expected);
    EXPECT_EQ(_engine.tweensOf(camera).empty(), !present) << "a dimmed button pulses";
    if (!present) {
      EXPECT_EQ(camera.alpha(), Vexelon::DIMMED_ALPHA);
    }

    click(heart);
    click(support);
    EXPECT_EQ(_services.rate.calls.size(), present ? 2U : 0U);  // setUp, then show
    EXPECT_EQ(_services.mail.sent.size(), present ? 1U : 0U);
    if (present) {
      _stage.reset();
      _app.reset();
      continue;
    }

    // T says why it does nothing; a tap on the button does nothing at all.
    click(camera);
    frames(8);
    EXPECT_TRUE(_services.camera.calls.empty());
    EXPECT_EQ(camera.currentFrame(), 1);
    EXPECT_FALSE(tooltipShown());
    _app->onKey("T");
    frames(2);
    EXPECT_TRUE(tooltipShown());
    EXPECT_EQ(tooltipText(), Vexelon::NO_CAMERA_ALERT);
    EXPECT_TRUE(_services.camera.calls.empty());

    // In the editor it stays dimmed, and a press on it draws nothing.
    takePhoto();
    frames(48);
    EXPECT_EQ(camera.alpha(), Vexelon::DIMMED_ALPHA);
    const uint32_t sites = _app->dizor().numSites();
    click(camera);
    frames(8);
    EXPECT_EQ(_app->dizor().numSites(), sites);
    _stage.reset();
    _app.reset();
  }
}

}  // namespace
}  // namespace vexelon::testing
