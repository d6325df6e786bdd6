/*
 * Checks the software rasterizer through its pixels: a test records shapes into a Graphics, makes
 * a target picture of known colour, calls rasterize() and reads the pixels back. The small helpers
 * at the top build options, record rectangles and split colours into channels, and the tests share
 * them. The first tests compare single pixels with values worked out by hand. The later ones draw
 * random or triangulated scenes twice in ways that must agree, such as whole and in windows,
 * moved, or over two backgrounds. Random scenes come from fixed seeds, and the drawings hold
 * pointers into fill and path vectors, which therefore stay unchanged while drawings are recorded
 * from them.
 */
#include "platform/vector/Rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

using testing::makePicture;

// Returns a signed int so that two channels can be subtracted and the difference handed to
// std::abs or EXPECT_NEAR without wrapping below zero.
int ch(uint32_t p, int shift) {
  return static_cast<int>((p >> shift) & 0xFF);
}
int red(uint32_t p) {
  return ch(p, 16);
}
int green(uint32_t p) {
  return ch(p, 8);
}
int blue(uint32_t p) {
  return ch(p, 0);
}

// Scales the default transform equally in both directions, so a drawing unit becomes scale target
// pixels. A scale of 0 is allowed and gives the singular transform that one test needs.
RasterOptions at(RenderQuality q, double scale = 1) {
  RasterOptions o;
  o.quality = q;
  o.transform.scale(scale, scale);
  return o;
}

// A failed ASSERT returns from this helper alone, not from the calling test, so the caller goes on
// and compares a picture that may not have been drawn.
void draw(const Graphics& g, BitmapData& target, const RasterOptions& o) {
  const Status s = rasterize(g, target, o);
  ASSERT_TRUE(s.ok()) << s.error().message;
}

// Records three sides and leaves the left one, from (x0, y1) back to (x0, y0), to be closed by the
// fill. With a line style set, that side is therefore stroked as a closing edge, with the style
// current when the fill closes.
void rect(Graphics& g, double x0, double y0, double x1, double y1) {
  g.moveTo(x0, y0);
  g.lineTo(x1, y0);
  g.lineTo(x1, y1);
  g.lineTo(x0, y1);
}

// How many pixels of darkness a column of a black-on-white picture holds.
double columnInk(const BitmapData& b, int x) {
  double ink = 0;
  // Green alone stands for darkness because the pictures measured are grey. A pixel of 128 adds
  // (255 - 128) / 255, about 0.5, so a vertical sum across a horizontal line gives its width in
  // pixels, including partly covered rows.
  for (int y = 0; y < b.height(); ++y) ink += (255 - green(b.getPixel32(x, y))) / 255.0;
  return ink;
}

// The corners lie on whole pixels, so a pixel is covered fully or not at all. That allows exact
// comparison even with anti-aliasing, where an edge off by a fraction would show as a mixed
// colour.
TEST(Rasterizer, FillsAnAlignedSquareExactlyAtEveryQuality) {
  for (RenderQuality q : {RenderQuality::Low, RenderQuality::Medium, RenderQuality::High}) {
    SCOPED_TRACE(static_cast<int>(q));
    Graphics g;
    g.beginFill(0x3366CC, 1);
    rect(g, 10, 10, 30, 30);
    g.endFill();
    BitmapData t = makePicture(40, 40, false, 0xFFFFFFFF);
    draw(g, t, at(q));
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
        ASSERT_EQ(t.getPixel32(x, y), inside ? 0xFF3366CCU : 0xFFFFFFFFU) << x << "," << y;
      }
    }
  }
}

// The first shape is the half of a 20 × 20 square where x > y, so (15, 5) is inside it and (5, 15)
// is not. Neither path is closed by the recording, and the second has no endFill() at all.
TEST(Rasterizer, ANewFillClosesAndFillsThePreviousPathAndTheLastPathIsFilledAtTheEnd) {
  Graphics g;
  g.beginFill(0xFF0000, 1);
  g.moveTo(0, 0);
  g.lineTo(20, 0);
  g.lineTo(20, 20);  // closed back to (0, 0) by the next fill
  g.beginFill(0x0000FF, 1);
  g.moveTo(30, 0);
  g.lineTo(40, 0);
  g.lineTo(40, 10);
  g.lineTo(30, 10);  // never ended
  BitmapData t = makePicture(40, 20, false, 0xFFFFFFFF);
  draw(g, t, at(RenderQuality::Low));
  EXPECT_EQ(t.getPixel32(15, 5), 0xFFFF0000U);
  EXPECT_EQ(t.getPixel32(5, 15), 0xFFFFFFFFU);  // the other side of the closing edge
  EXPECT_EQ(t.getPixel32(35, 5), 0xFF0000FFU);
  EXPECT_EQ(t.getPixel32(35, 15), 0xFFFFFFFFU);
}

// A stroke 4 wide reaches 2 units to either side of its path, so the one along y = 10 covers rows
// 8 to 11. The probes sit on those bands, inside the red, and where the blue square overlaps the
// first shape's right edge at x = 30.
TEST(Rasterizer, StrokesCoverTheirOwnFillIncludingTheClosingEdgeAndLieUnderLaterFills) {
  Graphics g;
  g.lineStyle(4, 0x00FF00, 1);
  g.beginFill(0xFF0000, 1);
  rect(g, 10, 10, 30, 30);
  // Clearing the style and setting it again before the next beginFill() shows which moment counts:
  // the left edge is closed by that call, after the style is back, so it must come out green.
  g.noLineStyle();
  g.lineStyle(4, 0x00FF00, 1);  // the closing edge takes the style current at the close
  g.beginFill(0x0000FF, 1);
  // The blue fill has already closed the red path by now, so removing the style here affects just
  // the blue rectangle.
  g.noLineStyle();
  rect(g, 20, 20, 40, 40);
  g.endFill();
  BitmapData t = makePicture(44, 44, false, 0xFFFFFFFF);
  draw(g, t, at(RenderQuality::Low));
  EXPECT_EQ(t.getPixel32(20, 10), 0xFF00FF00U);  // top edge, over the red
  EXPECT_EQ(t.getPixel32(10, 15), 0xFF00FF00U);  // closing edge
  EXPECT_EQ(t.getPixel32(15, 15), 0xFFFF0000U);
  EXPECT_EQ(t.getPixel32(30, 25), 0xFF0000FFU);  // the later fill covers the right edge
  EXPECT_EQ(t.getPixel32(38, 38), 0xFF0000FFU);  // and has no stroke of its own
}

