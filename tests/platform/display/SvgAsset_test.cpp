/*
 * Checks that SVG text becomes a tree of clips and text fields that can be drawn and pressed, and
 * that bad input gives an error naming the reason. Two drawings held as strings feed the tests,
 * which parse one into an asset and then make trees from it. Placement is checked by rendering a
 * stage and reading single pixels, and pressing by asking the stage which object lies at a point.
 */
#include "platform/display/SvgAsset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/DisplayRenderer.h"
#include "platform/display/DisplayTestTree.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

namespace vexelon {
namespace {

using testing::black;
using testing::rectBox;

// Two frames over a background; frame 1 holds a named icon with frames of its own (inside an
// unnamed group that moves it) and a text field. Frame 2 is hidden, as an editor leaves it.
constexpr const char* FRAMES_SVG = R"SVG(<?xml version="1.0" encoding="UTF-8"?>
<!-- made by the test -->
<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">
  <defs><linearGradient id="unused"><stop offset="0" stop-color="#123456"/></linearGradient></defs>
  <rect x="0" y="0" width="10" height="10" fill="#ffffff"/>
  <g id="frame-2" style="display:none">
    <rect x="20" y="0" width="10" height="10" fill="#0000ff"/>
  </g>
  <g id="frame-1">
    <rect x="20" y="0" width="10" height="10" fill="#ff0000"/>
    <g transform="translate(40 0)">
      <g id="icon" transform="translate(10 50) scale(2)" opacity="0.5">
        <g id="icon-frame-1"><rect x="0" y="0" width="5" height="5" fill="#00ff00"/></g>
        <g id="icon-frame-2"><rect x="0" y="0" width="5" height="5" fill="#ff00ff"/></g>
      </g>
    </g>
    <text id="tf" x="50" y="90" font-size="12" fill="#ffff00" text-anchor="middle"
          style="font-weight:normal">SCORE &amp; MORE</text>
  </g>
  <rect x="0" y="90" width="10" height="10" fill="#00ffff"/>
</svg>
)SVG";

// A round button drawn around its origin, with a two-line label.
constexpr const char* BUTTON_SVG = R"SVG(<svg xmlns="http://www.w3.org/2000/svg"
    viewBox="-20 -20 40 40">
  <circle cx="0" cy="0" r="20" style="fill:#336699"/>
  <text id="label" font-size="8px" style="fill:#fff" text-anchor="end">
    <tspan x="15" y="0">ONE</tspan>
    <tspan x="15" dy="10">TWO</tspan>
  </text>
</svg>
)SVG";

std::vector<std::string> names(const DisplayObjectContainer& c) {
  std::vector<std::string> out;
  for (const auto& child : c.children()) out.push_back(child->name());
  return out;
}

// Compares the three colour channels and ignores the top byte, so it does not matter whether alpha
// is set. The tolerance absorbs rounding in blends: half of 255 may come out as 127 or 128, and
// both pass for 0x80.
bool near(uint32_t p, uint32_t q, int tolerance = 2) {
  for (const int shift : {0, 8, 16}) {
    // Both sides become signed before the subtraction; unsigned, 0x7F - 0x80 would wrap to a huge
    // number and not give -1.
    const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
    if (std::abs(d) > tolerance) return false;
  }
  return true;
}

