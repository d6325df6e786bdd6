/*
 * Checks what the renderer draws and when it draws again. One path renders a stage straight into a
 * bitmap, whose pixels are compared with expected colours or with a second rendering. The other
 * collects a list of layers, each with a source, a transform and a version. Those tests collect
 * once, change something, collect again, and compare versions and the count of rasterizations to
 * see whether the stored picture was reused.
 */
#include "platform/display/DisplayRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/DisplayTestTree.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

namespace vexelon {
namespace {

using testing::black;
using testing::picture;
using testing::rectShape;

// Gives the largest difference among the four 8-bit channels, so 0xFF800000 against 0xFF7F0000
// gives 1. Each channel is converted to int before subtracting, since an unsigned difference would
// wrap around instead of going negative.
int channelDifference(uint32_t p, uint32_t q) {
  int worst = 0;
  for (const int shift : {0, 8, 16, 24}) {
    worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                     static_cast<int>((q >> shift) & 0xFF)));
  }
  return worst;
}

// The edges work out as 20 + 2 * 5 = 30 and 30 + 2 * 5 = 40, each side being 2 * 10 = 20 long.
// They fall on whole pixels, so pixels just outside must stay exactly black.
TEST(DisplayRenderer, CompositesTransformsAndOpacity) {
  Stage stage(100, 100);
  auto parent = std::make_shared<DisplayObjectContainer>();
  auto square = rectShape(0, 0, 10, 10, 0xFF0000);
  parent->addChild(square);
  stage.addChild(parent);
  square->setPosition(5, 5);
  parent->setScale(2);
  parent->setPosition(20, 30);
  parent->setAlpha(0.5);
  BitmapData target = black(100, 100);
  ASSERT_TRUE(DisplayRenderer::render(stage, target));
  // The square covers 30..50 × 40..60, half over black.
  EXPECT_LE(channelDifference(target.getPixel32(40, 50), 0xFF800000), 1);
  EXPECT_EQ(target.getPixel32(29, 50), 0xFF000000);
  EXPECT_EQ(target.getPixel32(51, 50), 0xFF000000);
  EXPECT_EQ(target.getPixel32(40, 39), 0xFF000000);
  // The corner pixel is fully covered and needs the same colour as the middle. Half of 255 is
  // 127.5, so a difference of 1 allows for rounding either way.
  EXPECT_LE(channelDifference(target.getPixel32(30, 40), 0xFF800000), 1);
  // Hiding the parent must hide the square as well, although the square itself stays visible.
  parent->setVisible(false);
  BitmapData hidden = black(100, 100);
  ASSERT_TRUE(DisplayRenderer::render(stage, hidden));
  EXPECT_EQ(hidden.getPixel32(40, 50), 0xFF000000);
}

TEST(DisplayRenderer, ACachedBranchLooksLikeTheLiveOne) {
  // Two overlapping opaque children, a text, a turned and scaled parent: the cached picture
  // may differ from the live drawing only by resampling.
  const auto build = [](Stage& stage, bool cached) {
    auto panel = std::make_shared<DisplayObjectContainer>();
    panel->addChild(rectShape(0, 0, 40, 30, 0x3366FF));
    auto inner = rectShape(10, 10, 40, 30, 0xFFCC00);
    inner->setAlpha(0.5);
    panel->addChild(inner);
    auto tf = std::make_shared<TextField>();
    tf->setText("42");
    tf->setSize(16);
    tf->setColor(0xFFFFFF);
    tf->setPosition(12, 28);
    panel->addChild(tf);
    panel->setPosition(30, 20);
    panel->setScale(1.5);
    panel->setCacheAsBitmap(cached);
    stage.addChild(panel);
  };
  Stage live(120, 100), cached(120, 100);
  // Both stages get the same tree from the same function, so the cache flag is the only difference
  // between the two pictures.
  build(live, false);
  build(cached, true);
  BitmapData a = black(120, 100), b = black(120, 100);
  ASSERT_TRUE(DisplayRenderer::render(live, a));
  ASSERT_TRUE(DisplayRenderer::render(cached, b));
  int different = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 120; ++x) {
      // A difference of up to 8 in a channel passes as resampling; beyond that, not a single pixel
      // may differ.
      if (channelDifference(a.getPixel32(x, y), b.getPixel32(x, y)) > 8) ++different;
    }
  }
  EXPECT_EQ(different, 0);
  // Stage pixel (45, 35) is panel point (10, 10), from (45 - 30) / 1.5 and (35 - 20) / 1.5. There
  // the half-transparent square starts to overlap the opaque one, away from the text, and the
  // blend must match exactly.
  EXPECT_EQ(a.getPixel32(45, 35), b.getPixel32(45, 35));
}