// The two bars cross around (20, 10), where the blue one was recorded last and must be on top. At
// (5, 10) there is red alone.
TEST(Rasterizer, StrokesWithoutAFillArePaintedInRecordingOrder) {
  Graphics g;
  g.lineStyle(6, 0xFF0000, 1);
  g.moveTo(0, 10);
  g.lineTo(40, 10);
  g.lineStyle(6, 0x0000FF, 1);
  g.moveTo(20, 0);
  g.lineTo(20, 20);
  BitmapData t = makePicture(40, 20, false, 0xFFFFFFFF);
  draw(g, t, at(RenderQuality::Low));
  EXPECT_EQ(t.getPixel32(20, 10), 0xFF0000FFU);
  EXPECT_EQ(t.getPixel32(5, 10), 0xFFFF0000U);
}

// Half-opaque black tells how often a pixel was painted: once over white gives 255 × 0.5, about
// 128, and twice gives about 64. A corner inside one path must therefore read 128, and the
// crossing of two paths 64.
TEST(Rasterizer, OnePathIsStrokedOnceWhereSeparatePathsCrossTwiceAndOnlyFillsClosePaths) {
  Graphics g;
  g.lineStyle(6, 0x000000, 0.5);
  g.moveTo(5, 10);  // one path, turning at (20, 10)
  g.lineTo(20, 10);
  g.lineTo(20, 25);
  g.moveTo(30, 10);  // two paths crossing at (36, 10)
  g.lineTo(42, 10);
  g.moveTo(36, 4);
  g.lineTo(36, 16);
  g.moveTo(5, 30);  // no fill: the path stays open
  g.lineTo(25, 30);
  g.lineTo(25, 45);
  BitmapData t = makePicture(50, 50, false, 0xFFFFFFFF);
  draw(g, t, at(RenderQuality::Low));
  EXPECT_NEAR(green(t.getPixel32(20, 10)), 128, 1);
  EXPECT_NEAR(green(t.getPixel32(12, 10)), 128, 1);
  EXPECT_NEAR(green(t.getPixel32(36, 10)), 64, 1);
  // A closing edge from (25, 45) back to (5, 30) would pass about one unit from this pixel's
  // centre, well inside the half width of 3, so white shows that the open path was not closed.
  EXPECT_EQ(t.getPixel32(14, 38), 0xFFFFFFFFU);
}

TEST(Rasterizer, FillsCirclesAndQuadraticCurves) {
  Graphics g;
  g.beginFill(0, 1);
  g.drawCircle(20, 20, 10);
  g.beginFill(0, 1);
  g.moveTo(40, 40);
  // The height halfway along is 40 / 4 + 80 / 2 + 40 / 4 = 60, which is why row 58 is black and
  // row 62 white below.
  g.curveTo(60, 80, 80, 40);  // its apex is at y = 60
  g.endFill();
  BitmapData t = makePicture(90, 70, false, 0xFFFFFFFF);
  draw(g, t, at(RenderQuality::Low));
  EXPECT_EQ(t.getPixel(20, 20), 0U);
  EXPECT_EQ(t.getPixel(28, 20), 0U);
  // The centre of this pixel is (27.5, 27.5), about 10.6 from (20, 20) and so beyond the radius of
  // 10.
  EXPECT_EQ(t.getPixel(27, 27), 0xFFFFFFU);  // 9.9 from the centre, outside
  EXPECT_EQ(t.getPixel(60, 58), 0U);
  EXPECT_EQ(t.getPixel(60, 62), 0xFFFFFFU);
  // At x = 45 the curve has come down to about y = 48.75, so row 55 is outside, although it would
  // be inside the triangle made by the two ends and the control point.
  EXPECT_EQ(t.getPixel(45, 55), 0xFFFFFFU);
}

TEST(Rasterizer, AHairlineIsOneTargetPixelWideAtAnyScale) {
  for (double scale : {1.0, 2.0, 3.5}) {
    for (LineScaleMode mode : {LineScaleMode::Normal, LineScaleMode::None}) {
      SCOPED_TRACE(scale);
      Graphics g;
      g.lineStyle(0, 0x000000, 1, false, mode);
      // Dividing by the scale puts the line at y = 10.5 in target pixels whatever the transform.
      // One pixel of width then fills row 10 exactly, from 10 to 11, and leaves row 9 white.
      g.moveTo(2 / scale, 10.5 / scale);
      g.lineTo(38 / scale, 10.5 / scale);
      BitmapData t = makePicture(40, 20, false, 0xFFFFFFFF);
      draw(g, t, at(RenderQuality::High, scale));
      EXPECT_NEAR(columnInk(t, 20), 1.0, 0.02);
      EXPECT_EQ(t.getPixel(20, 10), 0U);
      EXPECT_EQ(t.getPixel(20, 9), 0xFFFFFFU);
    }
  }
}

// Normal mode at scale 2 turns a width of 3 into 6 pixels, while None keeps it at 3. The cases at
// scale 1 must not differ between the modes.
TEST(Rasterizer, AStrokeWidthIsScaledByTheTransformUnlessItsScaleModeIsNone) {
  struct Case {
    LineScaleMode mode;
    double scale;
    double width;  // in target pixels
  } cases[] = {{LineScaleMode::Normal, 1, 3},
               {LineScaleMode::None, 1, 3},
               {LineScaleMode::Normal, 2, 6},
               {LineScaleMode::None, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Graphics g;
    g.lineStyle(3, 0x000000, 1, false, c.mode);
    g.moveTo(2, 10);
    g.lineTo(28, 10);
    BitmapData t = makePicture(60, 40, false, 0xFFFFFFFF);
    draw(g, t, at(RenderQuality::High, c.scale));
    // Unit 15 is the middle of a line from 2 to 28, far enough from both ends that the caps add
    // nothing to the column.
    EXPECT_NEAR(columnInk(t, static_cast<int>(15 * c.scale)), c.width, 0.03);
  }
}

// Half the width of 8 is 4, so round caps reach from x = 6 to x = 34 while flat ones stop at 10
// and 30. Pixels 7 and 32 lie in the caps, with their farthest corners about 3.2 from the path's
// end, so they are covered fully.
TEST(Rasterizer, FlatCapsStopAtTheSegmentsEndAndRoundCapsGoPastIt) {
  for (CapsStyle caps : {CapsStyle::None, CapsStyle::Round}) {
    Graphics g;
    g.lineStyle(8, 0x000000, 1, false, LineScaleMode::Normal, caps);
    g.moveTo(10, 20);
    g.lineTo(30, 20);
    BitmapData t = makePicture(40, 40, false, 0xFFFFFFFF);
    draw(g, t, at(RenderQuality::High));
    EXPECT_EQ(t.getPixel(12, 20), 0U);
    EXPECT_EQ(t.getPixel(7, 20), caps == CapsStyle::Round ? 0U : 0xFFFFFFU);
    EXPECT_EQ(t.getPixel(32, 19), caps == CapsStyle::Round ? 0U : 0xFFFFFFU);
  }
}

TEST(Rasterizer, LinearGradientFillRunsBetweenItsEndsInDrawingUnitsAndExtendsBeyond) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    GradientFill grad;
    grad.color0 = 0xFF0000;
    grad.color1 = 0x0000FF;
    // The ends lie inside the rectangle on purpose: left of 20 and right of 80 the nearest end
    // colour must continue unchanged. As they are in drawing units, scale 2 moves them to pixels
    // 40 and 160, and px() scales its argument to match.
    grad.start = {20, 0};
    grad.end = {80, 0};
    Graphics g;
    g.beginGradientFill(grad);
    rect(g, 0, 0, 100, 10);
    g.endFill();
    BitmapData t =
        makePicture(static_cast<int>(100 * scale), static_cast<int>(10 * scale), false, 0xFFFFFFFF);
    draw(g, t, at(RenderQuality::High, scale));
    const auto px = [&](double x) {
      return t.getPixel32(static_cast<int>(x * scale), static_cast<int>(5 * scale));
    };
    EXPECT_EQ(px(5), 0xFFFF0000U);
    EXPECT_EQ(px(19), 0xFFFF0000U);
    EXPECT_EQ(px(95), 0xFF0000FFU);
    const uint32_t mid = px(50);
    EXPECT_NEAR(red(mid), 128, 3);
    EXPECT_NEAR(blue(mid), 128, 3);
    EXPECT_EQ(green(mid), 0);
    // Unit 35 is a quarter of the way from 20 to 80, which leaves red at 255 × 0.75, about 191.
    // The tolerance leaves room for sampling at the pixel's centre.
    EXPECT_NEAR(red(px(35)), 191, 4);
  }
}

