#include "ui/HoverTip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Stage.h"
#include "ui/WidgetTestArt.h"

namespace vexelon {
namespace {

using testing::filledRect;

// A button (with a part inside) that stops its presses, and a bare box on a stage; the tip names
// the button only.
struct Scene {
  Stage stage{400, 300};
  std::shared_ptr<DisplayObjectContainer> button = std::make_shared<DisplayObjectContainer>();
  std::shared_ptr<DisplayObjectContainer> part = std::make_shared<DisplayObjectContainer>();
  std::shared_ptr<DisplayObjectContainer> box = std::make_shared<DisplayObjectContainer>();
  HoverTip tip{stage};
  std::vector<std::string> shown;

  Scene() {
    button->addChild(filledRect(0, 0, 100, 100));
    part->addChild(filledRect(40, 40, 20, 20));
    button->addChild(part);
    button->addEventListener(Event::MOUSE_DOWN, [](Event& e) { e.stopPropagation(); });
    box->addChild(filledRect(200, 0, 100, 100));
    stage.addChild(button);
    stage.addChild(box);
    tip.nameOf = [this](const DisplayObject& o) {
      return &o == button.get() ? std::string("BUTTON") : std::string();
    };
    tip.onRest = [this](const std::string& name) { shown.push_back(name); };
    // Wired as the shell wires it.
    stage.addEventListener(Event::ENTER_FRAME, [this](Event&) { tip.frame(); });
    stage.addEventListener(
        Event::MOUSE_DOWN, [this](Event&) { tip.pressed(); }, true);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) stage.tick();
  }
};

TEST(HoverTip, NamesTheControlAfterHalfASecondsRestOncePerRest) {
  Scene s;
  s.stage.pointerMove(20, 20);
  s.frames(HoverTip::REST_FRAMES);
  EXPECT_TRUE(s.shown.empty());  // the frame of the move is not rest yet
  s.frames(1);
  EXPECT_EQ(s.shown, std::vector<std::string>{"BUTTON"});
  s.frames(5 * HoverTip::REST_FRAMES);
  EXPECT_EQ(s.shown.size(), 1u);

  // On a part of the button; a move in between starts the wait again.
  s.stage.pointerMove(50, 50);
  s.frames(HoverTip::REST_FRAMES / 2);
  s.stage.pointerMove(51, 50);
  s.frames(HoverTip::REST_FRAMES);
  EXPECT_EQ(s.shown.size(), 1u);
  s.frames(1);
  EXPECT_EQ(s.shown, (std::vector<std::string>{"BUTTON", "BUTTON"}));

  // Unnamed things and the bare stage say nothing.
  for (const auto& [x, y] : {std::pair{250.0, 50.0}, std::pair{250.0, 250.0}}) {
    s.stage.pointerMove(x, y);
    s.frames(3 * HoverTip::REST_FRAMES);
  }
  EXPECT_EQ(s.shown.size(), 2u);
}

TEST(HoverTip, APressHoldsTheNameBackUntilThePointerMoves) {
  Scene s;
  s.stage.pointerMove(20, 20);
  s.stage.pointerDown(20, 20);
  s.stage.pointerUp(20, 20);
  s.frames(3 * HoverTip::REST_FRAMES);
  EXPECT_TRUE(s.shown.empty());
  // A finger: the press itself brings the pointer, and no move follows the lift.
  s.stage.pointerDown(30, 30);
  s.frames(HoverTip::REST_FRAMES / 2);
  s.stage.pointerUp(30, 30);
  s.frames(3 * HoverTip::REST_FRAMES);
  EXPECT_TRUE(s.shown.empty());
  s.stage.pointerMove(31, 30);
  s.frames(HoverTip::REST_FRAMES + 1);
  EXPECT_EQ(s.shown, std::vector<std::string>{"BUTTON"});
}

TEST(HoverTip, NothingBeforeTheMouseFirstMoves) {
  Scene s;  // the pointer starts at (0, 0), on the button
  s.frames(3 * HoverTip::REST_FRAMES);
  EXPECT_TRUE(s.shown.empty());
}

}  // namespace
}  // namespace vexelon
