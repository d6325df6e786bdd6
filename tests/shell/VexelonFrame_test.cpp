/*
 * Checks the work the shell does frame by frame: counting down a delayed function, asking for full
 * screen, watching the site count, blinking the saved sign and easing the pen and gum icon. Each
 * test launches the shell, advances a known number of frames and compares the state at exact
 * frames.
 */
#include <gtest/gtest.h>

#include "support/ShellHarness.h"
#include "ui/Razarava.h"

namespace vexelon::testing {
namespace {

class VexelonFrame : public ShellTest {
 protected:
  void TearDown() override {
    // The request is set through a static call and outlives the test, while its lambda holds
    // references to the test's locals; left in place, a later launch could call it after they are
    // gone.
    Razarava::setFullScreenRequest(nullptr);
    ShellTest::TearDown();
  }
};

TEST_F(VexelonFrame, RunsOnlyFromTheFirstPhotoAndOnlyOnce) {
  launch();
  runTo(INTERACTIVE_FRAME);
  int ran = 0;
  // The delay stays at 4 until the first photo, then falls by one a frame, so the function runs on
  // the fourth frame after it.
  _app->delayFunc([&ran] { ++ran; });
  frames(10);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(access().delayedFuncDelay(), 4);
  takePhoto();
  frames(3);
  EXPECT_EQ(ran, 0);
  frames(1);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(access().delayedFuncDelay(), 0);

  // Another photo wires nothing twice: still one count a frame.
  takePhoto();
  _app->delayFunc([&ran] { ++ran; });
  frames(3);
  EXPECT_EQ(ran, 1);
  frames(1);
  EXPECT_EQ(ran, 2);
}

TEST_F(VexelonFrame, AssertsFullScreenAtFrame511AndEvery1024After) {
  std::vector<int> at;
  Razarava::setFullScreenRequest([&](Stage&) { at.push_back(access().fcnt()); });
  launchEditor();
  ASSERT_EQ(at, std::vector<int>{0});  // the restart asks once
  // Stops at count 2600: 511 + 1024 = 1535 and 1535 + 1024 = 2559 fall inside, the next one, 3583,
  // does not.
  frames(2600 - access().fcnt());
  EXPECT_EQ(at, (std::vector<int>{0, 511, 1535, 2559}));
}

TEST_F(VexelonFrame, MarksTheFinalRenderOutOfDateWhenTheSiteCountChanges) {
  launchEditor();
  _app->shareFlow().finalRenderDirtyFlag() = 0;
  frames(1);
  EXPECT_EQ(_app->shareFlow().finalRenderDirty(), 0);
  _app->dizor().addSite(5, 5);
  frames(1);
  EXPECT_EQ(_app->shareFlow().finalRenderDirty(), 1);
}

TEST_F(VexelonFrame, SavedSignBlinksEightFramesOnEightOffEightTimes) {
  launchEditor();
  MovieClip& ok = _app->shareFlow().okSign();
  Vexelon::bitmapAddedToGalleryConfirmTimeOut = 128;
  std::string pattern;
  for (int i = 0; i < 128; ++i) {
    frames(1);
    pattern += ok.parent() == _app.get() && ok.visible() ? '#' : '.';
  }
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += "########........";
  EXPECT_EQ(pattern, expected);
  EXPECT_EQ(ok.parent(), _app.get());
  // The 128 frames end on an off phase, so the sign is hidden but still attached; the 129th frame
  // detaches it.
  frames(1);
  EXPECT_EQ(ok.parent(), nullptr);
  EXPECT_EQ(Vexelon::bitmapAddedToGalleryConfirmTimeOut, -1);
}

TEST_F(VexelonFrame, ToggleIconEasesTowardsTheGumAndBackToThePen) {
  launchEditor();
  press(*_app->bPenToggle);
  EXPECT_TRUE(editor().isGum());
  std::vector<int> shown;
  for (int i = 0; i < 30; ++i) {
    frames(1);
    shown.push_back(_app->bPenToggle->currentFrame());
  }
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 9),
            (std::vector<int>{10, 18, 25, 31, 36, 40, 44, 47, 50}));
  EXPECT_EQ(shown[24], 63);
  EXPECT_EQ(shown[25], 64);  // the 26th step, and from then on
  EXPECT_EQ(shown[29], 64);
  EXPECT_EQ(tooltipText(), "GUM");
  EXPECT_EQ(tooltipStyle(), 4);

  press(*_app->bPenToggle);
  EXPECT_FALSE(editor().isGum());
  int steps = 0;
  // The limit of 100 keeps an icon that never gets back from hanging the test.
  while (_app->bPenToggle->currentFrame() > 1 && steps < 100) {
    frames(1);
    ++steps;
  }
  EXPECT_EQ(steps, 26);
  frames(1);
  EXPECT_EQ(tooltipText(), "PEN");
  EXPECT_EQ(tooltipStyle(), 3);
}

}  // namespace
}  // namespace vexelon::testing
