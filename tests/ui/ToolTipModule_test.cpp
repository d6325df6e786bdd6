#include "ui/ToolTipModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/tween/TweenEngine.h"
#include "ui/WidgetTestArt.h"

namespace vexelon {
namespace {

// A portrait stage with the module on it, run one frame at a time.
struct Screen {
  TweenEngine engine;
  Stage stage{768, 1024};
  std::shared_ptr<ToolTipModule> module =
      std::make_shared<ToolTipModule>(testing::toolTipAsset(), engine);
  int frames = 0;

  Screen() {
    stage.addChild(module);
    module->layout(768, 1024);
  }
  void frame() {
    engine.advance(1.0 / 64);
    stage.tick();
    ++frames;
  }
  MovieClip& banner() const { return module->asset(); }
  bool shown() const { return banner().parent() == module.get(); }
  std::string text() const { return banner().getChild<TextField>("tf")->text(); }
};

TEST(ToolTipModule, FadesInRisesStaysFadesOutAndLeaves) {
  Screen s;
  EXPECT_FALSE(s.shown());
  s.module->show("PEN", 3, 0.5);
  ASSERT_TRUE(s.shown());
  EXPECT_EQ(s.banner().currentFrame(), 3);
  EXPECT_EQ(s.banner().alpha(), 0);
  EXPECT_EQ(s.banner().x(), 384);
  EXPECT_EQ(s.banner().y(), 512 + 32);
  EXPECT_EQ(s.text(), "");

  s.frame();
  EXPECT_EQ(s.text(), "");  // the text waits two frames, however long they are
  s.frame();
  EXPECT_EQ(s.text(), "PEN");
  EXPECT_EQ(s.banner().alpha(), 0);

  // 0.25 s of fade-in: 16 frames, rising all the way.
  double lastY = s.banner().y();
  while (s.frames < 17) {
    s.frame();
    EXPECT_LT(s.banner().y(), lastY);
    EXPECT_LT(s.banner().alpha(), 1);
    lastY = s.banner().y();
  }
  s.frame();
  EXPECT_EQ(s.banner().alpha(), 1);
  EXPECT_EQ(s.banner().y(), 512);

  // Held for 0.5 s: 32 frames.
  while (s.frames < 50) {
    s.frame();
    EXPECT_EQ(s.banner().alpha(), 1);
    EXPECT_EQ(s.banner().y(), 512);
  }
  // Then 0.25 s of fade-out, rising 32 pixels above the centre.
  while (s.frames < 65) {
    s.frame();
    EXPECT_LT(s.banner().alpha(), 1);
    EXPECT_GT(s.banner().alpha(), 0);
    EXPECT_LT(s.banner().y(), 512);
    ASSERT_TRUE(s.shown());
  }
  s.frame();
  EXPECT_FALSE(s.shown());
  EXPECT_EQ(s.banner().alpha(), 0);
  EXPECT_EQ(s.banner().y(), 512 - 32);
  EXPECT_EQ(s.banner().x(), 384);
  EXPECT_TRUE(s.engine.tweensOf(s.banner()).empty());
}

TEST(ToolTipModule, ASecondShowOneFrameLaterReplacesTheFirst) {
  Screen s;
  s.module->show("FIRST", 1, 0.5);
  s.frame();
  s.module->show("SECOND", 2, 0.5);
  EXPECT_EQ(s.banner().alpha(), 0);
  EXPECT_EQ(s.banner().y(), 512 + 32);
  // The first show's call still fires, a frame ahead, but with the latest text.
  s.frame();
  EXPECT_EQ(s.text(), "SECOND");
  s.frame();
  EXPECT_GT(s.banner().alpha(), 0);  // its fade-in runs until the second one takes over
  bool reachedCentre = false;
  while (s.shown()) {
    ASSERT_LT(s.frames, 200);
    EXPECT_NE(s.text(), "FIRST");
    EXPECT_EQ(s.banner().currentFrame(), 2);
    reachedCentre |= s.banner().alpha() == 1 && s.banner().y() == 512;
    s.frame();
  }
  EXPECT_TRUE(reachedCentre);
  // One hold and one fade-out, timed from the second show: 2 + 16 + 32 + 16 frames after it.
  EXPECT_EQ(s.frames, 1 + 66);
}

TEST(ToolTipModule, HideTakesItOffAtOnceAndAStaleCallDoesNotBringItBack) {
  Screen s;
  s.module->show("GUM", 4, 0.25);
  for (int i = 0; i < 5; ++i) s.frame();
  ASSERT_TRUE(s.shown());
  s.module->hide();
  EXPECT_FALSE(s.shown());
  EXPECT_TRUE(s.engine.tweensOf(s.banner()).empty());

  s.module->show("GUM", 4, 0.25);
  s.module->hide();
  for (int i = 0; i < 80; ++i) {
    s.frame();
    EXPECT_FALSE(s.shown());
  }
}

TEST(ToolTipModule, PressesPassThroughTheBanner) {
  Screen s;
  auto behind = std::make_shared<DisplayObjectContainer>();
  behind->addChild(testing::filledRect(0, 0, 768, 1024));
  s.stage.addChildAt(behind, 0);
  s.module->show("GENERATORS", 5, 1);
  for (int i = 0; i < 20; ++i) s.frame();
  ASSERT_TRUE(s.banner().hitTestPoint(384, 512, true));
  EXPECT_EQ(&s.stage.pressTargetAt(384, 512), behind.get());
  EXPECT_EQ(&s.stage.pressTargetAt(384, 520), behind.get());  // on the text
}

TEST(ToolTipModule, LandscapeKeepsThePortraitScale) {
  Screen s;
  const double portrait = s.banner().scaleX();
  // The 400 px wide banner fills the width of the portrait box.
  EXPECT_NEAR(portrait, 768.0 / 400, 1e-9);
  s.module->layout(1024, 768);
  EXPECT_NEAR(s.banner().scaleX(), portrait, 1e-9);
  EXPECT_NEAR(s.banner().scaleY(), portrait, 1e-9);
  s.module->show("PEN", 3, 0.25);
  EXPECT_EQ(s.banner().x(), 512);
  EXPECT_EQ(s.banner().y(), 384 + 32);
}

}  // namespace
}  // namespace vexelon
