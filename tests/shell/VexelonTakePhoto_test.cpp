/*
 * Hands pictures directly to takePhoto and checks the state of the editor afterwards: canvas size
 * and place, scale, start buttons and render style. A good photo starts the editor anew whatever
 * was set before, while an empty one is refused and leaves everything untouched.
 */
#include <gtest/gtest.h>

#include "platform/display/DisplayRenderer.h"
#include "support/ShellHarness.h"

namespace vexelon::testing {
namespace {

class VexelonTakePhoto : public ShellTest {};

TEST_F(VexelonTakePhoto, RestartsTheEditorOnEveryPhoto) {
  storeSetting([](SettingsStore& s) { s.setBool(Vexelon::COOKIE_TUTORIAL_SEEN, true); });
  launch();
  runTo(INTERACTIVE_FRAME);
  ASSERT_NE(access().tutoButton(), nullptr);

  ASSERT_TRUE(_app->takePhoto(makePicture(1280, 960, false, 0xFF336699)).ok());
  // The photo is 1280 wide and the canvas 640, so one canvas pixel stands for two of the original.
  EXPECT_EQ(Vexelon::scaleToOriginal, 2);
  EXPECT_EQ(_app->canvas().width(), 640);
  EXPECT_EQ(_app->canvas().height(), 480);
  EXPECT_EQ(_app->canvas().bitmapData()->getPixel32(320, 240), 0xFF336699u);
  // The screen shows the engine's picture in place.
  BitmapData screen = makePicture(640, 480, false, 0xFF000000);
  ASSERT_TRUE(DisplayRenderer::render(*_stage, screen).ok());
  EXPECT_EQ(screen.getPixel32(320, 240), 0xFF336699u);
  EXPECT_EQ(access().tutoButton(), nullptr);
  EXPECT_EQ(access().heartButton(), nullptr);
  EXPECT_EQ(access().supportButton(), nullptr);
  EXPECT_EQ(access().uiInited(), 1);
  EXPECT_EQ(style().number->text(), "1");
  for (MovieClip* c : {_app->bPenToggle.get(), _app->bGenerator.get(), _app->bRenderStyles.get(),
                       _app->bClear.get()}) {
    EXPECT_EQ(c->alpha(), 1) << c->name();
  }
  EXPECT_EQ(_app->bShare->alpha(), 0.5);

  frames(48);
  press(*_app->bRenderStyles);
  frames(32);
  press(*style().plus);
  frames(12);
  ASSERT_EQ(style().number->text(), "2");
  // Fitted to a turned screen of 480 x 640, the photo grows by 1.6 to exactly that size. Centring
  // gives (640 - 480) / 2 = 80 and (480 - 640) / 2 = -80.
  ASSERT_TRUE(_app->takePhoto(makePicture(300, 400, false, 0xFF000000)).ok());
  // An upright photo on a landscape screen is fitted as if the screen were turned, and
  // overhangs equally at the top and the bottom.
  EXPECT_EQ(_app->canvas().width(), 480);
  EXPECT_EQ(_app->canvas().height(), 640);
  EXPECT_EQ(_app->canvas().x(), 80);
  EXPECT_EQ(_app->canvas().y(), -80);
  EXPECT_EQ(style().number->text(), "1");
  EXPECT_EQ(_app->renderStyleName(), "ZOZAZOVOVAD");
  EXPECT_EQ(_app->uiState(), 1);  // a new photo leaves the state as it was
}

TEST_F(VexelonTakePhoto, AFailedPhotoChangesNothing) {
  storeSetting([](SettingsStore& s) { s.setBool(Vexelon::COOKIE_TUTORIAL_SEEN, true); });
  launch();
  // Tried once during the start and once when the controls are ready, as the refusal must hold in
  // both phases.
  EXPECT_FALSE(_app->takePhoto(BitmapData()).ok());
  runTo(INTERACTIVE_FRAME);
  EXPECT_FALSE(_app->takePhoto(BitmapData()).ok());
  EXPECT_NE(access().tutoButton(), nullptr);
  EXPECT_EQ(access().uiInited(), 0);
  EXPECT_EQ(_app->canvas().width(), 0);
  EXPECT_EQ(Vexelon::scaleToOriginal, 1);
}

}  // namespace
}  // namespace vexelon::testing
