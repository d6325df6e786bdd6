#include "ui/IntroHelperModule.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/GalleryErrorCode.h"
#include "support/ShellHarness.h"

namespace vexelon::testing {
namespace {

constexpr int STEP = IntroHelperModule::STEP_DURATION;
constexpr double TURN = IntroHelperModule::CLOCK_CONSTANT_ROTATION_STEP;

// Difference of two rotations, in (−180, 180].
double turnBetween(double from, double to) {
  return std::remainder(to - from, 360.0);
}

class IntroHelperModuleTest : public ShellTest {
 protected:
  // The first launch starts the introduction 1.5 s after the slide-in.
  static constexpr int ARRIVAL_FRAME = INTERACTIVE_FRAME + 96;

  // Launches for the first time and runs to the frame the introduction arrives on.
  IntroHelperModule* startIntro(int w = 640, int h = 480) {
    launch(w, h);
    runTo(ARRIVAL_FRAME - 1);
    EXPECT_EQ(access().introHelperModule(), nullptr);
    frames(1);
    return access().introHelperModule();
  }

  // The clock's rotation that aims the pointer at (relX, relY) of the stage.
  double aim(double relX, double relY) const {
    const double cx = _stage->stageWidth() >> 1;
    const double cy = _stage->stageHeight() >> 1;
    const double tx = _stage->stageWidth() * relX;
    const double ty = _stage->stageHeight() * relY;
    return std::atan2(ty - cy, tx - cx) * 180 / std::numbers::pi + 85;
  }

  // The five buttons the cards dim, in the order of the bits the tests use.
  std::array<MovieClip*, 5> buttons() const {
    return {_app->bShare.get(), _app->bPenToggle.get(), _app->bRenderStyles.get(),
            _app->bClear.get(), _app->bGenerator.get()};
  }

