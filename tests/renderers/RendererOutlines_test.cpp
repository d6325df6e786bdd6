/*
 * Tests the vector outlines: triangles with cut or rounded corners, plain and multi-coloured
 * edges, widths that follow lightness, and strokes with a colour gradient. A test draws into a
 * recording Graphics and then reads the operations back, either by index or filtered by type with
 * opsOf(). Order matters in these checks, because a fill or line style applies to the path that
 * follows it. The adaptive widths are also read back from the triangle, where the renderer stores
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/vector/Graphics.h"
#include "renderers/CornerCut.h"
#include "renderers/Renderer.h"
#include "support/TriangleFixture.h"

namespace vexelon {
namespace {

using testing::opsOf;
using testing::TriangleFixture;

// The path's points in order: a move, then the end point of every line or curve.
std::vector<Point> pathPoints(const Graphics& g) {
  // Styles and fills are skipped, and a curve adds only its end point, so rounded and cut corners
  // can be compared with the same list of points.
  std::vector<Point> out;
  for (const GraphicsOp& op : g.ops()) {
    if (const auto* m = std::get_if<gfx::MoveTo>(&op)) out.push_back({m->x, m->y});
    if (const auto* l = std::get_if<gfx::LineTo>(&op)) out.push_back({l->x, l->y});
    if (const auto* c = std::get_if<gfx::CurveTo>(&op)) out.push_back({c->x, c->y});
  }
  return out;
}

void expectPath(const Graphics& g, const std::vector<Point>& want) {
  const std::vector<Point> got = pathPoints(g);
  // A wrong count leaves this helper before the loop can index past the end of the shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].x, want[i].x) << "point " << i;
    EXPECT_EQ(got[i].y, want[i].y) << "point " << i;
  }
}

TEST(RendererOutlines, FlintStoneCutsEveryCornerByAQuarterOfTheMeanSide) {
  // Sides 40, 30 and 50: mean 40, every cut 10.
  const Point a{0, 0}, b{40, 0}, c{40, 30};
  EXPECT_EQ(Renderer::getAverageDistance(a, b, c), 40);
  // The path starts on AB, 10 before B, and cuts B, C and A in turn. Near C the cut towards A
  // follows the direction (−40, −30) / 50, so 10 along it leads from (40, 30) to (32, 24). The
  // last point repeats the first to close the shape.
  Graphics g;
  Renderer::drawFlintStoneTriangle(g, a, b, c);
  expectPath(g, {{30, 0}, {40, 10}, {40, 20}, {32, 24}, {8, 6}, {10, 0}, {30, 0}});
  EXPECT_TRUE(opsOf<gfx::CurveTo>(g).empty());
}

TEST(RendererOutlines, RoundedCornersCurveAboutTheirVertex) {
  const Point a{0, 0}, b{40, 0}, c{40, 30};
  Graphics g;
  Renderer::drawRoundedTriangle(g, a, b, c);
  const std::vector<GraphicsOp>& ops = g.ops();
  // One move, then a curve and a line for each of the three corners, which puts the curves at 1, 3
  // and 5. Each uses the vertex itself as its control point.
  ASSERT_EQ(ops.size(), 7u);
  const auto& m = std::get<gfx::MoveTo>(ops[0]);
  EXPECT_EQ(m.x, 30);
  EXPECT_EQ(m.y, 0);
  struct Curve {
    size_t at;
    Point control, to;
  };
  const Curve curves[] = {{1, b, {40, 10}}, {3, c, {32, 24}}, {5, a, {10, 0}}};
  for (const Curve& k : curves) {
    const auto& cv = std::get<gfx::CurveTo>(ops[k.at]);
    EXPECT_EQ(cv.cx, k.control.x);
    EXPECT_EQ(cv.cy, k.control.y);
    EXPECT_EQ(cv.x, k.to.x);
    EXPECT_EQ(cv.y, k.to.y);
  }
  expectPath(g, {{30, 0}, {40, 10}, {40, 20}, {32, 24}, {8, 6}, {10, 0}, {30, 0}});
}

TEST(RendererOutlines, CutsAreNeverShorterThanAPixel) {
  // r0 would be 0.28; every cut is 1, so the short sides' cut points land on their far ends
  // and the two on the long side pass each other.
  const Point a{0, 0}, b{1, 0}, c{0, 1};
  // The mean side is about 1.138 and a quarter of it 0.28, which is raised to 1. On the long side,
  // of length 1.414, two cuts of 1 overlap.
  EXPECT_NEAR(Renderer::getAverageDistance(a, b, c), (2 + std::sqrt(2.0)) / 3, 1e-15);
  const CornerCut k = CornerCut::of(a, b, c);
  const double h = 1 / std::sqrt(2.0);
  const struct {
    Point got, want;
  } cases[] = {
      {k.inB, {0, 0}},  {k.outB, {1 - h, h}}, {k.inC, {h, 1 - h}},
      {k.outC, {0, 0}}, {k.inA, {0, 1}},      {k.outA, {1, 0}},
  };
  for (const auto& cs : cases) {
    EXPECT_NEAR(cs.got.x, cs.want.x, 1e-12);
    EXPECT_NEAR(cs.got.y, cs.want.y, 1e-12);
  }
  const auto len = [](Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y); };
  // Whatever the overlap, both cut points of a corner must lie exactly one cut away from their own
  // vertex.
  for (const auto& [v, in, out] :
       {std::tuple{b, k.inB, k.outB}, std::tuple{c, k.inC, k.outC}, std::tuple{a, k.inA, k.outA}}) {
    EXPECT_NEAR(len(v, in), 1, 1e-12);
    EXPECT_NEAR(len(v, out), 1, 1e-12);
  }
}

TEST(RendererOutlines, CoincidentCornersDrawADegeneratePathWithoutNaN) {
  Graphics g;
  // A and B coincide, so the side between them has no direction, and dividing by its length of 0
  // would give NaN.
  Renderer::drawRoundedTriangle(g, {5, 5}, {5, 5}, {9, 5});
  for (const Point& p : pathPoints(g)) {
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  }
}

TEST(RendererOutlines, ShapeFlagsChooseFillAndStroke) {
  struct Case {
    bool fills, outlines, flint;
  };
  const Case cases[] = {
      {true, false, false}, {false, true, true}, {true, true, false}, {false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fills << c.outlines << c.flint);
    TriangleFixture f;
    f.add({0, 0, 0}, {0, 40, 0}, {0, 40, 30}, 0xA0B0C0);
    f.add({0, 50, 0}, {0, 90, 0}, {0, 90, 30}, 0x102030);
    Graphics g;
    Renderer::drawRoundedTriangles(g, f.list(),
                                   {.fillAlpha = 0.9,
                                    .lineAlpha = 0.4,
                                    .lineThickness = 1.5,
                                    .colorFills = c.fills,
                                    .colorOutlines = c.outlines,
                                    .flintStone = c.flint});
    const auto fills = opsOf<gfx::BeginFill>(g);
    const auto strokes = opsOf<gfx::SetLineStyle>(g);
    // Two triangles give two fills or strokes if the flag is set, and three curves each unless the
    // corners are cut flat. The missing EndFill shows that the last fill is left open.
    EXPECT_EQ(fills.size(), c.fills ? 2u : 0u);
    EXPECT_EQ(strokes.size(), c.outlines ? 2u : 0u);
    EXPECT_EQ(opsOf<gfx::CurveTo>(g).size(), c.flint ? 0u : 6u);
    EXPECT_TRUE(opsOf<gfx::EndFill>(g).empty());
    for (size_t i = 0; i < fills.size(); ++i) {
      EXPECT_EQ(fills[i].color, f[i].colorMid);
      EXPECT_EQ(fills[i].alpha, 0.9);
    }
    for (size_t i = 0; i < strokes.size(); ++i) {
      const LineStyle& s = strokes[i].style;
      EXPECT_EQ(s.thickness, 1.5);
      EXPECT_EQ(s.color, f[i].colorMid);
      EXPECT_EQ(s.alpha, 0.4);
      EXPECT_EQ(s.scaleMode, LineScaleMode::Normal);
      EXPECT_EQ(s.caps, CapsStyle::Round);
      EXPECT_FALSE(s.gradient);
    }
    // The fill, then the stroke, come before their shape's path.
    ASSERT_FALSE(g.ops().empty());
    const GraphicsOp& front = g.ops().front();
    // With both flags set the fill has to come first; with neither, the path starts at once and
    // takes on whatever style is already set.
    if (c.fills) {
      EXPECT_TRUE(std::holds_alternative<gfx::BeginFill>(front));
    } else if (c.outlines) {
      EXPECT_TRUE(std::holds_alternative<gfx::SetLineStyle>(front));
    } else {
      EXPECT_TRUE(std::holds_alternative<gfx::MoveTo>(front));
    }
  }
}

TEST(RendererOutlines, CurrentSettingsOutlineRunsBCAB) {
  TriangleFixture f;
  f.add({0, 1, 2}, {0, 30, 4}, {0, 5, 40});
  Graphics g;
  Renderer::drawWithCurrentGraphicSettings(g, f.list());
  expectPath(g, {{30, 4}, {5, 40}, {1, 2}, {30, 4}});
  // The path is one move and three lines, starting and ending at B. No style or fill is recorded,
  // so the settings already in the Graphics stay in force.
  EXPECT_EQ(g.ops().size(), 4u);
}

TEST(RendererOutlines, MultiColourEdgesAreSeparateFlatEndedSegments) {
  TriangleFixture f;
  Triangle& t = f.add({0, 1, 2}, {0, 30, 4}, {0, 5, 40});
  t.colorAB = 0x110000;
  t.colorBC = 0x002200;
  t.colorCA = 0x000033;
  Graphics g;
  Renderer::drawMultiColorOutlines(g, f.list(), 0.5, 0.3);
  const std::vector<GraphicsOp>& ops = g.ops();
  // Each edge takes three operations: its style, a move and a line. The move of its own keeps an
  // edge from being joined to the one before it.
  ASSERT_EQ(ops.size(), 9u);
  const struct {
    uint32_t color;
    Point from, to;
  } edges[] = {
      {0x110000, {1, 2}, {30, 4}}, {0x002200, {30, 4}, {5, 40}}, {0x000033, {5, 40}, {1, 2}}};
  for (size_t k = 0; k < 3; ++k) {
    const LineStyle& s = std::get<gfx::SetLineStyle>(ops[3 * k]).style;
    EXPECT_EQ(s.thickness, 0.5);
    EXPECT_EQ(s.color, edges[k].color);
    EXPECT_EQ(s.alpha, 0.3);
    EXPECT_FALSE(s.pixelHinting);
    EXPECT_EQ(s.scaleMode, LineScaleMode::None);
    EXPECT_EQ(s.caps, CapsStyle::None);
    const auto& m = std::get<gfx::MoveTo>(ops[3 * k + 1]);
    const auto& l = std::get<gfx::LineTo>(ops[3 * k + 2]);
    EXPECT_EQ(m.x, edges[k].from.x);
    EXPECT_EQ(m.y, edges[k].from.y);
    EXPECT_EQ(l.x, edges[k].to.x);
    EXPECT_EQ(l.y, edges[k].to.y);
  }
}

TEST(RendererOutlines, LightnessFactors) {
  // White gives 255 / 256 rather than 1, and 0x80 gives 128 / 256 = 0.5 even with the alpha byte
  // set. The inverted factor is 1 minus this, so white still keeps 1/256 and its lines do not
  // vanish completely.
  EXPECT_EQ(Renderer::lightToThickness(0xFFFFFF), 0.99609375);
  EXPECT_EQ(Renderer::lightToThickness(0x000000), 0);
  EXPECT_EQ(Renderer::lightToThickness(0xFF808080), 0.5);
  EXPECT_EQ(Renderer::lightToThicknessInverted(0x000000), 1);
  EXPECT_EQ(Renderer::lightToThicknessInverted(0xFFFFFF), 1.0 / 256);
}

TEST(RendererOutlines, AdaptiveWidthsAreStoredAndStroked) {
  // Amplitude 3 and scale t = 0.5 s, as the compositor passes them: W = 4.5 F² s.
  struct Case {
    double s;
    bool inverted;
    std::optional<uint32_t> color;  // empty: each edge its own
    double ab, bc, ca;              // white, mid grey, black edges
  };
  // The factor F is squared: mid grey gives 4.5 × 0.5² = 1.125, and inverted white gives 4.5 ×
  // (1/256)² = 4.5 / 65536.
  const double white = 4.5 * 0.99609375 * 0.99609375;  // about 4.465
  const double whiteInv = 4.5 / 65536;
  const Case cases[] = {
      {1, false, std::nullopt, white, 1.125, 0},
      {3, false, 0x336699, 3 * white, 3 * 1.125, 0},
      {1, true, std::nullopt, whiteInv, 1.125, 4.5},
      {3, true, 0x000000, 3 * whiteInv, 3 * 1.125, 3 * 4.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "s " << c.s << " inverted " << c.inverted);
    TriangleFixture f;
    Triangle& t = f.add({0, 1, 2}, {0, 30, 4}, {0, 5, 40});
    t.colorAB = 0xFFFFFF;
    t.colorBC = 0x808080;
    t.colorCA = 0x000000;
    Graphics g;
    Renderer::drawAdaptativeThicknessLines(
        g, f.list(),
        {.amp = 3, .scale = 0.5 * c.s, .alpha = 0.6, .inverted = c.inverted, .color = c.color});
    EXPECT_DOUBLE_EQ(t.renderOutlineThicknessAB, c.ab);
    EXPECT_DOUBLE_EQ(t.renderOutlineThicknessBC, c.bc);
    EXPECT_DOUBLE_EQ(t.renderOutlineThicknessCA, c.ca);
    const auto strokes = opsOf<gfx::SetLineStyle>(g);
    // The black edge has width 0 when not inverted, yet its stroke is still recorded.
    ASSERT_EQ(strokes.size(), 3u);
    const double widths[] = {c.ab, c.bc, c.ca};
    const uint32_t own[] = {0xFFFFFF, 0x808080, 0x000000};
    for (size_t k = 0; k < 3; ++k) {
      const LineStyle& s = strokes[k].style;
      EXPECT_DOUBLE_EQ(s.thickness, widths[k]);
      // A common colour replaces only the colour of the stroke. The width still follows the
      // lightness of the edge's own colour, as the 0x336699 case shows with its three different
      // widths.
      EXPECT_EQ(s.color, c.color.value_or(own[k]));
      EXPECT_EQ(s.alpha, 0.6);
      EXPECT_EQ(s.scaleMode, LineScaleMode::None);
      EXPECT_EQ(s.caps, CapsStyle::None);
    }
    expectPath(g, {{1, 2}, {30, 4}, {30, 4}, {5, 40}, {5, 40}, {1, 2}});
  }
}

TEST(RendererOutlines, GradientOutlineOpacityFadesWithEdgeLength) {
  struct Case {
    int length;
    double opacity;
  };
  // The opacity is 0.8 × min(20 / length, 1): edges up to 20 long keep the full 0.8, 40 gives 0.4
  // and 200 gives 0.08.
  const Case cases[] = {{10, 0.8}, {20, 0.8}, {40, 0.4}, {200, 0.08}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    TriangleFixture f;
    f.add({0x112233, 0, 0}, {0x445566, c.length, 0}, {0x778899, 0, c.length});
    Graphics g;
    Renderer::drawGradientOutlineTriangles(g, f.list(), 1.5, 0.8);
    const auto strokes = opsOf<gfx::SetLineStyle>(g);
    // Stroke 0 is the common set-up; strokes 1 to 3 belong to AB, BC and CA.
    ASSERT_EQ(strokes.size(), 4u);
    const GradientFill& ab = strokes[1].style.gradientFill;
    EXPECT_TRUE(strokes[1].style.gradient);
    EXPECT_DOUBLE_EQ(ab.alpha0, c.opacity);
    EXPECT_DOUBLE_EQ(ab.alpha1, c.opacity);
    // BC is the hypotenuse and fades by its own length: for legs of 20 it is 28.3 long, which
    // gives 0.707 × 0.8 = 0.566 while AB still has 0.8.
    const double diagonal = std::min(20 / (c.length * std::sqrt(2.0)), 1.0) * 0.8;
    EXPECT_DOUBLE_EQ(strokes[2].style.gradientFill.alpha0, diagonal);
  }
  EXPECT_EQ(Renderer::dist(0, 0, 30, 40), 50);
  EXPECT_EQ(Renderer::dist(3, 3, 3, 3), 0);
}

TEST(RendererOutlines, GradientOutlineIsOneConnectedPathWithAGradientPerEdge) {
  TriangleFixture f;
  f.add({0x112233, 0, 0}, {0x445566, 40, 0}, {0x778899, 10, 30});
  f.add({0xAA0000, 0, 0}, {0x00BB00, 0, 30}, {0x0000CC, 20, 10});
  Graphics g;
  Renderer::drawGradientOutlineTriangles(g, f.list(), 1.5, 1);
  const std::vector<GraphicsOp>& ops = g.ops();
  // One stroke set-up, then per triangle a move and three (gradient, line) pairs.
  ASSERT_EQ(ops.size(), 1u + 2 * 7);
  const LineStyle& first = std::get<gfx::SetLineStyle>(ops[0]).style;
  EXPECT_EQ(first.thickness, 1.5);
  EXPECT_EQ(first.scaleMode, LineScaleMode::Normal);
  EXPECT_EQ(first.caps, CapsStyle::Round);
  // start and end are the ends of the gradient's axis, and to is where the line goes. They differ
  // for a slanted edge: from (40, 0) to (10, 30) the axis stops at (10, 0), so the colour changes
  // with x alone.
  struct Edge {
    uint32_t c0, c1;
    Point start, end, to;
  };
  const Edge edges[] = {
      // Along x: the gradient's axis is horizontal, at the start's height.
      {0x112233, 0x445566, {0, 0}, {40, 0}, {40, 0}},
      {0x445566, 0x778899, {40, 0}, {10, 0}, {10, 30}},
      {0x778899, 0x112233, {10, 30}, {0, 30}, {0, 0}},
      // A vertical edge has no extent in x: its gradient runs along the edge.
      {0xAA0000, 0x00BB00, {0, 0}, {0, 30}, {0, 30}},
      {0x00BB00, 0x0000CC, {0, 30}, {20, 30}, {20, 10}},
      {0x0000CC, 0xAA0000, {20, 10}, {0, 10}, {0, 0}},
  };
  for (size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    // Skips the set-up, seven operations per earlier triangle, the triangle's move and two
    // operations per earlier edge. For k = 4 this gives 1 + 7 + 1 + 2 = 11.
    const size_t at = 1 + (k / 3) * 7 + 1 + (k % 3) * 2;
    if (k % 3 == 0) {
      // Only the first edge of a triangle follows a move; the other two continue from the previous
      // end point, which keeps the outline connected.
      EXPECT_TRUE(std::holds_alternative<gfx::MoveTo>(ops[at - 1]));
    }
    const LineStyle& s = std::get<gfx::SetLineStyle>(ops[at]).style;
    ASSERT_TRUE(s.gradient);
    EXPECT_EQ(s.thickness, 1.5);
    EXPECT_EQ(s.gradientFill.color0, edges[k].c0);
    EXPECT_EQ(s.gradientFill.color1, edges[k].c1);
    EXPECT_EQ(s.gradientFill.start.x, edges[k].start.x);
    EXPECT_EQ(s.gradientFill.start.y, edges[k].start.y);
    EXPECT_EQ(s.gradientFill.end.x, edges[k].end.x);
    EXPECT_EQ(s.gradientFill.end.y, edges[k].end.y);
    const auto& l = std::get<gfx::LineTo>(ops[at + 1]);
    EXPECT_EQ(l.x, edges[k].to.x);
    EXPECT_EQ(l.y, edges[k].to.y);
  }
}

}  // namespace
}  // namespace vexelon
