/*
 * Steps the shell frame by frame from launch, through the slide-in of its controls, to the start
 * screen and what that screen offers. The tests share one clock: runTo goes to a frame counted
 * from launch, frames goes on from there, and 64 frames make a second. What the start screen shows
 * depends on a stored setting and on which services are supported, so both are set before launch.
 * Several tests stop one frame short of an event and step once more, which pins the event to its
 * exact frame.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/ShellHarness.h"

namespace vexelon::testing {
namespace {

class VexelonIntro : public ShellTest {};

TEST_F(VexelonIntro, ControlsSlideInOneEveryEighthOfASecondThenTheStartScreenBegins) {
  _services.camera.supported = true;  // a camera button that works pulses too
  launch();
  runTo(TITLE_FRAMES);
  const double fsw = 640, fsh = 480;
  // The margin is an eightieth of the screen, here 8 by 6, so the targets below come to 632 for
  // the generator button, 474 for the pen toggle and 8 for the render styles button.
  const double mx = fsw / 80, my = fsh / 80;
  struct Slide {
    DisplayObject* control;
    // Picks the one coordinate that the control slides along; the other is not checked.
    std::function<double(const DisplayObject&)> read;
    double target;
    double start = 0;
  };
  const auto x = [](const DisplayObject& o) { return o.x(); };
  const auto y = [](const DisplayObject& o) { return o.y(); };
  std::vector<Slide> slides = {
      {_app->bClear.get(), x, 0},
      {_app->bShare.get(), x, 0},
      {_app->bLoadPhoto.get(), y, 0},
      {_app->bTakePicture.get(), y, 0},
      {_app->bGenerator.get(), x, fsw - mx},
      {_app->bPenToggle.get(), y, fsh - my},
      {_app->bRenderStyles.get(), x, mx},
  };
  // Read before another frame runs, because the loop compares against these values while a control
  // waits its turn.
  for (Slide& s : slides) s.start = s.read(*s.control);
  // The tween exists from the outset although this control, at index 2, stays still for its first
  // 16 frames.
  EXPECT_TRUE(_engine.tweensOf(*_app->bLoadPhoto).size() == 1);

  // Slide i waits i × 8 frames, then takes 16.
  while (_frame < INTERACTIVE_FRAME - 1) {
    // The last pass ends one frame before the start screen, whose pulse would put new tweens on
    // the photo buttons.
    frames(1);
    const int t = _frame - TITLE_FRAMES;
    for (size_t i = 0; i < slides.size(); ++i) {
      const double v = slides[i].read(*slides[i].control);
      const int begin = 8 * static_cast<int>(i);
      SCOPED_TRACE(slides[i].control->name() + " at " + std::to_string(t));
      // For index 2 the wait ends at 16: it is still at its start at t = 16, on the way from 17 to
      // 31, and on its target from 32. The last control, index 6, arrives at t = 64.
      if (t <= begin) {
        EXPECT_EQ(v, slides[i].start);
      } else if (t >= begin + 16) {
        EXPECT_DOUBLE_EQ(v, slides[i].target);
      } else {
        // In between, the value only has to differ from both ends, so the easing curve can change
        // without breaking this test.
        EXPECT_GT(std::abs(v - slides[i].start), 0);
        EXPECT_GT(std::abs(v - slides[i].target), 0);
      }
    }
  }
  // The photo buttons start to pulse with the start screen, one second after the slide-in.
  EXPECT_TRUE(_engine.tweensOf(*_app->bLoadPhoto).empty());
  frames(1);
  EXPECT_EQ(_app->uiState(), 0);
  EXPECT_EQ(_engine.tweensOf(*_app->bLoadPhoto).size(), 1u);
  EXPECT_EQ(_engine.tweensOf(*_app->bTakePicture).size(), 1u);
  frames(64);  // down to 0.15 in a second...
  EXPECT_NEAR(_app->bLoadPhoto->alpha(), 0.15, 1e-9);
  frames(64);  // ...and back
  EXPECT_NEAR(_app->bLoadPhoto->alpha(), 1, 1e-9);
}

TEST_F(VexelonIntro, FirstLaunchStartsTheIntroductionAndRemembersIt) {
  launch();
  // One frame short of 96, which is 1.5 × 64.
  runTo(INTERACTIVE_FRAME + 95);
  EXPECT_EQ(access().tutoButton(), nullptr);
  EXPECT_EQ(access().introHelperModule(), nullptr);
  frames(1);  // 1.5 s after the slide-in
  ASSERT_NE(access().introHelperModule(), nullptr);
  EXPECT_EQ(access().introHelperModule()->parent(), _app.get());
  // The last child is drawn on top, so the introduction covers the controls.
  EXPECT_EQ(_app->getChildAt(_app->numChildren() - 1), access().introHelperModule());
  EXPECT_EQ(access().tutoButton(), nullptr);
  // Opened while the app still runs: the key is stored by the time the introduction begins, not
  // when it is finished.
  Result<SettingsStore> stored = SettingsStore::open(Vexelon::COOKIE_NAME);
  ASSERT_TRUE(stored.ok());
  EXPECT_TRUE(stored->getBool(Vexelon::COOKIE_TUTORIAL_SEEN));

  // The next launch finds the key and shows the intro buttons instead.
  _app.reset();
  _stage.reset();
  launch();
  runTo(INTERACTIVE_FRAME);
  EXPECT_NE(access().tutoButton(), nullptr);
  // The same frame at which the first launch began the introduction.
  runTo(INTERACTIVE_FRAME + 96);
  EXPECT_EQ(access().introHelperModule(), nullptr);
}

TEST_F(VexelonIntro, NextLaunchShowsTheThreeIntroButtons) {
  storeSetting([](SettingsStore& s) { s.setBool(Vexelon::COOKIE_TUTORIAL_SEEN, true); });
  // Each of the three can do something here.
  _services.rate.supported = true;
  _services.mail.supported = true;
  launch();
  runTo(INTERACTIVE_FRAME - 1);
  EXPECT_EQ(access().tutoButton(), nullptr);
  frames(1);
  MovieClip* buttons[] = {access().tutoButton(), access().heartButton(), access().supportButton()};
  for (MovieClip* b : buttons) ASSERT_NE(b, nullptr);
  // Counts the three buttons too, so n - 3 is both the index of the first and the number of
  // children left once they are removed.
  const int n = _app->numChildren();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(_app->getChildAt(n - 3 + i), buttons[i]);

  // A column in the middle, each fitted into a sixth of the screen.
  MovieClip& heart = *buttons[1];
  for (MovieClip* b : buttons) {
    EXPECT_EQ(b->x(), 320);
    EXPECT_LE(b->width(), 640.0 / 6 + 1e-9);
    EXPECT_LE(b->height(), 480.0 / 6 + 1e-9);
    EXPECT_FALSE(b->mouseChildren());
    EXPECT_TRUE(b->cacheAsBitmap());
  }
  EXPECT_EQ(heart.y(), 240);
  // Each outer button sits midway between the heart's edge and the screen's edge. With a heart 80
  // high, the upper one would be at (240 - 40) / 2 = 100 and the lower one at (240 + 40 + 480) / 2
  // = 380.
  EXPECT_DOUBLE_EQ(buttons[0]->y(), (240 - heart.height() / 2) / 2);
  EXPECT_DOUBLE_EQ(buttons[2]->y(), (240 + heart.height() / 2 + 480) / 2);

  // They fade in one after the other: 2.5 s each after 1.25, 1.75 and 2.25 s.
  const int starts[] = {80, 112, 144};
  for (int i = 0; i < 3; ++i) {
    // At its start frame a button is still fully transparent; the first change shows one frame
    // later.
    runTo(INTERACTIVE_FRAME + starts[i]);
    EXPECT_EQ(buttons[i]->alpha(), 0) << i;
    frames(1);
    EXPECT_GT(buttons[i]->alpha(), 0) << i;
  }
  // The last fade starts at 144 and takes 2.5 × 64 = 160 frames.
  runTo(INTERACTIVE_FRAME + 144 + 160);
  for (MovieClip* b : buttons) EXPECT_EQ(b->alpha(), 1);
  EXPECT_EQ(access().introHelperModule(), nullptr);

  // The tutorial button takes all three away and starts the introduction a quarter second on.
  click(*buttons[0]);
  EXPECT_EQ(access().tutoButton(), nullptr);
  EXPECT_EQ(access().heartButton(), nullptr);
  EXPECT_EQ(access().supportButton(), nullptr);
  EXPECT_EQ(_app->numChildren(), n - 3);
  frames(15);
  EXPECT_EQ(access().introHelperModule(), nullptr);
  frames(1);
  EXPECT_NE(access().introHelperModule(), nullptr);
}

TEST_F(VexelonIntro, APhotoTakenDuringTheIntroEndsTheStartScreenBeforeItBegins) {
  for (const bool seen : {false, true}) {
    SCOPED_TRACE(seen);
    // Run by hand so that each case begins with a fresh fixture; the framework does this only once
    // per test.
    TearDown();
    SetUp();
    storeSetting([seen](SettingsStore& s) { s.setBool(Vexelon::COOKIE_TUTORIAL_SEEN, seen); });
    launch();
    runTo(100);
    takePhoto();
    // Well past frame 96, where the introduction would begin, and past 144, where the last intro
    // button would start to fade in.
    runTo(INTERACTIVE_FRAME + 200);
    EXPECT_EQ(access().tutoButton(), nullptr);
    EXPECT_EQ(access().introHelperModule(), nullptr);
    EXPECT_TRUE(_engine.tweensOf(*_app->bLoadPhoto).empty());
    // Full alpha shows that no pulse left the button half faded.
    EXPECT_EQ(_app->bLoadPhoto->alpha(), 1);
  }
}

TEST_F(VexelonIntro, HeartAndSupportUseTheServicesThereAre) {
  const std::string rateMessage =
      "If you like Vexelon, please help its independent development by rating it!";
  const std::string shareText =
      "Vexelon | Vexelon, create stunning Art with your Photos!\nhttps://vexelon.app";
  // The heart prefers rating, falls back to sharing, and does nothing when neither is supported;
  // mail is independent of both.
  struct Case {
    bool rate, share, mail;
    std::vector<std::string> rateCalls;
    std::vector<std::string> shareCalls;
    size_t mails;
  } cases[] = {
      {true,
       true,
       true,
       {"setUp app.vexelon.Vexelon | Rate Vexelon! | " + rateMessage,
        "show Rate Vexelon! | " + rateMessage},
       {},
       1},
      {false, true, true, {}, {shareText}, 1},
      {false, false, false, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + std::to_string(c.share) + std::to_string(c.mail));
    TearDown();
    SetUp();
    storeSetting([](SettingsStore& s) { s.setBool(Vexelon::COOKIE_TUTORIAL_SEEN, true); });
    // The lists are compared whole below, so calls left from the previous case would fail the
    // next.
    _services.rate.calls.clear();
    _services.share.calls.clear();
    _services.mail.sent.clear();
    _services.rate.supported = c.rate;
    _services.share.supported = c.share;
    _services.mail.supported = c.mail;
    launch();
    runTo(INTERACTIVE_FRAME);
    click(*access().heartButton());
    click(*access().supportButton());
    // A press alone does nothing: these act on the completed click.
    _stage->pointerDown(320, 240);
    EXPECT_EQ(_services.rate.calls, c.rateCalls);
    EXPECT_EQ(_services.share.calls, c.shareCalls);
    // Must stop the test on a mismatch, since sent[0] is read next.
    ASSERT_EQ(_services.mail.sent.size(), c.mails);
    if (c.mails == 1) {
      EXPECT_EQ(_services.mail.sent[0].to, "support@vexelon.app");
      EXPECT_EQ(_services.mail.sent[0].subject, "Support Request");
      EXPECT_EQ(_services.mail.sent[0].body, "");
    }
  }
}

}  // namespace
}  // namespace vexelon::testing