  void tell(const char* type) { _app->dispatchEvent(Event(type)); }
};

TEST_F(IntroHelperModuleTest, FirstLaunchStartsTheIntroductionOnTheStartScreen) {
  IntroHelperModule* started = startIntro();
  ASSERT_NE(started, nullptr);
  IntroHelperModule& intro = *started;
  Result<SettingsStore> stored = SettingsStore::open(Vexelon::COOKIE_NAME);
  ASSERT_TRUE(stored.ok());
  EXPECT_TRUE(stored->getBool(Vexelon::COOKIE_TUTORIAL_SEEN));

  // Card 1 before any step, its first frame already counted; the clock waits hidden.
  EXPECT_EQ(intro.step(), 0);
  EXPECT_EQ(intro.currentFrame(), 0);
  EXPECT_EQ(intro.stepFrames(), 1);
  EXPECT_TRUE(intro.running());
  ASSERT_NE(intro.cards(), nullptr);
  EXPECT_EQ(intro.cards()->currentFrame(), 1);
  EXPECT_EQ(intro.cards()->totalFrames(), 9);
  EXPECT_FALSE(intro.clock()->visible());
  EXPECT_TRUE(intro.clock()->cacheAsBitmap());
  EXPECT_NEAR(turnBetween(aim(0, 0), intro.clock()->rotation()), TURN, 1e-9);
  EXPECT_EQ(_app->uiState(), Vexelon::UI_STATE_FOCUS_TL);
  EXPECT_EQ(_engine.tweensOf(*_app->bLoadPhoto).size(), 1u);

  // Only the invisible zone takes a press; the cards and the clock let presses through.
  EXPECT_EQ(intro.zone()->alpha(), 0);
  EXPECT_EQ(&_stage->pressTargetAt(320, 240), intro.zone());
  EXPECT_FALSE(intro.mouseEnabled());
  EXPECT_FALSE(intro.cards()->mouseEnabled());
  EXPECT_FALSE(intro.clock()->mouseEnabled());

  // The pointer pulses between 1 and 0.25, a second each way.
  ASSERT_NE(intro.pointer(), nullptr);
  frames(64);
  EXPECT_NEAR(intro.pointer()->alpha(), 0.25, 1e-9);
  frames(64);
  EXPECT_NEAR(intro.pointer()->alpha(), 1, 1e-9);
}

TEST_F(IntroHelperModuleTest, ACardEvery511FramesEachSettingUpItsControlAndTheLoopWraps) {
  IntroHelperModule* started = startIntro();
  ASSERT_NE(started, nullptr);
  IntroHelperModule& intro = *started;
  const std::array<MovieClip*, 5> b = buttons();
  enum { SHARE = 1, PEN = 2, STYLES = 4, CLEAR = 8, GENERATOR = 16, SAME = -1 };
  struct Card {
    int state;
    bool clock;
    std::optional<Point> corner;  // none: the aim carries on from the card before
    int focused;                  // buttons at opacity 1, the others at 0.5
  };
  const Card cards[10] = {
      {},
      {4, true, Point{0.25, 0}, 0},
      {2, false, Point{1, 0}, GENERATOR},
      {3, false, std::nullopt, PEN},
      {-1, false, std::nullopt, 0},
      {1, false, Point{0, 1}, STYLES},
      {1, false, Point{0, 1}, STYLES},
      {4, true, Point{0, 0.25}, SHARE | CLEAR},
      {0, true, std::nullopt, 0},
      {4, false, std::nullopt, SAME},
  };
  MovieClip& clearBg = access().clearBg();
  std::array<double, 5> opacities{};
  double rotationAtChange = 0;
  double alpha = 1;
  int thetaFrames = 0;
  int maxToggle = 1;
  double spin = 1;

  // Card 1 already counts its first frame; then 2 … 9, 1, 2.
  for (int k = 1; k <= 10; ++k) {
    const int card = 1 + k % 9;
    const int shown = intro.currentFrame();
    SCOPED_TRACE("card " + std::to_string(card));
    for (int f = (k == 1 ? 2 : 1); f <= STEP; ++f) {
      const double rotation0 = intro.clock()->rotation();
      const int toggle0 = _app->bPenToggle->currentFrame();
      for (int i = 0; i < 5; ++i) opacities[i] = b[i]->alpha();
      frames(1);
      // The fades: a quarter of the way up on the first 7 frames, down on the last 8.
      if (f < 8) alpha += (1 - alpha) / 4;
      if (f > STEP - 8) alpha *= 0.75;
      ASSERT_NEAR(intro.cards()->alpha(), alpha, 1e-12) << f;
      ASSERT_EQ(intro.clock()->alpha(), intro.cards()->alpha());
      if (f == STEP) break;
      ASSERT_EQ(intro.currentFrame(), shown) << f;
      ASSERT_EQ(intro.stepFrames(), f);
      // What each card does on every frame.
      const double turned = turnBetween(rotation0, intro.clock()->rotation());
      switch (shown) {
        case 3: {
          ASSERT_NEAR(turned, TURN, 1e-9);
          const int toggle = _app->bPenToggle->currentFrame();
          MovieClip& finger = *intro.cards()->getChild<MovieClip>("finger_anim");
          if (finger.currentFrame() < 128) {
            ASSERT_LE(toggle, toggle0) << f;
          } else {
            ASSERT_GE(toggle, toggle0) << f;
          }
          maxToggle = std::max(maxToggle, toggle);
          break;
        }
        case 4: {
          ASSERT_EQ(turned, 0);
          ASSERT_EQ(_app->bPenToggle->currentFrame(), 1);
          const double theta = 0.05 * ++thetaFrames;
          MovieClip& zoomPan = *intro.cards()->getChild<MovieClip>("zoompan_anim");
          ASSERT_NEAR(zoomPan.x(), -160 + 12 * std::sin(theta), 1e-9);
          ASSERT_NEAR(zoomPan.y(), -160 + 12 * std::cos(theta), 1e-9);
          ASSERT_TRUE(zoomPan.isPlaying());
          break;
        }
        case 7:
          ASSERT_NEAR(turned, TURN, 1e-9);
          ASSERT_TRUE(clearBg.isPlaying());
          break;
        case 8:
          spin *= 1.01;
          ASSERT_NEAR(turned, std::remainder(spin, 360.0), 1e-6) << f;
          break;
        case 9:
          ASSERT_EQ(turned, 0);
          break;
        default:
          ASSERT_NEAR(turned, TURN, 1e-9);
      }
    }
    // The step's 511th frame shows the next card.
    const Card& c = cards[card];
    EXPECT_EQ(intro.currentFrame(), card);
    EXPECT_EQ(intro.cards()->currentFrame(), card);
    EXPECT_EQ(intro.step(), k);
    EXPECT_EQ(intro.stepFrames(), 0);
    EXPECT_EQ(_app->uiState(), c.state);
    EXPECT_EQ(intro.clock()->visible(), c.clock);
    const double rotation = intro.clock()->rotation();
    if (c.corner) {
      EXPECT_NEAR(turnBetween(aim(c.corner->x, c.corner->y), rotation), 0, 1e-9);
    } else if (card != 9) {
      EXPECT_NEAR(turnBetween(rotationAtChange, rotation), STEP * TURN, 1e-6);
    }
    rotationAtChange = rotation;
    // (The state moves of the shell fade the generator and style buttons after this.)
    for (int i = 0; i < 5; ++i) {
      const double expected = c.focused == SAME             ? opacities[i]
                              : (c.focused & (1 << i)) != 0 ? 1
                                                            : 0.5;
      EXPECT_EQ(b[i]->alpha(), expected) << b[i]->name();
    }
    // What the card changes once.
    const bool pulsing = !_engine.tweensOf(*_app->bLoadPhoto).empty();
    if (card == 2) {
      EXPECT_FALSE(pulsing);
      EXPECT_EQ(_app->bLoadPhoto->alpha(), 1);
    } else if (card == 9) {
      EXPECT_TRUE(pulsing);
    } else if (card == 3) {
      EXPECT_TRUE(intro.cards()->getChild<MovieClip>("finger_anim")->isPlaying());
    } else if (card == 4) {
      EXPECT_EQ(_app->bPenToggle->currentFrame(), 1);
    } else if (card == 8) {
      EXPECT_FALSE(clearBg.isPlaying());
      EXPECT_EQ(clearBg.currentFrame(), 1);
      spin = 1;
    }
  }
  // Card 3's finger drew, then erased, and the toggle icon went towards the gum with it.
  EXPECT_GT(maxToggle, 32);
}

TEST_F(IntroHelperModuleTest, ATapOnTheZoneShowsTheNextCardAtItsCurrentOpacity) {
  IntroHelperModule* started = startIntro();
  ASSERT_NE(started, nullptr);
  IntroHelperModule& intro = *started;
  frames(200);
  click(*intro.zone());
  EXPECT_EQ(intro.currentFrame(), 2);
  EXPECT_EQ(intro.stepFrames(), 0);
  EXPECT_EQ(intro.cards()->alpha(), 1);
  EXPECT_EQ(_app->uiState(), Vexelon::UI_STATE_SHOW_GENERATOR_PANEL);

  // Two frames into the fade-out: the next card starts there and fades in.
  frames(505);
  const double faded = 0.75 * 0.75;
  EXPECT_DOUBLE_EQ(intro.cards()->alpha(), faded);
  click(*intro.zone());
  EXPECT_EQ(intro.currentFrame(), 3);
  EXPECT_DOUBLE_EQ(intro.cards()->alpha(), faded);
  frames(1);
  EXPECT_DOUBLE_EQ(intro.cards()->alpha(), faded + (1 - faded) / 4);
  EXPECT_EQ(intro.stepFrames(), 1);
}

TEST_F(IntroHelperModuleTest, PauseFreezesTheStepAndResumeGoesOnFromThere) {
  IntroHelperModule* started = startIntro();
  ASSERT_NE(started, nullptr);
  IntroHelperModule& intro = *started;
  frames(299);
  ASSERT_EQ(intro.stepFrames(), 300);
  tell(Vexelon::PAUSE_TUTORIAL);
  const double rotation = intro.clock()->rotation();
  frames(1000);
  EXPECT_FALSE(intro.running());
  EXPECT_EQ(intro.stepFrames(), 300);
  EXPECT_EQ(intro.step(), 0);
  EXPECT_EQ(intro.clock()->rotation(), rotation);

  // A second resume does not make the step run twice as fast.
  tell(Vexelon::RESUME_TUTORIAL);
  tell(Vexelon::RESUME_TUTORIAL);
  frames(1);
  EXPECT_EQ(intro.stepFrames(), 301);
  frames(STEP - 302);
  EXPECT_EQ(intro.currentFrame(), 0);
  frames(1);
  EXPECT_EQ(intro.currentFrame(), 2);
}

TEST_F(IntroHelperModuleTest, APhotoDuringCard8EndsEverythingAndHandsBackAWorkingEditor) {
  for (const bool removedFirst : {true, false}) {
    SCOPED_TRACE(removedFirst ? "removeTuto, then the photo" : "the photo");
    TearDown();
    SetUp();
    IntroHelperModule* started = startIntro();
    ASSERT_NE(started, nullptr);
    IntroHelperModule& intro = *started;
    for (int i = 0; i < 7; ++i) click(*intro.zone());
    frames(100);
    ASSERT_EQ(intro.currentFrame(), 8);
    std::weak_ptr<DisplayObject> module = intro.shared_from_this();
    for (int i = 0; i < 10; ++i) _app->stepShowGum();
    ASSERT_GT(_app->bPenToggle->currentFrame(), 1);
    bool fired = false;
    const TweenId last = _engine.delayedCall(1, [&fired] { fired = true; });
    ASSERT_GE(_engine.scheduledCount(), 2u);

    if (removedFirst) {
      _app->removeTuto();
      EXPECT_EQ(_engine.scheduledCount(), 0u);
    }
    takePhoto();
    // Every tween and call made before the photo is gone, whoever made it.
    for (TweenId id = 1; id <= last; ++id) ASSERT_FALSE(_engine.isScheduled(id)) << id;
    EXPECT_EQ(access().introHelperModule(), nullptr);
    EXPECT_TRUE(module.expired());
    EXPECT_EQ(_app->bPenToggle->currentFrame(), 1);
    EXPECT_FALSE(editor().isGum());

    frames(96);
    EXPECT_FALSE(fired);
    press(*_app->bRenderStyles);
    frames(32);
    EXPECT_EQ(_app->uiState(), Vexelon::UI_STATE_SHOW_RENDERING_STYLE_PANEL);
    press(*style().plus);
    frames(12);
    EXPECT_EQ(style().number->text(), "2");
  }
}

TEST_F(IntroHelperModuleTest, APickerOpenedFirstStaysOnTopAndHoldsTheIntroductionStill) {
  _services.gallery.browse = true;
  _services.gallery.ownPicker = true;
  _services.gallery.pictures = {"/p/a.jpg", "/p/b.png"};
  launch();
  runTo(100);  // the title is still fading
  _app->onKey("L");
  frames(4);
  ASSERT_NE(_app->photoIntake().photoPicker(), nullptr);
  runTo(ARRIVAL_FRAME);
  IntroHelperModule* started = access().introHelperModule();
  ASSERT_NE(started, nullptr);
  IntroHelperModule& intro = *started;
  const auto under = [&] {
    return _app->getChildIndex(intro) < _app->getChildIndex(*_app->photoIntake().photoPicker());
  };
  EXPECT_TRUE(under());
  EXPECT_FALSE(intro.running());
  frames(STEP + 1);
  EXPECT_EQ(intro.step(), 0);
  EXPECT_EQ(intro.stepFrames(), 0);

  // Closing the picker lets it run; a picker opened while it runs pauses it again.
  _app->onKey("Escape");
  frames(1);
  EXPECT_TRUE(intro.running());
  EXPECT_EQ(intro.stepFrames(), 1);
  _app->onKey("L");
  frames(4);
  ASSERT_NE(_app->photoIntake().photoPicker(), nullptr);
  EXPECT_TRUE(under());
  EXPECT_FALSE(intro.running());

  // A click on a cell picks it and leaves the card alone.
  const int frame = intro.currentFrame();
  click(_app->photoIntake().photoPicker()->cell(1));
  EXPECT_EQ(intro.currentFrame(), frame);
  EXPECT_EQ(intro.step(), 0);
  EXPECT_EQ(_services.gallery.calls, std::vector<std::string>{"pick /p/b.png"});
}

TEST_F(IntroHelperModuleTest, APhotoDuringTheHiddenCardStillBringsTheControlsOn) {
  IntroHelperModule* started = startIntro();
  ASSERT_NE(started, nullptr);
  for (int i = 0; i < 3; ++i) click(*started->zone());
  ASSERT_EQ(started->currentFrame(), 4);
  frames(40);
  ASSERT_EQ(_app->uiState(), Vexelon::UI_STATE_HIDE_ALL);
  takePhoto();
  // 0.75 s to state 0, and the half-second move.
  frames(48 + 32);
  EXPECT_EQ(_app->uiState(), Vexelon::UI_STATE_SHOW_ALL_COLLAPSED);
  const double fsw = 640, fsh = 480;
  const double mx = access().marginX(), my = access().marginY();
  const double top = my + access().marginExtraY();
  const struct {
    DisplayObject* control;
    double x, y;
  } shown[] = {
      {_app->bGenerator.get(), fsw - mx, top},
      {_app->bRenderStyles.get(), mx, fsh - my},
      {_app->bPenToggle.get(), fsw - mx, fsh - my},
      {&access().uiTL(), mx, top},
  };
  for (const auto& c : shown) {
    SCOPED_TRACE(c.control->name());
    EXPECT_DOUBLE_EQ(c.control->x(), c.x);
    EXPECT_DOUBLE_EQ(c.control->y(), c.y);
  }
  EXPECT_EQ(_app->bGenerator->alpha(), 1);
  EXPECT_EQ(_app->bRenderStyles->alpha(), 1);
}

TEST_F(IntroHelperModuleTest, AWarningUpWhenAPhotoEndsTheIntroductionStillGoesOnTime) {
  _services.gallery.browse = true;
  ASSERT_NE(startIntro(), nullptr);
  _services.gallery.fail(GalleryErrorCode::IO_ERROR);
  frames(1);
  MovieClip* warning = access().warning();
  ASSERT_NE(warning, nullptr);
  frames(128);
  takePhoto();
  ASSERT_EQ(access().introHelperModule(), nullptr);
  // 5 s after it came, as without the introduction.
  frames(320 - 129 - 1);
  EXPECT_EQ(access().warning(), warning);
  frames(1);
  EXPECT_EQ(access().warning(), nullptr);
  _services.gallery.fail(GalleryErrorCode::IO_ERROR);
  frames(1);
  EXPECT_NE(access().warning(), nullptr);
}

TEST_F(IntroHelperModuleTest, ThePointerSitsAt045OfHalfTheDiagonalAndFollowsTheStage) {
  IntroHelperModule* started = startIntro(768, 1024);
  ASSERT_NE(started, nullptr);
  IntroHelperModule& intro = *started;
  EXPECT_DOUBLE_EQ(intro.pointer()->y(), -288);
  EXPECT_DOUBLE_EQ(intro.zone()->scaleX(), 0.72);
  EXPECT_EQ(intro.cards()->scaleX(), intro.zone()->scaleX());
  EXPECT_EQ(intro.clock()->scaleX(), 1);
  for (DisplayObject* o :
       {static_cast<DisplayObject*>(intro.zone()), static_cast<DisplayObject*>(intro.cards()),
        static_cast<DisplayObject*>(intro.clock())}) {
    EXPECT_EQ(o->x(), 384);
    EXPECT_EQ(o->y(), 512);
  }

  // An odd size centres on the truncated half; the pointer is aimed at its corner again.
  _stage->resize(801, 601);
  EXPECT_DOUBLE_EQ(intro.pointer()->y(), -0.45 * 500);
  EXPECT_DOUBLE_EQ(intro.zone()->scaleX(), 0.75 * 601 / 800);
  EXPECT_EQ(intro.cards()->x(), 400);
  EXPECT_EQ(intro.cards()->y(), 300);
  EXPECT_NEAR(turnBetween(aim(0, 0), intro.clock()->rotation()), 0, 1e-9);
}

}  // namespace
}  // namespace vexelon::testing