// The expected values follow from one red channel, 96 behind and 192 in front. Normal at 0.5 gives
// 144, Add gives 288 clamped to 255, and Multiply gives 96 × 192 / 255, about 72. Opacity then
// mixes that with the back, so Multiply at 0.5 gives (96 + 72) / 2 = 84.
TEST(Rasterizer, ComposesTheLayerOnceByBlendModeAndOpacity) {
  const uint32_t back = 0xFF604020;  // 96, 64, 32
  const uint32_t front = 0xC08040;   // 192, 128, 64
  struct Case {
    BlendMode blend;
    double opacity;
    double fillAlpha;
    int r, g, b;
  } cases[] = {
      {BlendMode::Normal, 1, 1, 192, 128, 64},    {BlendMode::Normal, 0.5, 1, 144, 96, 48},
      {BlendMode::Normal, 1, 0.5, 144, 96, 48},   {BlendMode::Add, 1, 1, 255, 192, 96},
      {BlendMode::Add, 0.5, 1, 192, 128, 64},     {BlendMode::Add, 0.5, 0.5, 144, 96, 48},
      {BlendMode::Multiply, 1, 1, 72, 32, 8},     {BlendMode::Multiply, 0.5, 1, 84, 48, 20},
      {BlendMode::Multiply, 0.25, 1, 90, 56, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.blend) * 100 + static_cast<int>(c.opacity * 10 + c.fillAlpha));
    Graphics g;
    g.beginFill(front, c.fillAlpha);
    rect(g, 0, 0, 10, 10);
    // Overlapping fills of one layer cover each other before the layer is composited.
    g.beginFill(front, c.fillAlpha < 1 ? 0 : 1);
    rect(g, 2, 2, 8, 8);
    g.endFill();
    BitmapData t = makePicture(20, 10, false, back);
    RasterOptions o = at(RenderQuality::High);
    o.alpha = c.opacity;
    o.blend = c.blend;
    draw(g, t, o);
    // Column 1 is under the first fill alone and column 5 under both. If opacity were applied per
    // fill, Normal at 0.5 would give red 168 at column 5 instead of 144.
    for (int x : {1, 5}) {
      const uint32_t p = t.getPixel32(x, 5);
      EXPECT_EQ(p >> 24, 255U);
      EXPECT_NEAR(red(p), c.r, 1) << x;
      EXPECT_NEAR(green(p), c.g, 1) << x;
      EXPECT_NEAR(blue(p), c.b, 1) << x;
    }
    // Outside the shape the back must stay exact in every blend mode, Multiply included, where an
    // empty layer taken for black would darken it.
    EXPECT_EQ(t.getPixel32(15, 5), back);
  }
}

// The distinct colours along a black triangle's slanted edge on white.
std::set<uint32_t> edgeLevels(RenderQuality q) {
  Graphics g;
  g.beginFill(0x000000, 1);
  g.moveTo(0, 0);
  // The fractional corners give the slanted edge no short repeating pattern on the pixel grid, so
  // many different coverages occur along it.
  g.lineTo(97.3, 0);
  g.lineTo(0, 61.7);
  g.endFill();
  BitmapData t = makePicture(100, 64, false, 0xFFFFFFFF);
  const Status s = rasterize(g, t, at(q));
  EXPECT_TRUE(s.ok());
  std::set<uint32_t> levels;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 100; ++x) levels.insert(t.getPixel32(x, y));
  }
  return levels;
}

// Medium takes the exact area like high: nothing coarser is any faster here.
TEST(Rasterizer, LowQualityDoesNotAntiAliasAndMediumAndHighGiveTheExactArea) {
  const std::set<uint32_t> low = edgeLevels(RenderQuality::Low);
  const std::set<uint32_t> medium = edgeLevels(RenderQuality::Medium);
  const std::set<uint32_t> high = edgeLevels(RenderQuality::High);
  EXPECT_EQ(low, (std::set<uint32_t>{0xFF000000, 0xFFFFFFFF}));
  EXPECT_GT(high.size(), 60U);  // a 4 × 4 sample grid would give 17
  EXPECT_EQ(medium, high);
}