// Moving, fading or turning the cached object changes only how its finished picture is placed, so
// the picture is kept. A change to a descendant alters the content, and a new scale calls for a
// picture at another resolution, so both draw again. Going to the frame already shown counts as no
// change.
TEST(DisplayRenderer, ACachedObjectIsRasterisedAgainOnlyWhenItsContentChanges) {
  struct Case {
    const char* what;
    std::function<void(DisplayObjectContainer& cached, Shape& child, TextField& label,
                       MovieClip& clip)>
        change;
    bool redrawn;
  };
  const Case cases[] = {
      {"nothing", [](auto&, auto&, auto&, auto&) {}, false},
      {"moved", [](auto& c, auto&, auto&, auto&) { c.setPosition(33, 44); }, false},
      {"faded", [](auto& c, auto&, auto&, auto&) { c.setAlpha(0.3); }, false},
      {"turned", [](auto& c, auto&, auto&, auto&) { c.setRotation(30); }, false},
      {"child redrawn", [](auto&, Shape& s, auto&, auto&) { s.graphics().drawCircle(5, 5, 3); },
       true},
      {"child moved", [](auto&, Shape& s, auto&, auto&) { s.setX(7); }, true},
      {"child hidden", [](auto&, Shape& s, auto&, auto&) { s.setVisible(false); }, true},
      {"text changed", [](auto&, auto&, TextField& t, auto&) { t.setText("2"); }, true},
      {"frame shown", [](auto&, auto&, auto&, MovieClip& m) { m.gotoAndStop(2); }, true},
      {"same frame", [](auto&, auto&, auto&, MovieClip& m) { m.gotoAndStop(1); }, false},
      {"scaled", [](auto& c, auto&, auto&, auto&) { c.setScale(2); }, true},
  };
  for (const Case& c : cases) {
    Stage stage(100, 100);
    auto cached = std::make_shared<DisplayObjectContainer>();
    auto child = rectShape(0, 0, 20, 20);
    auto label = std::make_shared<TextField>();
    label->setText("1");
    auto clip = std::make_shared<MovieClip>(2);
    // The two shapes occupy one frame each, so going to frame 2 swaps the 5 x 5 square for the 8 x
    // 8 one and changes the content.
    clip->addTimelineChild(rectShape(0, 0, 5, 5), 1, 1);
    clip->addTimelineChild(rectShape(0, 0, 8, 8), 2, 2);
    cached->addChild(child);
    cached->addChild(label);
    cached->addChild(clip);
    cached->setCacheAsBitmap(true);
    stage.addChild(cached);

    std::vector<DisplayLayer> layers;
    // The first collection draws the initial picture. The version and the counter are read after
    // it, so only the effect of the change is measured.
    ASSERT_TRUE(DisplayRenderer::collectLayers(stage, Matrix{}, layers));
    // The cached object stands for its whole branch: the shape, the label and the clip share one
    // layer.
    ASSERT_EQ(layers.size(), 1u);
    const uint64_t version = layers[0].version;
    const uint64_t before = DisplayRenderer::rasterizations();
    c.change(*cached, *child, *label, *clip);
    ASSERT_TRUE(DisplayRenderer::collectLayers(stage, Matrix{}, layers));
    // The same vector is passed again and still holds one layer, so collecting replaces its
    // contents and does not append.
    ASSERT_EQ(layers.size(), 1u);
    // The counter is shared by the process and keeps growing across cases, which is why the
    // difference is tested and not the value.
    EXPECT_EQ(DisplayRenderer::rasterizations() - before, c.redrawn ? 1u : 0u) << c.what;
    EXPECT_EQ(layers[0].version != version, c.redrawn) << c.what;
    EXPECT_EQ(layers[0].source, cached.get());
  }
}

TEST(DisplayRenderer, LayersListBitmapsAsThemselvesAndArtworkOnce) {
  Stage stage(100, 100);
  auto pixels = std::make_shared<BitmapData>(picture(10, 10, false, 0xFF00FF00));
  auto canvas = std::make_shared<Bitmap>(pixels, true);
  stage.addChild(canvas);
  auto loose = rectShape(0, 0, 5, 5);
  // The half pixel is deliberate: the layer's transform has to end up on a whole number all the
  // same.
  loose->setPosition(50.5, 10);
  stage.addChild(loose);

  std::vector<DisplayLayer> layers;
  ASSERT_TRUE(DisplayRenderer::collectLayers(stage, Matrix{}, layers));
  ASSERT_EQ(layers.size(), 2u);
  // The layer points at the caller's own pixels and not at a copy, so the bitmap data must outlive
  // the use of the layer. Layers follow the order of the children, the canvas first.
  EXPECT_EQ(layers[0].picture, pixels.get());
  EXPECT_TRUE(layers[0].smoothing);
  EXPECT_EQ(layers[1].source, loose.get());
  // Artwork at its own resolution lands on whole pixels.
  EXPECT_EQ(layers[1].transform.tx, std::round(layers[1].transform.tx));
  const uint64_t bitmapVersion = layers[0].version;
  const uint64_t shapeVersion = layers[1].version;
  const uint64_t before = DisplayRenderer::rasterizations();

  // Moving loose artwork from 50.5 to 70 changes its transform but not its version, so the stored
  // picture is reused.
  loose->setX(70);
  ASSERT_TRUE(DisplayRenderer::collectLayers(stage, Matrix{}, layers));
  EXPECT_EQ(layers[1].version, shapeVersion);
  EXPECT_EQ(layers[0].version, bitmapVersion);
  EXPECT_EQ(DisplayRenderer::rasterizations(), before);

  pixels->fill(0xFFFF0000);
  canvas->invalidate();  // the owner says it drew
  ASSERT_TRUE(DisplayRenderer::collectLayers(stage, Matrix{}, layers));
  // Only the bitmap's version moves on, and the shape keeps its own. The rasterization count stays
  // put as well, because a bitmap's pixels are used as they are and need no drawing.
  EXPECT_NE(layers[0].version, bitmapVersion);
  EXPECT_EQ(layers[1].version, shapeVersion);
  EXPECT_EQ(DisplayRenderer::rasterizations(), before);
}

}  // namespace
}  // namespace vexelon
