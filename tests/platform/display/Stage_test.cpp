#include "platform/display/Stage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/DisplayTestTree.h"
#include "platform/display/MovieClip.h"
#include "platform/display/TextField.h"

namespace vexelon {
namespace {

using testing::rectBox;

enum class Stop { No, Propagation, Immediately };

// stage → panel → button (a 50 × 50 square at (10, 10) in the panel).
struct Branch {
  Stage stage{200, 200};
  std::shared_ptr<DisplayObjectContainer> panel = std::make_shared<DisplayObjectContainer>();
  std::shared_ptr<DisplayObjectContainer> button = rectBox(0, 0, 50, 50);
  std::vector<std::string> heard;

  Branch() {
    stage.setName("stage");
    panel->setName("panel");
    button->setName("button");
    panel->addChild(button);
    stage.addChild(panel);
    button->setPosition(10, 10);
  }
  std::vector<DisplayObject*> nodes() { return {&stage, panel.get(), button.get()}; }
  // Records "name+tag:phase" for every press heard.
  void listen(DisplayObject& o, bool capture, const std::string& tag, Stop stop = Stop::No) {
    o.addEventListener(
        Event::MOUSE_DOWN,
        [this, tag, stop, &o](Event& e) {
          static const char* phases[] = {"none", "capture", "target", "bubble"};
          EXPECT_EQ(e.currentTarget(), &o);
          EXPECT_EQ(e.target(), button.get());
          heard.push_back(o.name() + tag + ":" + phases[static_cast<int>(e.eventPhase())]);
          if (stop == Stop::Propagation) e.stopPropagation();
          if (stop == Stop::Immediately) e.stopImmediatePropagation();
        },
        capture);
  }
};

TEST(DisplayEvents, PressTravelsCaptureTargetBubble) {
  Branch b;
  for (DisplayObject* o : b.nodes()) {
    b.listen(*o, true, "");
    b.listen(*o, false, "");
  }
  b.stage.pointerDown(20, 20);
  const std::vector<std::string> expected = {"stage:capture", "panel:capture", "button:target",
                                             "panel:bubble", "stage:bubble"};
  EXPECT_EQ(b.heard, expected);
}

TEST(DisplayEvents, StoppingKeepsTheEventFromWhatComesNext) {
  struct Case {
    std::string stopper;  // the listener that stops, as it is recorded
    Stop stop;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"panel1:capture",
       Stop::Propagation,
       {"stage1:capture", "stage2:capture", "panel1:capture", "panel2:capture"}},
      {"panel1:capture", Stop::Immediately, {"stage1:capture", "stage2:capture", "panel1:capture"}},
      {"button1:target",
       Stop::Propagation,
       {"stage1:capture", "stage2:capture", "panel1:capture", "panel2:capture", "button1:target",
        "button2:target"}},
      {"panel1:bubble",
       Stop::Immediately,
       {"stage1:capture", "stage2:capture", "panel1:capture", "panel2:capture", "button1:target",
        "button2:target", "panel1:bubble"}},
  };
  for (const Case& c : cases) {
    Branch b;
    for (DisplayObject* o : b.nodes()) {
      for (const bool capture : {true, false}) {
        const std::string phase =
            o == b.button.get() ? (capture ? "" : "target") : (capture ? "capture" : "bubble");
        if (phase.empty()) continue;  // capture listeners of the target itself never run
        b.listen(*o, capture, "1", o->name() + "1:" + phase == c.stopper ? c.stop : Stop::No);
        b.listen(*o, capture, "2");
      }
    }
    b.stage.pointerDown(20, 20);
    EXPECT_EQ(b.heard, c.expected) << c.stopper;
  }
}

TEST(DisplayEvents, PressTargetRespectsWhatTakesPresses) {
  // stage → backdrop (full screen) and button (square 0..50, label over its middle).
  enum Target { Stage_, Backdrop, Button, Label };
  struct Case {
    const char* what;
    bool buttonEnabled, buttonChildren, labelEnabled, buttonVisible;
    Point at;
    Target target;
  };
  const Case cases[] = {
      {"artwork belongs to its container", true, true, true, true, {5, 5}, Button},
      {"a text field takes its own presses", true, true, true, true, {25, 25}, Label},
      {"reports presses as its own", true, false, true, true, {25, 25}, Button},
      {"a label taking no presses lets the button have them",
       true,
       true,
       false,
       true,
       {25, 25},
       Button},
      {"a button taking no presses lets them through", false, true, true, true, {5, 5}, Backdrop},
      {"its children still take them", false, true, true, true, {25, 25}, Label},
      {"nothing inside and not itself", false, false, true, true, {25, 25}, Backdrop},
      {"hidden objects take nothing", true, true, true, false, {25, 25}, Backdrop},
      {"outside everything the stage has it", true, true, true, true, {150, 250}, Stage_},
  };
  for (const Case& c : cases) {
    Stage stage(200, 200);
    auto backdrop = rectBox(0, 0, 200, 200);
    auto button = rectBox(0, 0, 50, 50);
    auto label = std::make_shared<TextField>();
    label->setText("OK");
    label->setSize(12);
    label->setAlign(TextAlign::Center);
    label->setPosition(25, 30);
    button->addChild(label);
    stage.addChild(backdrop);
    stage.addChild(button);
    button->setMouseEnabled(c.buttonEnabled);
    button->setMouseChildren(c.buttonChildren);
    button->setVisible(c.buttonVisible);
    label->setMouseEnabled(c.labelEnabled);
    const DisplayObject* expected[] = {&stage, backdrop.get(), button.get(), label.get()};
    EXPECT_EQ(&stage.pressTargetAt(c.at.x, c.at.y), expected[c.target]) << c.what;
  }
}

TEST(DisplayEvents, ClickNeedsPressAndReleaseOnTheSameObject) {
  struct Case {
    Point press, release;
    const char* clicked;  // name of the clicked object, or "" for none
  };
  const Case cases[] = {
      {{5, 5}, {40, 40}, "a"},    // moved, but still on a
      {{5, 5}, {105, 5}, ""},     // pressed on a, released on b
      {{105, 5}, {105, 5}, "b"},  //
      {{150, 150}, {160, 160}, "stage"},
      {{5, 5}, {150, 150}, ""},  // released on the bare stage
  };
  for (const Case& c : cases) {
    Stage stage(200, 200);
    stage.setName("stage");
    auto a = rectBox(0, 0, 50, 50);
    auto b = rectBox(100, 0, 50, 50);
    a->setName("a");
    b->setName("b");
    stage.addChild(a);
    stage.addChild(b);
    std::vector<std::string> clicks;
    stage.addEventListener(Event::CLICK, [&](Event& e) {
      clicks.push_back(e.target()->name());
      EXPECT_EQ(e.stageX(), c.release.x);
    });
    stage.pointerDown(c.press.x, c.press.y);
    stage.pointerUp(c.release.x, c.release.y);
    const std::vector<std::string> expected =
        *c.clicked ? std::vector<std::string>{c.clicked} : std::vector<std::string>{};
    EXPECT_EQ(clicks, expected) << c.press.x << "," << c.press.y;
  }
}

TEST(DisplayEvents, AButtonRemovedByItsOwnHandlerStillLetsThePressBubble) {
  Stage stage(100, 100);
  std::shared_ptr<DisplayObjectContainer> button = rectBox(0, 0, 50, 50);
  std::weak_ptr<DisplayObjectContainer> watch = button;
  stage.addChild(std::move(button));
  std::vector<std::string> heard;
  watch.lock()->addEventListener(Event::CLICK, [&](Event& e) {
    heard.emplace_back("button");
    stage.removeChild(*e.currentTarget());  // the last owner lets go
  });
  stage.addEventListener(Event::CLICK, [&](Event&) { heard.emplace_back("stage"); });
  stage.pointerDown(10, 10);
  stage.pointerUp(10, 10);
  EXPECT_EQ(heard, (std::vector<std::string>{"button", "stage"}));
  EXPECT_TRUE(watch.expired());
}

TEST(DisplayEvents, ListenersAddedOrRemovedDuringAnEventWaitForTheNext) {
  Stage stage(10, 10);
  std::vector<int> heard;
  ListenerId second = 0;
  stage.addEventListener(Event::RESIZE, [&](Event&) {
    heard.push_back(1);
    stage.removeEventListener(second);
    stage.addEventListener(Event::RESIZE, [&](Event&) { heard.push_back(3); });
  });
  second = stage.addEventListener(Event::RESIZE, [&](Event&) { heard.push_back(2); });
  stage.resize(20, 20);
  EXPECT_EQ(heard, (std::vector<int>{1}));
  stage.resize(20, 20);  // same size: no notification
  EXPECT_EQ(heard, (std::vector<int>{1}));
  stage.resize(30, 20);
  EXPECT_EQ(heard, (std::vector<int>{1, 1, 3}));
  EXPECT_EQ(stage.fullScreenWidth(), 30);
}

TEST(DisplayEvents, EachTickAdvancesPlayingClipsBeforeTheFrameNotification) {
  Stage stage(10, 10);
  auto clip = std::make_shared<MovieClip>(3);
  auto offStage = std::make_shared<MovieClip>(3);
  stage.addChild(clip);
  std::vector<int> seen;
  stage.addEventListener(Event::ENTER_FRAME, [&](Event&) { seen.push_back(clip->currentFrame()); });
  clip->gotoAndPlay(2);
  offStage->play();
  for (int i = 0; i < 4; ++i) stage.tick();
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 2, 3}));
  EXPECT_EQ(offStage->currentFrame(), 1);
  clip->stop();
  stage.tick();
  EXPECT_EQ(clip->currentFrame(), 3);
}

}  // namespace
}  // namespace vexelon