// Two triangles of a rectangle, red then blue, drawn as the triangulation's command list does.
// Inside the rectangle every pixel must be red and blue only (no white from under the seam) and
// outside it nothing may be drawn. A rectangle side inside the picture that lies on a pixel's
// top or left edge leaves that pixel row or column out of the check.
TEST(Rasterizer, AdjacentOpaqueTrianglesMixAlongTheirSharedEdgeWithoutTheBackground) {
  // The cases are a rectangle inside the target, one touching its top and left, one running past
  // its right side, and one with fractional sides whose partly covered border pixels fall under
  // neither check below.
  struct Case {
    double x0, y0, x1, y1;  // the rectangle, in drawing units
    int size;               // of the square target, in drawing units
  } cases[] = {{4, 4, 36, 27, 40}, {0, 0, 40, 30, 40}, {0, 0, 40, 30, 30}, {3.3, 0, 40, 29.6, 40}};
  for (const Case& c : cases) {
    for (RenderQuality q : {RenderQuality::Medium, RenderQuality::High}) {
      for (double scale : {1.0, 3.0}) {
        SCOPED_TRACE(::testing::Message() << c.x0 << " q" << static_cast<int>(q) << " x" << scale);
        const GraphicsSolidFill redFill{0xFF0000, 1};
        const GraphicsSolidFill blueFill{0x0000FF, 1};
        // Each path is one triangle as six numbers. Both contain the diagonal from (x1, y0) to
        // (x0, y1), so together they cover the rectangle once.
        const GraphicsTrianglePath a{{c.x0, c.y0, c.x1, c.y0, c.x0, c.y1}};
        const GraphicsTrianglePath b{{c.x1, c.y0, c.x1, c.y1, c.x0, c.y1}};
        Graphics g;
        g.drawGraphicsData({&redFill, &a, &blueFill, &b});
        g.endFill();
        const int size = static_cast<int>(c.size * scale);
        BitmapData t = makePicture(size, size, false, 0xFFFFFFFF);
        draw(g, t, at(q, scale));
        const double x0 = c.x0 * scale, y0 = c.y0 * scale, x1 = c.x1 * scale, y1 = c.y1 * scale;
        int mixed = 0;
        for (int y = 0; y < size; ++y) {
          for (int x = 0; x < size; ++x) {
            const uint32_t p = t.getPixel32(x, y);
            // The pixel spans x to x + 1 and y to y + 1, so this takes those lying wholly outside
            // the rectangle, where even a faint trace of colour is a failure.
            if (x + 1 <= x0 || y + 1 <= y0 || x >= x1 || y >= y1) {
              ASSERT_EQ(p, 0xFFFFFFFFU) << x << "," << y;
            } else if ((x > x0 || x == 0) && (y > y0 || y == 0) && x + 1 <= x1 && y + 1 <= y1) {
              // Green comes from the white background alone. Blending two half-covered triangles
              // one after the other would leave a quarter of the white, green about 64, where the
              // coverages must add up to the full pixel instead.
              ASSERT_LE(green(p), 1) << x << "," << y;
              ASSERT_NEAR(red(p) + blue(p), 255, 2) << x << "," << y;
              // Counts pixels with a visible share of both colours. Without this, a hard stepped
              // diagonal would also pass the checks above.
              if (red(p) > 8 && blue(p) > 8) ++mixed;
            }
          }
        }
        EXPECT_GT(mixed, 20);  // the diagonal is anti-aliased, not stepped
      }
    }
  }
}

// 6000 random sites and the four corners of a 1024 × 768 picture, triangulated by the engine.
class TriangulatedPicture : public ::testing::Test {
 protected:
  static constexpr int W = 1024;
  static constexpr int H = 768;
  static constexpr uint32_t GREY = 0xFF7F7F7F;

  void SetUp() override {
    const BitmapData photo = makePicture(W, H, false, GREY);
    // The corners are seeded into the set first and so can't be added again by the random loop.
    // The hull is then the full rectangle of sites.
    ASSERT_TRUE(dizor.eat(photo, W, H).ok());
    std::set<std::pair<int, int>> seen = {{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}};
    for (const auto& [x, y] : seen) dizor.addSite(x, y);
    std::mt19937 rng(7);
    // Counts distinct sites, so a repeated random position is drawn again rather than handed to
    // the engine twice. The end count is 6000 plus the four corners.
    while (seen.size() < 6004) {
      const std::pair<int, int> p{static_cast<int>(rng() % W), static_cast<int>(rng() % H)};
      if (seen.insert(p).second) dizor.addSite(p.first, p.second);
    }
    dizor.triangulize();
    // A triangulation of n points with h of them on the border has 2n - h - 2 triangles, 12002
    // here if just the corners were on it. The list is read from the class rather than from dizor,
    // so the tests depend on this setup having filled it.
    ASSERT_GT(Dizor::getTriangles().size(), 11000U);
  }

  // The largest channel difference between two pictures, leaving out their outermost ring.
  static int largestDifference(const BitmapData& a, const BitmapData& b) {
    int worst = 0;
    // The sites go no further than W - 1 and H - 1, so the last column and row of pixels lie
    // beyond the triangles and keep the background. The ring is left out for that reason.
    for (int y = 1; y < H - 1; ++y) {
      for (int x = 1; x < W - 1; ++x) {
        for (int shift : {0, 8, 16}) {
          worst = std::max(worst,
                           std::abs(ch(a.getPixel32(x, y), shift) - ch(b.getPixel32(x, y), shift)));
        }
      }
    }
    return worst;
  }

  Dizor dizor;
};

TEST_F(TriangulatedPicture, AFlatPictureShowsNoSeams) {
  Graphics g;
  g.drawGraphicsData(dizor.gdata());
  g.endFill();
  const BitmapData flat = makePicture(W, H, false, GREY);
  for (RenderQuality q : {RenderQuality::Medium, RenderQuality::High}) {
    // The target starts white, so a seam that let the background in would be lighter than the grey
    // it is compared with.
    BitmapData t = makePicture(W, H, false, 0xFFFFFFFF);
    draw(g, t, at(q));
    EXPECT_LE(largestDifference(t, flat), 1) << static_cast<int>(q);
  }
}

// With a colour of its own for every triangle no two fills can share a path: whatever shows
// through the seams differs between a white and a black background.
TEST_F(TriangulatedPicture, TrianglesOfManyColoursLetNoBackgroundThrough) {
  // Sized before the loop because data keeps the addresses of the elements. Growing the vector
  // afterwards could move them and leave those pointers dangling.
  std::vector<GraphicsSolidFill> fills(Dizor::getTriangles().size());
  GraphicsData data;
  std::mt19937 rng(3);
  for (size_t i = 0; i < fills.size(); ++i) {
    fills[i].color = rng() & 0xFFFFFF;
    data.emplace_back(&fills[i]);
    data.emplace_back(&Dizor::getTriangles()[i]->tpath);
  }
  Graphics g;
  g.drawGraphicsData(data);
  g.endFill();
  for (RenderQuality q : {RenderQuality::Medium, RenderQuality::High}) {
    BitmapData onWhite = makePicture(W, H, false, 0xFFFFFFFF);
    BitmapData onBlack = makePicture(W, H, false, 0xFF000000);
    draw(g, onWhite, at(q));
    draw(g, onBlack, at(q));
    // No expected picture is needed: a pixel that lets 2% of the background through differs by
    // about 5 levels between the two targets, whatever the triangles' colours are.
    EXPECT_LE(largestDifference(onWhite, onBlack), 1) << static_cast<int>(q);
  }
}

