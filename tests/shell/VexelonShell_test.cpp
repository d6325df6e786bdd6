/*
 * Checks the app as a whole: the layers it builds on the stage, the title's fade, settings that
 * replace built-in values, its removal, and a start without artwork. The app builds nothing until
 * it is added to a stage, and it then puts its indicator and tooltips on that stage beside itself,
 * so leaving has to take those away too. Most tests let the harness launch the app and then step
 * it frame by frame; the first one builds it by hand to see it before it has a stage. Settings and
 * assets must be in place before the launch.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ConsoleOn.h"
#include "support/ShellHarness.h"
#include "ui/ActivityIndicator.h"

namespace vexelon::testing {
namespace {

class VexelonShell : public ShellTest {};

TEST_F(VexelonShell, SetsUpOnTheStageInLayers) {
  // Done step by step instead of through launch, because the empty app has to be observed between
  // its construction and its joining the stage.
  _stage = std::make_unique<Stage>(640, 480);
  Result<SettingsStore> store = SettingsStore::open(Vexelon::COOKIE_NAME);
  ASSERT_TRUE(store.ok());
  _app = std::make_shared<Vexelon>(_engine, _assets, _services, std::move(store).value());
  EXPECT_EQ(Vexelon::instance, _app.get());
  EXPECT_EQ(_app->numChildren(), 0);  // waits for the stage
  _stage->addChild(_app);

  EXPECT_EQ(_stage->frameRate(), 64);
  EXPECT_EQ(_stage->color(), 0x000000u);
  EXPECT_FALSE(_app->mouseEnabled());
  // Bottom to top: canvas, the canvas's indicator, the controls, the title.
  ASSERT_EQ(_app->numChildren(), 4);
  EXPECT_EQ(_app->getChildAt(0), &_app->canvas());
  EXPECT_EQ(_app->getChildAt(1), _app->activityIndicator0.get());
  EXPECT_EQ(_app->getChildAt(3), access().title());
  const auto* ui = _app->getChildAt(2)->asContainer();
  ASSERT_NE(ui, nullptr);
  EXPECT_FALSE(ui->mouseEnabled());
  // The order is part of the check, as later children are drawn over earlier ones.
  const std::vector<DisplayObject*> layer = {
      _app->bRenderStyles.get(),  _app->bRenderStylePanel.get(),
      _app->bPenToggle.get(),     _app->bUndoRedo.get(),
      &access().uiTL(),           _app->bGenerator.get(),
      _app->bGeneratorPanel.get()};
  ASSERT_EQ(ui->numChildren(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ui->getChildAt(i), layer[i]) << i;
  const std::vector<DisplayObject*> group = {_app->bClear.get(), _app->bLoadPhoto.get(),
                                             _app->bShare.get(), _app->bTakePicture.get()};
  // The four buttons begin at child 1 of their group, hence the i + 1.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(access().uiTL().getChildAt(i + 1), group[i]) << i;
  // Over the shell, on the stage: the indicator over everything, then the tooltips.
  EXPECT_EQ(_stage->getChildIndex(*_app->activityIndicator), 1);
  EXPECT_EQ(_stage->getChildIndex(_app->toolTipModule()), 2);

  // The editing controls wait at half opacity; everything starts off the screen.
  for (DisplayObject* c : {static_cast<DisplayObject*>(_app->bRenderStyles.get()),
                           static_cast<DisplayObject*>(_app->bPenToggle.get()),
                           static_cast<DisplayObject*>(_app->bClear.get()),
                           static_cast<DisplayObject*>(_app->bShare.get()),
                           static_cast<DisplayObject*>(_app->bGenerator.get())}) {
    EXPECT_EQ(c->alpha(), 0.5) << c->name();
  }
  // Both lie 200 pixels outside the 640 x 480 screen: the generator at 840, -200 past the top
  // right corner, the pen toggle at 840, 680 past the bottom right.
  EXPECT_EQ(_app->bGenerator->x(), 640 + 200);
  EXPECT_EQ(_app->bGenerator->y(), -200);
  EXPECT_EQ(_app->bPenToggle->x(), 640 + 200);
  EXPECT_EQ(_app->bPenToggle->y(), 480 + 200);
  // Twice its own width to the left, so the button is out of sight whatever the size of its
  // artwork. The camera button does the same upwards with its height.
  EXPECT_EQ(_app->bClear->x(), -2 * _app->bClear->width());
  EXPECT_EQ(_app->bClear->y(), 160);
  EXPECT_EQ(_app->bTakePicture->x(), 160);
  EXPECT_EQ(_app->bTakePicture->y(), -2 * _app->bTakePicture->height());
  EXPECT_EQ(_app->dizor().boundsType, 1);
  EXPECT_EQ(_app->bPenToggle->currentFrame(), 1);
  EXPECT_EQ(_app->bClear->currentFrame(), 1);
  EXPECT_EQ(access().clearBg().currentFrame(), 1);
}

TEST_F(VexelonShell, TitleFadesInFromATenthAndOutFromTwoToThreeSeconds) {
  launch();
  MovieClip* title = access().title();
  ASSERT_NE(title, nullptr);
  // Fitted into 0.4 of the screen and centred, two pixels right.
  EXPECT_NEAR(std::max(title->width() / 256, title->height() / 192), 1, 1e-9);
  // Whole-pixel centring: a title 256 wide would give (384 >> 1) + 2 = 194, and one 192 high would
  // give 288 >> 1 = 144.
  EXPECT_EQ(title->x(), (static_cast<int>(640 - title->width()) >> 1) + 2);
  EXPECT_EQ(title->y(), static_cast<int>(480 - title->height()) >> 1);

  // At 64 frames a second, a tenth of a second falls between frames 6 and 7, so the title is still
  // clear after 6 frames and faintly visible after 8.
  frames(6);  // 0.094 s
  EXPECT_EQ(title->alpha(), 0);
  frames(2);
  EXPECT_GT(title->alpha(), 0);
  double last = title->alpha();
  // Frame 128 is the two-second mark. Each single frame must raise the opacity, so a fade that
  // stalls or jumps back is caught at the frame where it happens.
  while (_frame < 128) {  // rising until 2 s
    frames(1);
    EXPECT_GT(title->alpha(), last) << _frame;
    last = title->alpha();
  }
  EXPECT_GT(last, 0.8);
  while (_frame < TITLE_FRAMES - 1) {  // falling until 3 s
    frames(1);
    EXPECT_LT(title->alpha(), last) << _frame;
    last = title->alpha();
  }
  EXPECT_EQ(title->parent(), _app.get());
  // The title is still a child on the last frame of the fade and is removed on the next, which
  // leaves three of the four layers.
  frames(1);
  EXPECT_EQ(access().title(), nullptr);
  EXPECT_EQ(_app->numChildren(), 3);
}

TEST_F(VexelonShell, SettingsOverrideTheBuiltInAddresses) {
  storeSetting([](SettingsStore& s) {
    s.setString(Vexelon::SETTING_APP_ID, "org.example.test");
    s.setBool(Vexelon::COOKIE_TUTORIAL_SEEN, true);
    s.setString(Vexelon::SETTING_SUPPORT_ADDRESS, "help@example.org");
    s.setString(Vexelon::SETTING_WEB_PAGE, "https://example.org/app");
  });
  // Rating is switched off so that the heart button falls back on sharing, whose text ends with
  // the web page from the settings.
  _services.rate.supported = false;
  _services.share.supported = true;
  _services.mail.supported = true;
  launch();
  EXPECT_EQ(Vexelon::APP_ID, "org.example.test");
  runTo(INTERACTIVE_FRAME);
  click(*access().heartButton());
  click(*access().supportButton());
  EXPECT_EQ(_services.share.calls,
            std::vector<std::string>{"Vexelon | Vexelon, create stunning Art with your "
                                     "Photos!\nhttps://example.org/app"});
  ASSERT_EQ(_services.mail.sent.size(), 1u);
  EXPECT_EQ(_services.mail.sent[0].to, "help@example.org");
}

TEST_F(VexelonShell, LeavingTheStageTakesItsListenersAndWidgetsAlong) {
  launchEditor();
  ASSERT_EQ(_stage->numChildren(), 3);
  int ran = 0;
  // Still pending when the app leaves the stage. Neither the frames nor the pointer and resize
  // events sent afterwards may run it or reach the released app.
  _app->delayFunc([&ran] { ++ran; });
  _stage->removeChild(*_app);
  EXPECT_EQ(_stage->numChildren(), 0);
  EXPECT_FALSE(_stage->hasEventListener(Event::ENTER_FRAME));
  EXPECT_FALSE(_stage->hasEventListener(Event::MOUSE_DOWN));
  EXPECT_FALSE(_stage->hasEventListener(Event::RESIZE));
  _app.reset();
  frames(8);
  _stage->pointerDown(10, 10);
  _stage->resize(320, 200);
  EXPECT_EQ(ran, 0);
}

TEST_F(VexelonShell, MissingArtworkIsReportedYetTheShellRuns) {
  // The harness's normal artwork has to pass first, so that the failure below is due to the empty
  // folder alone.
  EXPECT_TRUE(Vexelon::checkArtwork(_assets).ok());
  std::filesystem::create_directories(_dir / "art");
  _assets = AssetLibrary((_dir / "art").string());
  const Status checked = Vexelon::checkArtwork(_assets);
  ASSERT_FALSE(checked.ok());
  EXPECT_NE(checked.error().message.find("Title"), std::string::npos);

  const ConsoleOn on;
  ::testing::internal::CaptureStderr();
  launch();
  // Goes through the title, the controls' entry and a photo, so the parts that would use the
  // missing artwork are all run without it.
  runTo(INTERACTIVE_FRAME + 100);
  takePhoto();
  frames(64);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("BClear"), std::string::npos);
  EXPECT_EQ(_app->uiState(), 0);
  EXPECT_EQ(_app->canvas().width(), 640);
}

}  // namespace
}  // namespace vexelon::testing
