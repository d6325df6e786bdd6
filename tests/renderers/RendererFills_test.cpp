/*
 * Tests how triangles are recoloured and filled, and how their inscribed discs are drawn. A test
 * builds triangles in a TriangleFixture, passes their list and a recording Graphics to a Renderer
 * function, then checks two results: the render fields written back into the triangles and the
 * sequence of recorded operations. Expected colours are either fixed values or are computed
 * through the same HSL conversion. Random is shared global state, so a test that predicts draws
 * must seed it again just before the render.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/base/Random.h"
#include "platform/vector/Graphics.h"
#include "renderers/Color.h"
#include "renderers/Renderer.h"
#include "support/TriangleFixture.h"

namespace vexelon {
namespace {

using testing::opsOf;
using testing::TriangleFixture;

// A 200 × 100 picture: centre (100, 50); a centroid at (0, 0) has ratio exactly 1.
constexpr int W = 200;
constexpr int H = 100;

// Expected colours take this path too, because the conversion loses a little: the toon test
// expects 0xBF7F7F for a bright 0xC08080. A comparison with the raw colour would fail even where
// nothing was faded.
uint32_t roundTrip(uint32_t c) {
  HSL hsl;
  Color::rgbhex2hsl(c, hsl);
  return Color::hsl2rgbhex(hsl.hue, hsl.saturation, hsl.luminance);
}

// Expects a 24-bit colour: red is shifted down without a mask, so alpha bits would make a grey
// compare unequal.
bool isGrey(uint32_t c) {
  return (c >> 16) == (c & 0xFF) && ((c >> 8) & 0xFF) == (c & 0xFF);
}

TEST(RendererFills, ResetClearsTheRenderFieldsButNotTheCircleCentre) {
  TriangleFixture f;
  Triangle& t = f.add({0, 0, 0}, {0, 9, 0}, {0, 0, 9});
  t.colorMidFX = 0x123456;
  t.renderOutlineThicknessAB = t.renderOutlineThicknessBC = t.renderOutlineThicknessCA = 2;
  t.renderCircleRadius = 3;
  t.circleX = 4;
  t.circleY = 5;
  Renderer::resetAllTriangleRenderEffects(f.list());
  // −1 lies outside the 24-bit range, so it can mean no effect colour while 0 remains a real
  // black.
  EXPECT_EQ(t.colorMidFX, -1);
  EXPECT_EQ(t.renderOutlineThicknessAB + t.renderOutlineThicknessBC + t.renderOutlineThicknessCA,
            0);
  EXPECT_EQ(t.renderCircleRadius, 0);
  EXPECT_EQ(t.circleX, 4);
  EXPECT_EQ(t.circleY, 5);
}

TEST(RendererFills, CircularRatioRunsFromCentreToCorner) {
  // On each axis the offsets are two −1 and one +2, which add up to 0 and put the centroid exactly
  // on (x, y).
  const auto ratio = [](int x, int y) {
    return Renderer::getCircularRatio({0, x - 1, y - 1}, {0, x + 2, y - 1}, {0, x - 1, y + 2},
                                      W >> 1, H >> 1);
  };
  EXPECT_EQ(ratio(100, 50), 0);
  EXPECT_EQ(ratio(0, 0), 1);
  EXPECT_EQ(ratio(200, 100), 1);
  // The ratio compares squared distances: (50² + 25²) / (100² + 50²) = 3125 / 12500 = 0.25,
  // although the point lies halfway to the corner. In the next check an integer centroid would be
  // (0, 0) and give 1 instead of 4/9.
  EXPECT_DOUBLE_EQ(ratio(150, 75), 0.25);
  // The centroid is a real division: (0 + 0 + 1) / 3.
  EXPECT_DOUBLE_EQ(Renderer::getCircularRatio({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, 1, 0),
                   (2.0 / 3) * (2.0 / 3));
}

TEST(RendererFills, RecolouredTrianglesAreFilledInListOrderAndLeftOpen) {
  TriangleFixture f;
  f.add({0, 1, 2}, {0, 30, 4}, {0, 5, 40}, 0xC08080);
  f.add({0, 7, 8}, {0, 60, 9}, {0, 10, 70}, 0x402020);
  Graphics g;
  Renderer::drawToonFillTriangles(g, f.list(), 0.75);
  const std::vector<GraphicsOp>& ops = g.ops();
  // Two triangles take four operations each: a fill, a move and two lines. That leaves no room for
  // an EndFill.
  ASSERT_EQ(ops.size(), 8u);
  for (size_t i = 0; i < 2; ++i) {
    const Triangle& t = f[i];
    const auto& fill = std::get<gfx::BeginFill>(ops[4 * i]);
    EXPECT_EQ(fill.color, static_cast<uint32_t>(t.colorMidFX));
    EXPECT_EQ(fill.alpha, 0.75);
    const auto& m = std::get<gfx::MoveTo>(ops[4 * i + 1]);
    const auto& l1 = std::get<gfx::LineTo>(ops[4 * i + 2]);
    const auto& l2 = std::get<gfx::LineTo>(ops[4 * i + 3]);
    EXPECT_EQ(m.x, t.sa->x);
    EXPECT_EQ(m.y, t.sa->y);
    EXPECT_EQ(l1.x, t.sb->x);
    EXPECT_EQ(l1.y, t.sb->y);
    EXPECT_EQ(l2.x, t.sc->x);
    EXPECT_EQ(l2.y, t.sc->y);
  }
}

TEST(RendererFills, CircularSaturationFallsOffFromTheCentre) {
  TriangleFixture f;
  f.addAround(100, 50, 0xC08080);  // ratio 0: saturation (s + 0.25)²
  f.addAround(0, 0, 0xC08080);     // ratio 1: grey
  Graphics g;
  // The 0.25 is what is added to the saturation before squaring. At ratio 1 only the luminance
  // remains: 0.57475 × 255 = 146.6, truncated to 146 = 0x92 in each channel.
  Renderer::drawCircularSaturationFillTriangles(g, f.list(), 1, 0.25, W, H);
  EXPECT_EQ(f[0].colorMidFX, 0xC17E7E);
  EXPECT_EQ(f[1].colorMidFX, 0x929292);
}

TEST(RendererFills, ToonKeepsBrightTrianglesAndDropsTheLuminanceOfDarkOnes) {
  // 0x402020 has red 0.25 and green and blue 0.125. Without the luminance 0.162375, red keeps
  // 0.0876, or 22 = 0x16 on a scale of 255, while the other two turn negative and end at 0. The
  // grey at exactly 0.5 counts as dark and, having no chroma, becomes black.
  struct Case {
    uint32_t in, out;
  };
  // Luminances 0.162375, 0.57475 and 0.5: only the chroma of the dark one survives.
  const Case cases[] = {{0x402020, 0x160000}, {0xC08080, 0xBF7F7F}, {0x808080, 0x000000}};
  for (const Case& c : cases) {
    TriangleFixture f;
    f.addAround(10, 10, c.in);
    Graphics g;
    Renderer::drawToonFillTriangles(g, f.list(), 1);
    EXPECT_EQ(f[0].colorMidFX, static_cast<int32_t>(c.out)) << std::hex << c.in;
  }
}

// A fixture spread over the whole picture, from its centre to its corners, in mixed colours.
TriangleFixture spread(int n) {
  TriangleFixture f;
  const uint32_t colors[] = {0xC08080, 0x2050A0, 0x808080, 0xFFEE10};
  for (int i = 0; i < n; ++i) {
    // x stays within 100..200 and y within 50..100, the quarter from the centre to the bottom
    // right corner. Triangle 0 lands exactly on the centre.
    f.addAround(100 + (i * 37) % 101, 50 + (i * 53) % 51, colors[i % 4]);
  }
  return f;
}

std::vector<double> nextDraws(size_t n) {
  std::vector<double> v;
  for (size_t i = 0; i < n; ++i) v.push_back(Random::next());
  return v;
}

// Replays the random sequence that a family must consume, one draw per triangle in list order,
// and checks every triangle against the draw that belongs to it.
TEST(RendererFills, RandomFamiliesDrawOncePerTriangleInListOrder) {
  const double cx = W >> 1;
  const double cy = H >> 1;
  const auto ratioOf = [&](const Triangle& t) {
    return Renderer::getCircularRatio(*t.sa, *t.sb, *t.sc, cx, cy);
  };
  // The expected function gets the triangle, its index, the triangle count and the triangle's own
  // draw. The blackens flag marks families that can turn a triangle black, which the last check
  // needs.
  struct Family {
    const char* name;
    bool blackens;
    std::function<void(Graphics&, const TriangleList&)> draw;
    std::function<uint32_t(const Triangle&, size_t, size_t, double)> expected;
  };
  const Family families[] = {
      {"circular disappear", true,
       [](Graphics& g, const TriangleList& l) {
         Renderer::drawCircularRandomDisappearFillTriangles(g, l, 1, W, H);
       },
       [&](const Triangle& t, size_t, size_t, double r) -> uint32_t {
         // The ratio is both the chance of black and the amount of fading: at 0.25 a draw of 0.2
         // gives black, while 0.6 keeps the colour at 75 % of its luminance.
         const double ratio = ratioOf(t);
         if (r < ratio) return 0;
         HSL c;
         Color::rgbhex2hsl(t.colorMid, c);
         return Color::hsl2rgbhex(c.hue, c.saturation, c.luminance * (1 - ratio));
       }},
      {"linear disappear", true,
       [](Graphics& g, const TriangleList& l) {
         Renderer::drawLinearRandomDisappearFillTriangles(g, l, 1);
       },
       [](const Triangle& t, size_t i, size_t n, double r) -> uint32_t {
         // The place in the list replaces the position in the picture. Of 100 triangles, index 50
         // gets 0.5² = 0.25 and the last one 0.99² = 0.9801, so even that one can survive.
         const double p = std::pow(static_cast<double>(i) / static_cast<double>(n), 2);
         if (r < p) return 0;
         HSL c;
         Color::rgbhex2hsl(t.colorMid, c);
         return Color::hsl2rgbhex(c.hue, c.saturation, c.luminance * (1 - p));
       }},
      {"super pop", false,
       [](Graphics& g, const TriangleList& l) {
         Renderer::drawSuperPopFillTriangles(g, l, 1, W, H);
       },
       [&](const Triangle& t, size_t, size_t, double r) -> uint32_t {
         // Hue and luminance come from the triangle, but its own saturation is discarded for the
         // ratio times the draw.
         HSL c;
         Color::rgbhex2hsl(t.colorMid, c);
         return Color::hsl2rgbhex(c.hue, ratioOf(t) * r, c.luminance);
       }},
  };
  for (const Family& fam : families) {
    SCOPED_TRACE(fam.name);
    TriangleFixture f = spread(100);
    // The same seed is set twice: first to record the draws, then so that the renderer consumes
    // the same ones. One extra draw is recorded to detect a renderer that takes too many or too
    // few.
    Random::seed(2024);
    const std::vector<double> draws = nextDraws(f.list().size() + 1);
    Random::seed(2024);
    Graphics g;
    fam.draw(g, f.list());
    int blacks = 0;
    for (size_t i = 0; i < f.list().size(); ++i) {
      const uint32_t want = fam.expected(f[i], i, f.list().size(), draws[i]);
      ASSERT_EQ(f[i].colorMidFX, static_cast<int32_t>(want)) << "triangle " << i;
      blacks += want == 0 ? 1 : 0;
    }
    // Exactly one draw per triangle: the next number is the one after the last triangle's.
    EXPECT_EQ(Random::next(), draws.back());
    if (fam.blackens) {
      EXPECT_GT(blacks, 0);
    }
  }
}

TEST(RendererFills, DisappearingFamiliesSpareTheirStart) {
  TriangleFixture centre;
  centre.addAround(100, 50, 0xC08080);  // ratio 0
  centre.addAround(0, 0, 0xC08080);     // ratio 1
  TriangleFixture line = spread(100);
  // Nothing is seeded here, because the results must hold for whatever is drawn: no draw in [0, 1)
  // is below a probability of 0, and each one is below 1.
  for (int run = 0; run < 50; ++run) {
    Graphics g;
    Renderer::drawCircularRandomDisappearFillTriangles(g, centre.list(), 1, W, H);
    ASSERT_EQ(centre[0].colorMidFX, static_cast<int32_t>(roundTrip(0xC08080)));
    ASSERT_EQ(centre[1].colorMidFX, 0);
    Renderer::drawLinearRandomDisappearFillTriangles(g, line.list(), 1);
    ASSERT_EQ(line[0].colorMidFX, static_cast<int32_t>(roundTrip(line[0].colorMid)));
  }
}

TEST(RendererFills, SuperPopLeavesTheCentreGreyAndDiffersBetweenRenders) {
  TriangleFixture f;
  f.addAround(100, 50, 0xC08080);
  for (int i = 0; i < 8; ++i) f.addAround(i * 3, 0, 0xC08080);
  Graphics g;
  Renderer::drawSuperPopFillTriangles(g, f.list(), 1, W, H);
  // The second render overwrites colorMidFX in the same triangles, so the first colours are copied
  // out before it.
  std::vector<int32_t> first;
  for (size_t i = 0; i < f.list().size(); ++i) first.push_back(f[i].colorMidFX);
  Renderer::drawSuperPopFillTriangles(g, f.list(), 1, W, H);
  std::vector<int32_t> second;
  for (size_t i = 0; i < f.list().size(); ++i) second.push_back(f[i].colorMidFX);
  // Ratio 0 times any draw is 0, so the centre has no saturation and repeats exactly. The other
  // colours are compared as a whole list, since a single triangle may round to the same colour
  // twice.
  EXPECT_TRUE(isGrey(static_cast<uint32_t>(first[0])));
  EXPECT_EQ(first[0], second[0]);
  EXPECT_NE(first, second);
}

TEST(RendererFills, RecolouringsRecordEveryTriangleAndTheGradientNone) {
  const std::function<void(Graphics&, const TriangleList&)> recolourings[] = {
      [](Graphics& g, const TriangleList& l) {
        Renderer::drawCircularSaturationFillTriangles(g, l, 1, 0.25, W, H);
      },
      [](Graphics& g, const TriangleList& l) {
        Renderer::drawCircularRandomDisappearFillTriangles(g, l, 1, W, H);
      },
      [](Graphics& g, const TriangleList& l) {
        Renderer::drawLinearRandomDisappearFillTriangles(g, l, 1);
      },
      [](Graphics& g, const TriangleList& l) { Renderer::drawToonFillTriangles(g, l, 1); },
      [](Graphics& g, const TriangleList& l) {
        Renderer::drawSuperPopFillTriangles(g, l, 1, W, H);
      },
  };
  for (const auto& draw : recolourings) {
    TriangleFixture f = spread(40);
    // The reset leaves −1 in colorMidFX, so a value from 0 to 0xFFFFFF afterwards proves that the
    // family wrote to the triangle.
    Renderer::resetAllTriangleRenderEffects(f.list());
    Graphics g;
    draw(g, f.list());
    for (size_t i = 0; i < f.list().size(); ++i) {
      EXPECT_GE(f[i].colorMidFX, 0);
      EXPECT_LE(f[i].colorMidFX, 0xFFFFFF);
    }
    EXPECT_EQ(opsOf<gfx::BeginFill>(g).size(), f.list().size());
  }
  TriangleFixture f = spread(10);
  Renderer::resetAllTriangleRenderEffects(f.list());
  Graphics g;
  Renderer::drawGradientFillTriangles(g, f.list());
  for (size_t i = 0; i < f.list().size(); ++i) EXPECT_EQ(f[i].colorMidFX, -1);
}

void expectPoint(const Point& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

TEST(RendererFills, GradientFamilyLaysThreeAltitudeFadesOverTheMidColour) {
  TriangleFixture f;
  f.add({0xFF0000, 0, 0}, {0x00FF00, 40, 0}, {0x0000FF, 0, 40}, 0x808080);
  Graphics g;
  Renderer::drawGradientFillTriangles(g, f.list());
  const std::vector<GraphicsOp>& ops = g.ops();
  // Four fills of four operations (begin, move, line, line) and one EndFill at index 16. Operation
  // 4k therefore begins fill k: the solid one first, then the fades of A, B and C.
  ASSERT_EQ(ops.size(), 17u);
  const auto& solid = std::get<gfx::BeginFill>(ops[0]);
  EXPECT_EQ(solid.color, 0x808080u);
  EXPECT_EQ(solid.alpha, 1);
  EXPECT_TRUE(std::holds_alternative<gfx::EndFill>(ops[16]));
  // Every fill covers the triangle A → B → C.
  for (size_t k = 0; k < 4; ++k) {
    const auto& m = std::get<gfx::MoveTo>(ops[4 * k + 1]);
    const auto& l2 = std::get<gfx::LineTo>(ops[4 * k + 3]);
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(l2.y, 40);
  }
  const std::vector<gfx::BeginGradientFill> fades = opsOf<gfx::BeginGradientFill>(g);
  ASSERT_EQ(fades.size(), 3u);
  const uint32_t colors[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(fades[k].fill.color0, colors[k]);
    EXPECT_EQ(fades[k].fill.color1, colors[k]);
    EXPECT_EQ(fades[k].fill.alpha0, 1);
    EXPECT_EQ(fades[k].fill.alpha1, 0);
  }
  // At multiples of 45 degrees the axis runs exactly from the vertex to the foot.
  expectPoint(fades[0].fill.start, 0, 0);
  // A's altitude meets BC, the line x + y = 40, at (20, 20). The right angle at A makes the other
  // two altitudes run along the legs and end at A.
  expectPoint(fades[0].fill.end, 20, 20);
  expectPoint(fades[1].fill.start, 40, 0);
  expectPoint(fades[1].fill.end, 0, 0);
  expectPoint(fades[2].fill.start, 0, 40);
  expectPoint(fades[2].fill.end, 0, 0);
}

TEST(RendererFills, GradientAxisUsesTheFastAngleTurnedAboutTheMiddle) {
  // A's altitude runs to the foot (±30, ±10), direction atan(1/3) = 0.3218 mirrored into each
  // quadrant; the fast angle gives π/8 = 0.3927 for it, nearly its largest error.
  const double e = std::numbers::pi / 8;
  struct Case {
    int sx, sy;
    double theta;
  };
  const Case cases[] = {
      {1, 1, e}, {-1, 1, std::numbers::pi - e}, {1, -1, -e}, {-1, -1, -(std::numbers::pi - e)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sx << " " << c.sy);
    TriangleFixture f;
    // For signs (1, 1), BC runs from (25, 25) to (35, −5), and the foot of A's altitude is its
    // midpoint (30, 10).
    f.add({0xFF0000, 0, 0}, {0, 25 * c.sx, 25 * c.sy}, {0, 35 * c.sx, -5 * c.sy}, 0);
    Graphics g;
    Renderer::drawGradientFillTriangles(g, f.list());
    const std::vector<gfx::BeginGradientFill> fades = opsOf<gfx::BeginGradientFill>(g);
    ASSERT_EQ(fades.size(), 3u);
    // The axis keeps the altitude's length √(30² + 10²) = √1000 and its middle (15, 5); only its
    // direction changes. For signs (1, 1) it starts near (0.39, −1.05) instead of exactly at A.
    const double half = std::sqrt(1000.0) / 2;
    const double mx = 15.0 * c.sx;
    const double my = 5.0 * c.sy;
    expectPoint(fades[0].fill.start, mx - half * std::cos(c.theta), my - half * std::sin(c.theta));
    expectPoint(fades[0].fill.end, mx + half * std::cos(c.theta), my + half * std::sin(c.theta));
  }
  EXPECT_NEAR(e - std::atan2(1.0, 3.0), 0.0711, 0.0005);
}

TEST(RendererFills, GradientFamilyStaysFiniteOnDegenerateTriangles) {
  TriangleFixture f;
  // Here each vertex lies on the line through the other two, so the altitudes have length 0. In
  // the single-point triangle the opposite side has length 0 as well, and projecting onto it would
  // divide zero by zero.
  f.add({0, 0, 0}, {0, 5, 5}, {0, 10, 10}, 0x123456);  // collinear
  f.add({0, 3, 3}, {0, 3, 3}, {0, 3, 3}, 0x123456);    // one point: no altitude at all
  Graphics g;
  Renderer::drawGradientFillTriangles(g, f.list());
  EXPECT_EQ(opsOf<gfx::BeginFill>(g).size(), 2u);
  EXPECT_EQ(opsOf<gfx::EndFill>(g).size(), 2u);
  size_t fades = 0;
  for (const GraphicsOp& op : g.ops()) {
    if (const auto* fade = std::get_if<gfx::BeginGradientFill>(&op)) {
      ++fades;
      EXPECT_TRUE(std::isfinite(fade->fill.start.x) && std::isfinite(fade->fill.start.y) &&
                  std::isfinite(fade->fill.end.x) && std::isfinite(fade->fill.end.y));
    }
  }
  // The collinear triangle has at most its three (vanishing) fades; the point has none.
  EXPECT_LE(fades, 3u);
  // The point's triangle is its solid fill alone.
  const std::vector<GraphicsOp>& ops = g.ops();
  // Without fades the last triangle takes five operations: begin, move, two lines and end.
  ASSERT_GE(ops.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<gfx::BeginFill>(ops[ops.size() - 5]));
}

TEST(RendererFills, IncirclesOfTheSameTriangleInEveryVertexOrder) {
  // The triangle (0, 0), (30, 0), (15, 26) has area 390 and half its perimeter is (30 + 2 ×
  // 30.0167) / 2 = 45.0167. The first three cases rotate its vertices; the last three swap x and
  // y, so that one side is vertical and has no finite slope.
  struct Case {
    Site a, b, c;
    double cx, cy;
  };
  // Inradius 390 / 45.0167 = 8.6635 in every listing, the vertical-first-side ones included.
  const Case cases[] = {
      {{0, 0, 0}, {0, 30, 0}, {0, 15, 26}, 15, 8.6635},
      {{0, 30, 0}, {0, 15, 26}, {0, 0, 0}, 15, 8.6635},
      {{0, 15, 26}, {0, 0, 0}, {0, 30, 0}, 15, 8.6635},
      {{0, 0, 0}, {0, 0, 30}, {0, 26, 15}, 8.6635, 15},
      {{0, 26, 15}, {0, 0, 0}, {0, 0, 30}, 8.6635, 15},
      {{0, 0, 30}, {0, 26, 15}, {0, 0, 0}, 8.6635, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y);
    TriangleFixture f;
    Triangle& t = f.add(c.a, c.b, c.c, 0x336699);
    Renderer::resetAllTriangleRenderEffects(f.list());
    Graphics g;
    Renderer::drawTriangleIncircles(g, f.list(), 0.5);
    // The expected values are rounded to four decimals, hence a tolerance of half a unit in the
    // last one.
    EXPECT_NEAR(t.renderCircleRadius, 8.6635, 5e-5);
    EXPECT_NEAR(t.circleX, c.cx, 5e-5);
    EXPECT_NEAR(t.circleY, c.cy, 5e-5);
    const auto fills = opsOf<gfx::BeginFill>(g);
    const auto circles = opsOf<gfx::Circle>(g);
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(fills[0].color, 0x336699u);
    EXPECT_EQ(fills[0].alpha, 0.5);
    EXPECT_EQ(circles[0].x, t.circleX);
    EXPECT_EQ(circles[0].y, t.circleY);
    EXPECT_EQ(circles[0].r, t.renderCircleRadius);
  }
}

TEST(RendererFills, NoDiscForThinOrDegenerateTriangles) {
  TriangleFixture f;
  f.add({0, 0, 0}, {0, 100, 0}, {0, 50, 1}, 0x336699);   // inradius 0.49995
  f.add({0, 0, 0}, {0, 10, 10}, {0, 20, 20}, 0x336699);  // collinear
  f.add({0, 4, 4}, {0, 4, 4}, {0, 4, 4}, 0x336699);      // one point
  for (size_t i = 0; i < 3; ++i) {
    // These stand for leftovers of an earlier render. The radius must be cleared even when no disc
    // is drawn, while circleX keeps its 1 instead of moving to the incentre at x = 50.
    f[i].renderCircleRadius = 7;
    f[i].circleX = 1;
  }
  Graphics g;
  Renderer::drawTriangleIncircles(g, f.list(), 1);
  EXPECT_TRUE(g.ops().empty());
  EXPECT_EQ(f[0].renderCircleRadius, 0);
  EXPECT_EQ(f[0].circleX, 1);
}

}  // namespace
}  // namespace vexelon