TEST(Rasterizer, OnATransparentTargetLeavesUntouchedPixelsExactAndBlendsUnpremultiplied) {
  BitmapData t = makePicture(30, 30, true, 0);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      // Alpha takes many values over one fixed colour, wrapping at 256. Converting a faint pixel
      // to premultiplied form and back would lose its colour, since 0x33 at alpha 1 rounds to 0,
      // so the comparison shows whether pixels outside the shape were rewritten.
      t.setPixel32(x, y, static_cast<uint32_t>((x * 9 + y) % 256) << 24 | 0x336699U);
    }
  }
  // Two probes inside the coming square: one fully transparent and one opaque blue.
  t.setPixel32(15, 15, 0x00000000);
  t.setPixel32(16, 15, 0xFF0000FF);
  const BitmapData before = t.clone();
  Graphics g;
  g.beginFill(0xFF0000, 0.5);
  rect(g, 10, 10, 20, 20);
  g.endFill();
  draw(g, t, at(RenderQuality::High));
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      if (x >= 10 && x < 20 && y >= 10 && y < 20) continue;
      ASSERT_EQ(t.getPixel32(x, y), before.getPixel32(x, y)) << x << "," << y;
    }
  }
  // Over nothing, half-opaque red must keep its full colour at alpha 128. A red of 128 here would
  // mean that a premultiplied value had been stored.
  const uint32_t overNothing = t.getPixel32(15, 15);
  EXPECT_NEAR(static_cast<int>(overNothing >> 24), 128, 1);
  EXPECT_EQ(overNothing & 0xFFFFFF, 0xFF0000U);
  const uint32_t overBlue = t.getPixel32(16, 15);
  EXPECT_EQ(overBlue >> 24, 255U);
  EXPECT_NEAR(red(overBlue), 128, 1);
  EXPECT_NEAR(blue(overBlue), 127, 1);
}

// The large square is drawn first and the small one second, each into a fresh white picture.
// Coverage left from the first call would blacken (10, 10) in the second.
TEST(Rasterizer, TheReusedLayerKeepsNothingOfTheLastDrawing) {
  Graphics big;
  big.beginFill(0x000000, 1);
  rect(big, 0, 0, 50, 50);
  big.endFill();
  Graphics small;
  small.beginFill(0x000000, 1);
  rect(small, 40, 40, 45, 45);
  small.endFill();
  BitmapData first = makePicture(50, 50, false, 0xFFFFFFFF);
  draw(big, first, at(RenderQuality::High));
  BitmapData second = makePicture(50, 50, false, 0xFFFFFFFF);
  draw(small, second, at(RenderQuality::High));
  EXPECT_EQ(second.getPixel32(10, 10), 0xFFFFFFFFU);
  EXPECT_EQ(second.getPixel32(42, 42), 0xFF000000U);
}

TEST(Rasterizer, RefusesBadOptionsAndSkipsPointsThatAreNotNumbers) {
  Graphics g;
  g.beginFill(0x000000, 1);
  rect(g, 0, 0, 10, 10);
  // These points are expected to be dropped one by one while the square before them stays valid,
  // so the fill still closes to the same 10 × 10 shape.
  g.lineTo(NAN, 5);
  g.lineTo(INFINITY, 3);
  g.drawCircle(5, 5, NAN);
  g.endFill();
  // A default-constructed picture has nothing to draw into, and rasterize() must report that
  // through its status.
  BitmapData empty;
  EXPECT_FALSE(rasterize(g, empty, {}).ok());
  BitmapData t = makePicture(10, 10, false, 0xFFFFFFFF);
  RasterOptions o;
  o.alpha = NAN;
  EXPECT_FALSE(rasterize(g, t, o).ok());
  o = {};
  o.transform.tx = INFINITY;
  EXPECT_FALSE(rasterize(g, t, o).ok());
  // The two refused calls were given this very picture, so white here shows that they failed
  // before writing a pixel.
  EXPECT_EQ(t.getPixel32(5, 5), 0xFFFFFFFFU);
  draw(g, t, at(RenderQuality::Low));
  EXPECT_EQ(t.getPixel32(5, 5), 0xFF000000U);
  // A singular transform leaves nothing to see.
  BitmapData u = makePicture(10, 10, false, 0xFFFFFFFF);
  // draw() also asserts that the status is good, so a transform that flattens the drawing counts
  // as a valid call, unlike one with infinite members.
  draw(g, u, at(RenderQuality::High, 0));
  EXPECT_EQ(u.getPixel32(0, 0), 0xFFFFFFFFU);
}

// --- properties of our own scan converter ---

// Fills, curves, circles, strokes of widths 0–20, gradients and opacities, at random.
Graphics randomScene(uint32_t seed, double size) {
  // A seed gives the same scene within one build, but the order in which call arguments are
  // evaluated and the method of the distributions are left open by C++. The tests therefore
  // compare drawings with each other and don't expect fixed pixel values from a seed.
  std::mt19937 rng(seed);
  // Reaches a tenth of the size beyond each side, so shapes also cross the picture's borders and
  // have to be clipped.
  std::uniform_real_distribution<double> at(-0.1 * size, 1.1 * size);
  std::uniform_real_distribution<double> unit(0, 1);
  Graphics g;
  for (int i = 0; i < 40; ++i) {
    const uint32_t color = static_cast<uint32_t>(rng() & 0xFFFFFF);
    // One number steers two choices: 0 sets a new stroke, 1 removes it and 2 makes the shape a
    // circle. The other values keep the current stroke, so a style lasts over several shapes.
    const int kind = static_cast<int>(rng() % 5);
    if (kind == 0) {
      // Multiplying two random numbers favours thin strokes: the mean width is 20 × 0.25 = 5,
      // while widths near 20 stay possible.
      g.lineStyle(20 * unit(rng) * unit(rng), static_cast<uint32_t>(rng() & 0xFFFFFF),
                  0.3 + 0.7 * unit(rng), false,
                  rng() % 2 == 0 ? LineScaleMode::Normal : LineScaleMode::None,
                  rng() % 2 == 0 ? CapsStyle::Round : CapsStyle::None);
    } else if (kind == 1) {
      g.noLineStyle();
    }
    if (rng() % 4 == 0) {
      GradientFill grad{color,     unit(rng),          static_cast<uint32_t>(rng() & 0xFFFFFF),
                        unit(rng), {at(rng), at(rng)}, {at(rng), at(rng)}};
      g.beginGradientFill(grad);
    } else {
      g.beginFill(color, rng() % 3 == 0 ? unit(rng) : 1);
    }
    if (kind == 2) {
      g.drawCircle(at(rng), at(rng), 1 + 0.2 * size * unit(rng));
    } else {
      g.moveTo(at(rng), at(rng));
      // The bound is drawn again on every pass. The first two segments always happen, later ones
      // depend on a new draw each time, and a path can't exceed five.
      for (int k = 0; k < 2 + static_cast<int>(rng() % 4); ++k) {
        if (rng() % 3 == 0) {
          g.curveTo(at(rng), at(rng), at(rng), at(rng));
        } else {
          g.lineTo(at(rng), at(rng));
        }
      }
    }
  }
  g.endFill();
  return g;
}

BitmapData gradientPicture(int w, int h) {
  BitmapData b = makePicture(w, h, false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Red grows with x and green with y, so a window placed at the wrong offset, or a background
      // blended from the wrong pixel, shows as a difference.
      b.setPixel32(x, y,
                   0xFF000000U | static_cast<uint32_t>(x * 255 / w) << 16 |
                       static_cast<uint32_t>(y * 255 / h) << 8 | 0x40U);
    }
  }
  return b;
}