TEST(DisplaySvg, FramesAndNamedChildrenBecomeClips) {
  Result<SvgAsset> asset = SvgAsset::fromData(FRAMES_SVG);
  ASSERT_TRUE(asset) << asset.error().message;
  std::shared_ptr<MovieClip> art = asset->instantiate();
  EXPECT_EQ(art->totalFrames(), 2);
  // From the bottom: the background, the artwork of frame 1, the icon, the text field and the
  // rectangle above the frames. Artwork has an empty name. The group for frame 2 comes earlier in
  // the file but is not shown on frame 1.
  EXPECT_EQ(names(*art), (std::vector<std::string>{"", "", "icon", "tf", ""}));

  auto* icon = art->getChild<MovieClip>("icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->totalFrames(), 2);
  // The unnamed group around the icon is no child of its own, but its move still counts: 40 + 10 =
  // 50 across and 0 + 50 = 50 down.
  EXPECT_DOUBLE_EQ(icon->x(), 50);
  EXPECT_DOUBLE_EQ(icon->y(), 50);
  EXPECT_DOUBLE_EQ(icon->scaleX(), 2);
  EXPECT_DOUBLE_EQ(icon->alpha(), 0.5);

  auto* tf = art->getChild<TextField>("tf");
  ASSERT_NE(tf, nullptr);
  EXPECT_EQ(tf->text(), "SCORE & MORE");
  EXPECT_EQ(tf->size(), 12);
  EXPECT_EQ(tf->color(), 0xFFFF00u);
  EXPECT_EQ(tf->align(), TextAlign::Center);
  // The file asks for normal weight in the style attribute. The label in the other drawing gives
  // no weight and comes out bold.
  EXPECT_FALSE(tf->bold());
  EXPECT_DOUBLE_EQ(tf->x(), 50);
  EXPECT_DOUBLE_EQ(tf->y(), 90);

  art->gotoAndStop(2);
  // Background, the artwork of frame 2 and the rectangle on top. The display:none on that group
  // does not keep the frame from showing.
  EXPECT_EQ(names(*art), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(art->getChildByName("icon"), nullptr);
  // Every instance is a tree of its own.
  EXPECT_EQ(asset->instantiate()->currentFrame(), 1);
}

TEST(DisplaySvg, EachPartIsDrawnWhereTheFilePutsIt) {
  Result<SvgAsset> asset = SvgAsset::fromData(FRAMES_SVG);
  ASSERT_TRUE(asset) << asset.error().message;
  Stage stage(200, 150);
  std::shared_ptr<MovieClip> art = asset->instantiate();
  // A point (x, y) of the asset is now at pixel (100 + x, 20 + y), which is how the lookups below
  // find it.
  art->setPosition(100, 20);
  stage.addChild(art);
  // Fetched once, on frame 1, but also used in the loop while the art stands on frame 2 and the
  // icon is not among its children. The clip therefore has to go on owning its timeline children.
  auto* icon = art->getChild<MovieClip>("icon");
  ASSERT_NE(icon, nullptr);

  struct Case {
    int frame, iconFrame;
    Point at;  // in the asset
    uint32_t rgb;
  };
  // Doubled, the icon covers 50 to 60, so 55 is inside and 61 outside. At half opacity over black,
  // its 0x00FF00 becomes about 0x008000.
  const Case cases[] = {
      {1, 1, {5, 5}, 0xFFFFFF},    // background, every frame
      {1, 1, {25, 5}, 0xFF0000},   // frame 1
      {2, 1, {25, 5}, 0x0000FF},   // frame 2, hidden in the file
      {1, 1, {5, 95}, 0x00FFFF},   // above the frames
      {1, 1, {55, 55}, 0x008000},  // the icon: 5 units at (50, 50) doubled, half opaque
      {1, 1, {61, 55}, 0x000000},  // just past it
      {1, 2, {55, 55}, 0x800080},  // the icon's own frame 2
      {2, 1, {55, 55}, 0x000000},  // no icon on frame 2
  };
  for (const Case& c : cases) {
    art->gotoAndStop(c.frame);
    icon->gotoAndStop(c.iconFrame);
    // A new black picture for each case, so nothing drawn for the frame before can be read by
    // mistake.
    BitmapData target = black(200, 150);
    ASSERT_TRUE(DisplayRenderer::render(stage, target));
    const uint32_t p =
        target.getPixel(100 + static_cast<int>(c.at.x), 20 + static_cast<int>(c.at.y));
    EXPECT_TRUE(near(p, c.rgb)) << "frame " << c.frame << " at " << c.at.x << "," << c.at.y << ": "
                                << std::hex << p;
  }

  // The text field is drawn by the display tree, in its colour, centred on x = 50.
  art->gotoAndStop(1);
  BitmapData target = black(200, 150);
  ASSERT_TRUE(DisplayRenderer::render(stage, target));
  int yellow = 0, leftOfCentre = 0;
  // The baseline is at y = 90 and the letters are 12 high, so rows 70 to 99 of the asset take in
  // the whole line.
  for (int y = 70; y < 100; ++y) {
    for (int x = 100; x < 200; ++x) {
      // Only the exact colour counts; blended edge pixels are left out.
      if (target.getPixel(x, 20 + y) != 0xFFFF00) continue;
      ++yellow;
      if (x < 150) ++leftOfCentre;
    }
  }
  EXPECT_GT(yellow, 30);
  // Pixel 150 is x = 50 of the asset, the anchor. The halves may differ, as the letters do: with
  // 100 yellow pixels, 30 to 70 may lie on the left.
  EXPECT_NEAR(leftOfCentre, yellow / 2, yellow / 5);
}

TEST(DisplaySvg, ArtworkTakesPressesByItsPaintedPixels) {
  Result<SvgAsset> asset = SvgAsset::fromData(BUTTON_SVG);
  ASSERT_TRUE(asset) << asset.error().message;
  Stage stage(200, 200);
  auto backdrop = rectBox(0, 0, 200, 200);
  stage.addChild(backdrop);
  std::shared_ptr<MovieClip> button = asset->instantiate();
  // The circle is drawn around the origin, so this puts its centre at (100, 100). Scaled by 2, its
  // radius of 20 becomes 40.
  button->setPosition(100, 100);
  button->setScale(2);
  // Without this, a press on the label would go to the text field and not to the button.
  button->setMouseChildren(false);
  stage.addChild(button);

  // The box starts at 100 - 2 × 20 = 60 and is 2 × 40 = 80 wide.
  const Bounds b = button->getBounds(&stage);
  EXPECT_NEAR(b.x, 60, 1);
  EXPECT_NEAR(b.width, 80, 1);
  struct Case {
    Point at;
    bool onButton;
  };
  // The point (64, 64) lies 36 left of and 36 above the centre, about 51 away and so beyond the
  // radius of 40, though the box begins at 60. The points at 38 and 39 from the centre are still
  // on the circle.
  const Case cases[] = {
      {{100, 100}, true},   // centre
      {{100, 62}, true},    // inside the top edge
      {{64, 64}, false},    // inside the box, outside the circle
      {{139, 100}, true},   // right edge
      {{150, 150}, false},  // well outside
  };
  for (const Case& c : cases) {
    const DisplayObject* expected = c.onButton ? static_cast<DisplayObject*>(button.get())
                                               : static_cast<DisplayObject*>(backdrop.get());
    EXPECT_EQ(&stage.pressTargetAt(c.at.x, c.at.y), expected) << c.at.x << "," << c.at.y;
  }

  auto* label = button->getChild<TextField>("label");
  ASSERT_NE(label, nullptr);
  // Each tspan is a line, and the white space between the tags is not part of the text.
  EXPECT_EQ(label->text(), "ONE\nTWO");
  EXPECT_EQ(label->align(), TextAlign::Right);
  EXPECT_EQ(label->color(), 0xFFFFFFu);
  EXPECT_TRUE(label->bold());
  // The text element has no x of its own; the position comes from its first tspan.
  EXPECT_DOUBLE_EQ(label->x(), 15);
  EXPECT_DOUBLE_EQ(label->size(), 8);
}

TEST(DisplaySvg, BrokenFilesGiveErrorsThatSayWhy) {
  std::string deep = "<svg>";
  // The groups are left open as well, so the nesting limit must be reported before the missing end
  // tags are.
  for (int i = 0; i < 300; ++i) deep += "<g>";
  struct Case {
    std::string svg;
    const char* says;
  };
  // With two frames the numbers must be 1 and 2, so frame-3 is refused. The part before the dot in
  // x.frame-1 does not make it a different frame: it clashes with frame-1.
  const Case cases[] = {
      {"", "no root element"},
      {"\x01\x02garbage", "no root element"},
      {"<svg xmlns='http://www.w3.org/2000/svg'><rect", "not closed"},
      {"<svg><g></svg>", "does not close"},
      {"<html/>", "not an SVG document"},
      {"<svg><g id='frame-1'/><g id='frame-3'/></svg>", "numbered 1 to 2"},
      {"<svg><g id='frame-1'/><g id='x.frame-1'/></svg>", "appears twice"},
      {"<svg><rect width='1' height='1'/></svg><svg/>", "after the root"},
      {"<svg><rect width=1/></svg>", "not quoted"},
      {deep, "nested"},
  };
  for (const Case& c : cases) {
    const Result<SvgAsset> asset = SvgAsset::fromData(c.svg);
    ASSERT_FALSE(asset) << c.svg;
    // Looks for a part of the message only, so the wording around it may change.
    EXPECT_NE(asset.error().message.find(c.says), std::string::npos) << asset.error().message;
  }
  const Result<SvgAsset> missing = SvgAsset::fromFile("/nonexistent/art.svg");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("/nonexistent/art.svg"), std::string::npos);
}

}  // namespace
}  // namespace vexelon
