/*
 * Puts a MouseBlock over a full-screen box, with a button inside the block, then sends presses and
 * releases and compares the exact list of who heard what. A second test measures the block's
 * painted cover as the stage changes size, with the block on the stage and off it. Each test
 * builds its own Scene, whose listeners append to one shared list, so the order of its entries is
 * the order of dispatch.
 */
#include "ui/MouseBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/DisplayRenderer.h"
#include "platform/display/Stage.h"
#include "ui/WidgetTestArt.h"

namespace vexelon {
namespace {

using testing::filledRect;

// stage → [behind (a full-screen box), block → [button]], with every press and release heard
// written down by who heard it.
struct Scene {
  Stage stage{300, 200};
  std::shared_ptr<DisplayObjectContainer> behind = std::make_shared<DisplayObjectContainer>();
  std::shared_ptr<MouseBlock> block = std::make_shared<MouseBlock>(0xFFFFFF, 0.5);
  std::shared_ptr<DisplayObjectContainer> button = std::make_shared<DisplayObjectContainer>();
  std::vector<std::string> heard;

  // behind is added before block, so the block lies on top of it. The listeners capture this, so a
  // Scene must stay where it was built.
  Scene() {
    behind->addChild(filledRect(0, 0, 300, 200));
    button->addChild(filledRect(10, 10, 40, 40));
    block->addChild(button);
    stage.addChild(behind);
    stage.addChild(block);
    for (const char* type : {Event::MOUSE_DOWN, Event::MOUSE_UP, Event::CLICK}) {
      listen(stage, type, "stage");
      listen(*behind, type, "behind");
      listen(*button, type, "button");
    }
    listen(*block, MouseBlock::TOUCH_INTERCEPTED, "intercepted");
  }
  void listen(DisplayObject& o, const std::string& type, const std::string& who) {
    o.addEventListener(type, [this, who](Event& e) { heard.push_back(who + " " + e.type()); });
  }
  // Relies on the cover being the block's child 0, ahead of the button. Measured in the block's
  // own coordinates, so it can be read while the block is off the stage.
  Bounds painted() const { return block->getChildAt(0)->getBounds(block.get()); }
};

TEST(MouseBlock, SwallowsPressAndReleaseReportingEach) {
  Scene s;
  s.stage.pointerDown(150, 100);
  EXPECT_EQ(s.heard, std::vector<std::string>{"intercepted TOUCH_INTERCEPTED"});
  s.stage.pointerUp(150, 100);
  EXPECT_EQ(s.heard, (std::vector<std::string>{"intercepted TOUCH_INTERCEPTED",
                                               "intercepted TOUCH_INTERCEPTED"}));

  // Something inside the block still hears its own press first; nothing behind hears any.
  s.heard.clear();
  s.stage.pointerDown(20, 20);
  s.stage.pointerUp(20, 20);
  const std::vector<std::string> inside = {"button mouseDown", "intercepted TOUCH_INTERCEPTED",
                                           "button mouseUp", "intercepted TOUCH_INTERCEPTED",
                                           "button click"};
  EXPECT_EQ(s.heard, inside);
}

TEST(MouseBlock, CoversTheScreenAndFollowsItOnlyWhileOnStage) {
  Scene s;
  EXPECT_NEAR(s.painted().width, 300, 1);
  EXPECT_NEAR(s.painted().height, 200, 1);
  BitmapData shot = BitmapData::create(300, 200, false, 0xFF000000).value();
  s.behind->setVisible(false);
  ASSERT_TRUE(DisplayRenderer::render(s.stage, shot).ok());
  // A pixel clear of the button, whose box ends at 50, 50.
  const uint32_t grey = shot.getPixel32(290, 190) & 0xFF;
  EXPECT_NEAR(grey, 0x80, 2);  // white at half opacity over black

  s.stage.resize(640, 480);
  EXPECT_NEAR(s.painted().width, 640, 1);
  EXPECT_NEAR(s.painted().height, 480, 1);

  // Off the stage the cover stays 640 wide although the stage shrinks to 100; adding the block
  // again takes up the current size at once.
  s.stage.removeChild(*s.block);
  s.stage.resize(100, 50);
  EXPECT_NEAR(s.painted().width, 640, 1);
  s.stage.addChild(s.block);
  EXPECT_NEAR(s.painted().width, 100, 1);
  EXPECT_NEAR(s.painted().height, 50, 1);
  s.stage.resize(120, 60);
  EXPECT_NEAR(s.painted().width, 120, 1);
}

}  // namespace
}  // namespace vexelon