// Opaque triangles between whole-unit corners, some black, each outlined by the opaque line set
// before its fill, as the styles with a monochrome outline draw a triangulation: long edges,
// upright and slanted, that cross any band the picture is cut into, and pixels covered by an
// exact eighth that round the same only if the coverage is the same.
Graphics outlinedTriangles(uint32_t seed, int size) {
  std::mt19937 rng(seed);
  const auto at = [&](int n) { return static_cast<double>(rng() % static_cast<uint32_t>(n)); };
  Graphics g;
  // In None mode the width stays 1.25 target pixels. At scale 2.5 an upright line at unit 1 lies
  // at 2.5 and spans 1.875 to 3.125, which covers an eighth of pixel 1, all of pixel 2 and an
  // eighth of pixel 3.
  g.lineStyle(1.25, 0x000000, 1, false, LineScaleMode::None, CapsStyle::None);
  for (int i = 0; i < 24; ++i) {
    const double x = at(size);
    const double top = at(size / 4);
    g.beginFill(rng() % 3 == 0 ? 0 : static_cast<uint32_t>(rng() & 0xFFFFFF), 1);
    g.moveTo(x, size - top);
    // Even triangles get an exactly upright side and odd ones lean by up to three units, while
    // both run over at least half the height.
    g.lineTo(i % 2 == 0 ? x : x + at(4), top);
    g.lineTo(x - at(8), at(size));
  }
  g.endFill();
  return g;
}

// A window of the picture gets the bytes of the same pixels drawn whole, wherever it is cut,
// and several threads may draw windows of one drawing at once.
TEST(Rasterizer, AWindowOfThePictureEqualsTheSamePixelsOfTheWhole) {
  constexpr int W = 97, H = 83;
  struct Cut {
    int x, y, w, h;
  };
  // The cuts are the first row, a band, a full-height strip, the lower right corner and most of
  // the last row: places where clipping at a window's border could differ from clipping at the
  // picture's.
  std::vector<Cut> cuts = {
      {0, 0, W, 1}, {0, 40, W, 17}, {13, 0, 50, H}, {61, 29, 36, 54}, {1, 82, 96, 1}};
  // Bands of 7 rows, as a render cut into bands draws them.
  for (int y = 0; y < H; y += 7) cuts.push_back({0, y, W, std::min(7, H - y)});
  for (const RenderQuality q : {RenderQuality::Low, RenderQuality::High}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      // Random shapes of every kind, then outlined triangles.
      const bool outlined = seed > 4;
      const Graphics g = outlined ? outlinedTriangles(seed, 38) : randomScene(seed, 90);
      BitmapData whole = gradientPicture(W, H);
      RasterOptions o = at(q, outlined ? 2.5 : 1);
      if (!outlined) {
        o.transform.rotate(0.1 * seed);
        o.transform.translate(3, -2);
      }
      o.alpha = seed == 3 ? 0.6 : 1;
      draw(g, whole, o);
      std::vector<BitmapData> windows;
      // All windows are made before the first thread starts, because growing the vector later
      // would move elements that running threads write to. Each thread touches only its own
      // element.
      for (const Cut& c : cuts) windows.push_back(makePicture(c.w, c.h, false));
      std::vector<std::thread> threads;
      for (size_t i = 0; i < windows.size(); ++i) {
        // The index is captured by value since the loop goes on changing it. The rest is shared by
        // reference and only read, apart from the thread's own window.
        threads.emplace_back([&, i] {
          const BitmapData back = gradientPicture(W, H);
          // The window must start from the same background pixels as the whole picture has there,
          // or partly covered and see-through pixels would blend to different bytes.
          windows[i].copyPixels(back, {cuts[i].x, cuts[i].y, cuts[i].w, cuts[i].h}, 0, 0);
          RasterOptions wo = o;
          // The origin says which pixel of the whole picture is the window's (0, 0). The transform
          // stays as it is, so the geometry is not moved and can't be rounded differently.
          wo.originX = cuts[i].x;
          wo.originY = cuts[i].y;
          EXPECT_TRUE(rasterize(g, windows[i], wo).ok());
        });
      }
      // Joined before the comparison reads the windows, and before the objects captured by
      // reference go out of scope.
      for (std::thread& t : threads) t.join();
      for (size_t i = 0; i < windows.size(); ++i) {
        for (int y = 0; y < cuts[i].h; ++y) {
          for (int x = 0; x < cuts[i].w; ++x) {
            ASSERT_EQ(windows[i].getPixel32(x, y), whole.getPixel32(cuts[i].x + x, cuts[i].y + y))
                << "seed " << seed << " cut " << i << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(Rasterizer, ShapesMovedByWholePixelsGiveMovedPictures) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const Graphics g = randomScene(seed, 60);
    BitmapData a = makePicture(80, 80, false, 0xFF204060);
    BitmapData b = makePicture(80, 80, false, 0xFF204060);
    RasterOptions o = at(RenderQuality::High);
    draw(g, a, o);
    o.transform.translate(7, 5);
    draw(g, b, o);
    int differing = 0;
    // Pixel (x, y) of the first picture is compared with (x + 7, y + 5) of the second, so the
    // loops stop at 80 - 7 and 80 - 5 to stay inside it. Fewer than 20 of the 5475 pixels may
    // differ, and by one level at most.
    for (int y = 0; y < 75; ++y) {
      for (int x = 0; x < 73; ++x) {
        const uint32_t p = a.getPixel32(x, y), q = b.getPixel32(x + 7, y + 5);
        for (const int shift : {0, 8, 16}) {
          ASSERT_LE(std::abs(ch(p, shift) - ch(q, shift)), 1) << x << "," << y;
        }
        if (p != q) ++differing;
      }
    }
    EXPECT_LT(differing, 20);  // rounding of the moved coordinates, nothing more
  }
}

// A mosaic of random triangles reaching past the picture on every side, over a flat colour:
// that colour exactly in every pixel, and nothing of what lies under the mosaic shows.
TEST(Rasterizer, AMosaicOfRandomTrianglesLeavesNoSeamAtAnyQuality) {
  constexpr int N = 18;
  std::mt19937 rng(9);
  // Grid points are 10 apart and move by at most 3.5, so neighbours in a row stay at least 3 apart
  // in x and keep their order.
  std::uniform_real_distribution<double> jitter(-3.5, 3.5);
  double px[N + 1][N + 1], py[N + 1][N + 1];
  for (int j = 0; j <= N; ++j) {
    for (int i = 0; i <= N; ++i) {
      // The grid runs from -40 to 140, and after the jitter it still covers at least -36.5 to
      // 136.5. A picture of 100 units shrunk to 0.9 and turned by 0.3 looks at about -20 to 120,
      // so no pixel sees past the mosaic.
      px[j][i] = -40 + i * 10 + jitter(rng);
      py[j][i] = -40 + j * 10 + jitter(rng);
    }
  }
  std::vector<GraphicsTrianglePath> tris;
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < N; ++i) {
      const bool flip = rng() % 2 == 0;
      // The corners of a cell are a and b above, c and d below. The cell is split along a–d or b–c
      // at random, so the seams run in both directions.
      const double a[2] = {px[j][i], py[j][i]}, b[2] = {px[j][i + 1], py[j][i + 1]};
      const double c[2] = {px[j + 1][i], py[j + 1][i]}, d[2] = {px[j + 1][i + 1], py[j + 1][i + 1]};
      if (flip) {
        tris.push_back({{a[0], a[1], b[0], b[1], d[0], d[1]}});
        tris.push_back({{a[0], a[1], c[0], c[1], d[0], d[1]}});  // turned the other way
      } else {
        tris.push_back({{a[0], a[1], b[0], b[1], c[0], c[1]}});
        tris.push_back({{b[0], b[1], d[0], d[1], c[0], c[1]}});
      }
    }
  }
  std::vector<GraphicsSolidFill> grey(tris.size(), {0x7F7F7F, 1});
  std::vector<GraphicsSolidFill> colours(tris.size());
  for (GraphicsSolidFill& f : colours) f = {static_cast<uint32_t>(rng() & 0xFFFFFF), 1};
  for (const RenderQuality q : {RenderQuality::Low, RenderQuality::Medium, RenderQuality::High}) {
    for (const double angle : {0.0, 0.3}) {
      SCOPED_TRACE(::testing::Message() << "q" << static_cast<int>(q) << " angle " << angle);
      RasterOptions o = at(q);
      // Taken in the order of the calls, these turn and shrink the drawing about (50, 50), the
      // centre of the target, which puts the seams at positions unrelated to the pixel grid.
      o.transform.translate(-50, -50);
      o.transform.rotate(angle);
      o.transform.scale(0.9, 0.9);
      o.transform.translate(50, 50);
      GraphicsData flat, many;
      for (size_t k = 0; k < tris.size(); ++k) {
        flat.emplace_back(&grey[k]);
        flat.emplace_back(&tris[k]);
        many.emplace_back(&colours[k]);
        many.emplace_back(&tris[k]);
      }
      Graphics gf, gm;
      gf.drawGraphicsData(flat);
      gf.endFill();
      gm.drawGraphicsData(many);
      gm.endFill();
      BitmapData t = makePicture(100, 100, false, 0xFFFFFFFF);
      draw(gf, t, o);
      for (int y = 0; y < 100; ++y) {
        // Two triangles that each cover half a pixel must fill it together. Blended one after the
        // other they would cover only 75% and leave about 159 over white instead of 127.
        for (int x = 0; x < 100; ++x) ASSERT_EQ(t.getPixel32(x, y), 0xFF7F7F7FU) << x << "," << y;
      }
      BitmapData onWhite = makePicture(100, 100, false, 0xFFFFFFFF);
      BitmapData onBlack = makePicture(100, 100, false, 0xFF000000);
      draw(gm, onWhite, o);
      draw(gm, onBlack, o);
      for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
          // Equality is exact here, at Low too, where a pixel lying on a shared edge has to be
          // taken by one of its triangles and not be missed by both.
          ASSERT_EQ(onWhite.getPixel32(x, y), onBlack.getPixel32(x, y)) << x << "," << y;
        }
      }
    }
  }
}

