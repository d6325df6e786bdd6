#include "platform/display/TextField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/display/DisplayRenderer.h"
#include "platform/display/DisplayTestTree.h"
#include "platform/display/Stage.h"

namespace vexelon {
namespace {

using testing::black;

struct Ink {
  int count = 0;  // pixels of exactly the text's colour
  int stray = 0;  // pixels of any other hue
  int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
};

// The pixels that differ from the black background.
Ink inkOf(const BitmapData& b, uint32_t rgb) {
  Ink ink;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      const uint32_t p = b.getPixel(x, y);
      if (p == 0) continue;
      ink.x0 = std::min(ink.x0, x);
      ink.x1 = std::max(ink.x1, x);
      ink.y0 = std::min(ink.y0, y);
      ink.y1 = std::max(ink.y1, y);
      if (p == rgb) ++ink.count;
      // On black, anti-aliased edges are the colour darkened: channels off in it stay 0.
      for (const int shift : {0, 8, 16}) {
        if (((rgb >> shift) & 0xFF) == 0 && ((p >> shift) & 0xFF) != 0) ++ink.stray;
      }
    }
  }
  return ink;
}

TEST(DisplayTextField, DrawsItsTextInItsColour) {
  const uint32_t colours[] = {0xFF0000, 0x00FFCC, 0xFFFFFF};
  for (const uint32_t rgb : colours) {
    Stage stage(200, 100);
    auto tf = std::make_shared<TextField>();
    tf->setText("HELLO");
    tf->setSize(40);
    tf->setColor(rgb);
    tf->setPosition(10, 60);
    stage.addChild(tf);
    BitmapData target = black(200, 100);
    ASSERT_TRUE(DisplayRenderer::render(stage, target));
    const Ink ink = inkOf(target, rgb);
    EXPECT_GT(ink.count, 300) << std::hex << rgb;  // solid stems, not just edges
    EXPECT_EQ(ink.stray, 0) << std::hex << rgb;
    // Capitals sit on the baseline at y = 60 and start at x = 10.
    EXPECT_NEAR(ink.y1, 59, 1);
    EXPECT_NEAR(ink.y0, 60 - 0.73 * 40, 3);  // DejaVu's cap height is 0.73 em
    EXPECT_NEAR(ink.x0, 10, 6);              // after the H's side bearing
  }
}

TEST(DisplayTextField, AlignsEachLineOnItsOrigin) {
  struct Case {
    TextAlign align;
    double left, right;  // the ink's extent from the origin, in text widths
  };
  const Case cases[] = {
      {TextAlign::Left, 0, 1}, {TextAlign::Center, -0.5, 0.5}, {TextAlign::Right, -1, 0}};
  for (const Case& c : cases) {
    Stage stage(400, 200);
    auto tf = std::make_shared<TextField>();
    tf->setText("WWWW\nI");
    tf->setSize(30);
    tf->setColor(0xFFFFFF);
    tf->setAlign(c.align);
    tf->setPosition(200, 50);
    stage.addChild(tf);
    BitmapData target = black(400, 200);
    ASSERT_TRUE(DisplayRenderer::render(stage, target));
    const double w = tf->textWidth();
    const Ink all = inkOf(target, 0xFFFFFF);
    EXPECT_NEAR(all.x0, 200 + c.left * w, 4);
    EXPECT_NEAR(all.x1, 200 + c.right * w, 4);
    // The second line, a lone "I", starts, centres or ends on the origin too.
    BitmapData secondLine = black(400, 200);
    secondLine.copyPixels(target, {0, 60, 400, 140}, 0, 60);
    const Ink i = inkOf(secondLine, 0xFFFFFF);
    EXPECT_GT(i.y0, 60);
    const double anchor = c.align == TextAlign::Left     ? i.x0
                          : c.align == TextAlign::Center ? (i.x0 + i.x1) / 2.0
                                                         : i.x1;
    EXPECT_NEAR(anchor, 200, 5);
    EXPECT_NEAR(tf->textHeight(), 2 * 30 * 1.16, 6);  // two lines of DejaVu's line height
  }
}

TEST(DisplayTextField, ScaledTextIsDrawnAtTheShownResolution) {
  Stage stage(400, 200);
  auto tf = std::make_shared<TextField>();
  tf->setText("Ag");
  tf->setSize(20);
  tf->setColor(0xFFFFFF);
  tf->setPosition(20, 150);
  tf->setScale(4);
  stage.addChild(tf);
  BitmapData target = black(400, 200);
  ASSERT_TRUE(DisplayRenderer::render(stage, target));
  const Ink ink = inkOf(target, 0xFFFFFF);
  // A picture drawn at 20 px and blown up four times would have no solid white inside a
  // 4-pixel blur band; drawn at 80 px, the stems are solid.
  EXPECT_GT(ink.count, 1500);
  EXPECT_NEAR(ink.x1 - ink.x0, 4 * tf->textWidth(), 12);
}

}  // namespace
}  // namespace vexelon