// Two mosaics of random triangles drawn one over the other, with nothing but an invisible stroke
// between them in one drawing (it ends the first run only in the strips it reaches), come out
// as the two mosaics drawn one after the other: no run keeps sums of the last.
TEST(Rasterizer, RunsOfTrianglesOneOverAnotherKeepNothingOfEachOther) {
  const auto mosaic = [](std::mt19937& rng, double x0, double y0, double step, int n,
                         std::vector<GraphicsTrianglePath>& tris,
                         std::vector<GraphicsSolidFill>& fills) {
    // The jitter grows with the step, so mosaics of every cell size have the same proportions.
    std::uniform_real_distribution<double> jitter(-0.35 * step, 0.35 * step);
    std::vector<Point> p;
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i)
        p.push_back({x0 + i * step + jitter(rng), y0 + j * step + jitter(rng)});
    }
    // Points are stored row by row with n + 1 to a row, one more than the number of cells.
    const auto at = [&](int i, int j) { return p[static_cast<size_t>(j) * (n + 1) + i]; };
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const Point a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
        tris.push_back({{a.x, a.y, b.x, b.y, d.x, d.y}});
        tris.push_back({{a.x, a.y, d.x, d.y, c.x, c.y}});
      }
    }
    fills.resize(tris.size());
    for (GraphicsSolidFill& f : fills) f = {static_cast<uint32_t>(rng() & 0xFFFFFF), 1};
  };
  const auto record = [](Graphics& g, const std::vector<GraphicsTrianglePath>& tris,
                         const std::vector<GraphicsSolidFill>& fills) {
    // This list ends with the call, while the fills and paths it points to belong to the caller
    // and live on through the drawing.
    GraphicsData data;
    for (size_t k = 0; k < tris.size(); ++k) {
      data.emplace_back(&fills[k]);
      data.emplace_back(&tris[k]);
    }
    g.drawGraphicsData(data);
    g.endFill();
  };
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    std::vector<GraphicsTrianglePath> ta, tb;
    std::vector<GraphicsSolidFill> fa, fb;
    mosaic(rng, -6, -5, 9.5, 14, ta, fa);
    // The second mosaic starts inside the first and its cells grow from 5.25 to 8.25 units with
    // the seed, so the overlap and the strips it touches change from seed to seed.
    mosaic(rng, 11.3, 7.7, 4.25 + seed, 12, tb, fb);
    Graphics a, b, both;
    record(a, ta, fa);
    record(b, tb, fb);
    record(both, ta, fa);
    // Alpha 0 makes the stroke leave no colour, so the expected picture needs no counterpart for
    // it. It is short and moves right by 9 units per seed, and so lies between the two runs in a
    // small part of the picture only.
    both.lineStyle(3, 0x000000, 0);
    both.moveTo(20 + 9 * seed, 30);
    both.lineTo(30 + 9 * seed, 36);
    both.noLineStyle();
    record(both, tb, fb);
    for (const RenderQuality q : {RenderQuality::Low, RenderQuality::High}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " q" << static_cast<int>(q));
      const RasterOptions o = at(q, 1.5);
      BitmapData once = gradientPicture(160, 150);
      BitmapData twice = gradientPicture(160, 150);
      // The reference draws the mosaics in two separate calls, where the second can't take
      // anything over from the first within one drawing. Sums kept across the runs would change
      // pixels where the mosaics overlap.
      draw(both, once, o);
      draw(a, twice, o);
      draw(b, twice, o);
      for (int y = 0; y < once.height(); ++y) {
        for (int x = 0; x < once.width(); ++x) {
          ASSERT_EQ(once.getPixel32(x, y), twice.getPixel32(x, y)) << x << "," << y;
        }
      }
    }
  }
}

// A fill over the layer of the shape of the one just before takes that one's coverage again:
// the picture must be the one drawn with something else in between, for the same shape in
// every strip it reaches and for shapes that differ from it in any one way.
TEST(Rasterizer, AFillOfTheShapeJustFilledCoversWhatAFreshOneWould) {
  using Shape = void (*)(Graphics&);
  const Shape triangle = [](Graphics& g) {
    g.moveTo(20.3, 6.1);
    g.lineTo(70.6, 48.2);
    g.lineTo(12.9, 91.7);
  };
  // Apart from the first, each shape differs from the triangle in one respect: a corner's
  // position, a curve in place of a line, an added contour, or the whole outline. A comparison
  // that overlooked that respect would reuse the wrong coverage.
  const std::vector<std::pair<const char*, Shape>> seconds = {
      {"the same", triangle},
      {"a corner moved",
       [](Graphics& g) {
         g.moveTo(20.3, 6.1);
         g.lineTo(70.6, 51.2);
         g.lineTo(12.9, 91.7);
       }},
      {"a side curved",
       [](Graphics& g) {
         g.moveTo(20.3, 6.1);
         g.curveTo(52.2, 17.4, 70.6, 48.2);
         g.lineTo(12.9, 91.7);
       }},
      {"one more contour",
       [](Graphics& g) {
         g.moveTo(20.3, 6.1);
         g.lineTo(70.6, 48.2);
         g.lineTo(12.9, 91.7);
         g.moveTo(60.2, 70.4);
         g.lineTo(78.5, 72.9);
         g.lineTo(70.1, 93.3);
       }},
      {"a circle", [](Graphics& g) { g.drawCircle(40.5, 50.2, 30.7); }},
  };
  GradientFill grad;
  grad.color0 = 0xFF8000;
  grad.color1 = 0x2040FF;
  // Fading to a quarter keeps the first fill see-through, so coverage that is slightly wrong shows
  // through in the result instead of being hidden by an opaque colour.
  grad.alpha1 = 0.25;
  grad.start = {18, 10};
  grad.end = {66, 80};
  // The second gradient shares the colours but runs another way, so the colours must be worked out
  // anew even where the coverage is taken again.
  GradientFill across = grad;
  across.start = {70, 20};
  across.end = {15, 60};
  const auto first = [&](Graphics& g) {
    g.beginGradientFill(grad);
    triangle(g);
  };
  // Apart from both shapes, in every strip.
  const auto apart = [](Graphics& g) {
    g.beginFill(0x00FF00, 0.5);
    // It spans x = 1 to 4, while the shapes start at about 9.8 or further right. They don't
    // overlap, so where it comes in the order can't alter the expected picture.
    rect(g, 1, 0, 4, 100);
  };
  for (const auto& [what, second] : seconds) {
    for (const bool gradient : {true, false}) {
      const auto then = [&](Graphics& g) {
        if (gradient) {
          g.beginGradientFill(across);
        } else {
          g.beginFill(0x603010, 0.5);
        }
        second(g);
        g.endFill();
      };
      Graphics following, parted;
      // Both drawings hold the same three fills. Here the separate bar comes first, leaving the
      // second shape directly after the triangle, while in parted the bar stands between them.
      apart(following);
      first(following);
      then(following);
      first(parted);
      apart(parted);
      then(parted);
      for (const RenderQuality q : {RenderQuality::Low, RenderQuality::High}) {
        for (const bool transparent : {false, true}) {
          SCOPED_TRACE(::testing::Message()
                       << what << (gradient ? ", gradient" : ", solid") << " q"
                       << static_cast<int>(q) << (transparent ? " transparent" : " opaque"));
          BitmapData a = transparent ? makePicture(90, 100, true) : gradientPicture(90, 100);
          BitmapData b = transparent ? makePicture(90, 100, true) : gradientPicture(90, 100);
          draw(following, a, at(q));
          draw(parted, b, at(q));
          // Counts the differing pixels instead of stopping at the first, so a failure tells how
          // far it spreads.
          int differing = 0;
          for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x)
              differing += a.getPixel32(x, y) != b.getPixel32(x, y);
          }
          EXPECT_EQ(differing, 0);
        }
      }
    }
  }
  // Rows too long to keep: each fill is covered afresh.
  Graphics wide, wideParted;
  for (Graphics* g : {&wide, &wideParted}) {
    g->beginFill(0x603010, 0.5);
    rect(*g, 0.5, 0.25, 69999.5, 2.5);
    // The small square lies in row 3, below the long rectangles in rows 0 to 2, so it changes no
    // pixel of theirs. It goes between the two fills in one drawing and after them in the other.
    if (g == &wideParted) {
      g->beginFill(0x00FF00, 0.5);
      rect(*g, 0, 3.25, 1, 3.75);
    }
    g->beginGradientFill(across);
    rect(*g, 0.5, 0.25, 69999.5, 2.5);
    if (g == &wide) {
      g->beginFill(0x00FF00, 0.5);
      rect(*g, 0, 3.25, 1, 3.75);
    }
    g->endFill();
  }
  BitmapData a = gradientPicture(70000, 4);
  BitmapData b = gradientPicture(70000, 4);
  draw(wide, a, at(RenderQuality::High));
  draw(wideParted, b, at(RenderQuality::High));
  EXPECT_TRUE(std::ranges::equal(a.pixels(), b.pixels()));
}

// 40000 is more than the 32767 a signed 16-bit coordinate can hold, so a wrapped or clipped
// position would show at the right-hand end.
TEST(Rasterizer, DrawsIntoAPictureFortyThousandPixelsWide) {
  Graphics g;
  g.beginFill(0x3366CC, 1);
  g.moveTo(0, 0);
  g.lineTo(40000, 0);
  g.lineTo(40000, 1000);
  g.lineTo(0, 1000);
  g.endFill();
  g.lineStyle(4, 0xFFFFFF, 1);
  g.moveTo(10, 500);
  g.lineTo(39990, 500);
  BitmapData t = makePicture(40000, 1000, false, 0xFF000000);
  draw(g, t, at(RenderQuality::High));
  // Rows 10 and 999 are clear of the white stroke, which covers rows 498 to 501, and the columns
  // test both ends and the middle.
  for (const int x : {0, 20000, 39999}) {
    EXPECT_EQ(t.getPixel32(x, 10), 0xFF3366CCU) << x;
    EXPECT_EQ(t.getPixel32(x, 999), 0xFF3366CCU) << x;
  }
  // Close to the stroke's far end at 39990, where a length or position that overflowed would leave
  // the blue fill visible.
  EXPECT_EQ(t.getPixel32(39980, 500), 0xFFFFFFFFU);
}

}  // namespace
}  // namespace vexelon
