/*
 * Checks the SVG text that SVGRenderer::render builds from a triangle list, a picture size, a
 * scale and the style settings of a Dizor. The text is parsed back into elements, and their kinds,
 * attributes and path commands are compared with expected ones. Triangles come from two sources:
 * triangulate() and then finalRender() give real ones coloured by the engine, while the fixture
 * `hand` gives ones whose corners, colours and thicknesses are known, for exact numbers. The
 * settings live in the member d and are set before each SVG is made; Dizor::getTriangles() is
 * static, so the real list is reached through the class.
 */
#include "renderers/SVGRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "support/EngineFixture.h"
#include "support/SvgText.h"
#include "support/TriangleFixture.h"

namespace vexelon {
namespace {

using testing::parseSvg;
using testing::PathCommand;
using testing::pathCommands;
using testing::SvgElement;

// About 2.8329 pixels. The expected stroke widths below derive from it: half of it is 1.4164 and a
// quarter is 0.7082.
constexpr double MM = 1 / 0.353;  // photo pixels in the PDF's millimetre

// The element and how it is painted, e.g. "polygon fill+stroke".
std::string kindOf(const SvgElement& e) {
  // Only the literal "none" counts as unfilled, and only a missing or empty stroke as unstroked.
  // An element with neither would therefore be called "stroke".
  const bool fill = e["fill"] != "none";
  const bool stroke = !e["stroke"].empty();
  return e.name + (fill && stroke ? " fill+stroke" : fill ? " fill" : " stroke");
}

// Counts by kind and drops the order, so a test that cares which element is painted first has to
// look at the shapes themselves.
std::map<std::string, size_t> kindsOf(const std::string& svg) {
  std::map<std::string, size_t> kinds;
  for (const SvgElement& e : parseSvg(svg).shapes) ++kinds[kindOf(e)];
  return kinds;
}

// Takes "#rrggbb", so "#ff8000" gives 0xFF8000. There is no alpha in the result; a colour from a
// triangle must be masked to 24 bits before the two are compared.
uint32_t colorOf(const std::string& hex) {
  EXPECT_EQ(hex.size(), 7u) << hex;
  return static_cast<uint32_t>(std::stoul(hex.substr(1), nullptr, 16));
}

// EXPECT and not ASSERT, because ASSERT returns without a value and fits only void functions. A
// failed render is recorded and the test goes on with an empty string.
std::string svgOf(const std::vector<Triangle*>& triangles, int w, int h, double scale,
                  const Dizor& d) {
  auto svg = SVGRenderer::render(triangles, w, h, scale, d);
  EXPECT_TRUE(svg.ok()) << svg.error().message;
  return svg.ok() ? *svg : std::string();
}

// `at` is the index of the x in a flat list of numbers, with the y right after it. The size check
// keeps the reads in range, but its ASSERT leaves only this helper, not the test that called it.
void expectPoint(const std::vector<double>& got, size_t at, double x, double y) {
  ASSERT_GE(got.size(), at + 2);
  EXPECT_NEAR(got[at], x, 0.01);
  EXPECT_NEAR(got[at + 1], y, 0.01);
}

class SVGRendererTest : public ::testing::Test {
 protected:
  // White and a plain fill are the quiet start: white adds no background element, so the shapes in
  // a test are those of its triangles unless it asks for more.
  void SetUp() override {
    d.renderOriginal = Dizor::RENDER_ORIGINAL_WHITE;
    d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  }

  // A small real triangulation of a picture whose colour changes across it.
  const std::vector<Triangle*>& triangulate() {
    // The picture has to be taken in before sites are added and triangulated. Four sites are its
    // corners and three lie inside, for which a full triangulation has 2 * 7 - 2 - 4 = 8
    // triangles; the check asks for at least 6.
    testing::eatAtScaleOne(d, testing::positionPicture(32, 24));
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {0, 0}, {31, 0}, {0, 23}, {31, 23}, {9, 5}, {20, 9}, {13, 16}}) {
      d.addSite(x, y);
    }
    d.triangulize();
    EXPECT_GE(Dizor::getTriangles().size(), 6u);
    return Dizor::getTriangles();
  }
  // Draws into d's own bitmap at scale 1. This sets the triangles' colours, so calling it again
  // can change them under a fill with random colours.
  void finalRender() {
    ASSERT_TRUE(d.render(d.bitmapData, d.originalScreenSizeBmd, RenderQuality::High, 1));
  }

  Dizor d;
  testing::TriangleFixture hand;
};

TEST_F(SVGRendererTest, AnEmptyListGivesThePictureSizeAndAtMostTheBackground) {
  for (const Background original : {Dizor::RENDER_ORIGINAL_BLACK, Dizor::RENDER_ORIGINAL_DARK}) {
    SCOPED_TRACE(static_cast<int>(original));
    d.renderOriginal = original;
    // The scale of 2.5 must leave the size alone: width, height and viewBox are the 600 and 400
    // passed in.
    const auto svg = parseSvg(svgOf({}, 600, 400, 2.5, d));
    EXPECT_EQ(svg.root["width"], "600");
    EXPECT_EQ(svg.root["height"], "400");
    EXPECT_EQ(svg.root["viewBox"], "0 0 600 400");
    if (original != Dizor::RENDER_ORIGINAL_BLACK) {
      EXPECT_TRUE(svg.shapes.empty());
      continue;
    }
    // Unlike the PDF's, the background covers the picture exactly.
    ASSERT_EQ(svg.shapes.size(), 1u);
    // The whole attribute map is compared, so a stray stroke on the background would fail as well.
    const std::map<std::string, std::string> background{
        {"x", "0"}, {"y", "0"}, {"width", "600"}, {"height", "400"}, {"fill", "#000000"}};
    EXPECT_EQ(svg.shapes[0].name, "rect");
    EXPECT_EQ(svg.shapes[0].attributes, background);
  }
}

TEST_F(SVGRendererTest, PaintsOneElementPerShapeByStyleFillAndBackground) {
  // The triangulation is made once and shared by the cases, so n stays the same while only the
  // style changes.
  const size_t n = triangulate().size();
  const struct Case {
    Outline lineStyle;
    Fill fillType;
    Background original;
    int dots, rounded, flint;
    // Compared as a whole map, so an unexpected kind fails just as a wrong count does. The 3 * n
    // edge paths count an edge shared by two triangles twice, once for each.
    std::map<std::string, size_t> kinds;
  } cases[] = {
      // no line: each fill is outlined in its own colour
      {Dizor::RENDER_LINE_STYLE_NONE,
       Dizor::RENDER_FILL_TRI_NORMAL,
       Dizor::RENDER_ORIGINAL_WHITE,
       0,
       0,
       0,
       {{"polygon fill+stroke", n}}},
      // nothing to draw: only the black background, and the dots, three to a path
      {Dizor::RENDER_LINE_STYLE_NONE,
       Dizor::RENDER_FILL_TRI_NONE,
       Dizor::RENDER_ORIGINAL_BLACK,
       0,
       0,
       0,
       {{"rect fill", 1}}},
      {Dizor::RENDER_LINE_STYLE_NONE,
       Dizor::RENDER_FILL_TRI_NONE,
       Dizor::RENDER_ORIGINAL_NORMAL,
       1,
       0,
       0,
       {{"path fill+stroke", n}}},
      {Dizor::RENDER_LINE_STYLE_MONOCHROME,
       Dizor::RENDER_FILL_TRI_NONE,
       Dizor::RENDER_ORIGINAL_WHITE,
       0,
       0,
       0,
       {{"polygon stroke", n}}},
      // gradients come out plain
      {Dizor::RENDER_LINE_STYLE_MULTICOLOR_GRADIENT,
       Dizor::RENDER_FILL_TRI_GRADIENT,
       Dizor::RENDER_ORIGINAL_BLACK,
       0,
       0,
       0,
       {{"rect fill", 1}, {"polygon fill+stroke", n}}},
      // adaptive: the fill, then each edge on its own
      {Dizor::RENDER_LINE_STYLE_MULTICOLOR_ADAPTATIVE_THICKNESS,
       Dizor::RENDER_FILL_TRI_NORMAL,
       Dizor::RENDER_ORIGINAL_WHITE,
       0,
       0,
       0,
       {{"polygon fill", n}, {"path stroke", 3 * n}}},
      {Dizor::RENDER_LINE_STYLE_MONOCHROME_ADAPTATIVE_THICKNESS_INVERTED,
       Dizor::RENDER_FILL_TRI_NONE,
       Dizor::RENDER_ORIGINAL_WHITE,
       0,
       0,
       0,
       {{"path stroke", 3 * n}}},
      {Dizor::RENDER_LINE_STYLE_MULTICOLOR,
       Dizor::RENDER_FILL_TRI_NORMAL,
       Dizor::RENDER_ORIGINAL_WHITE,
       0,
       1,
       0,
       {{"path fill+stroke", n}}},
      // the cut shapes take no adaptive line
      {Dizor::RENDER_LINE_STYLE_MONOCHROME_ADAPTATIVE_THICKNESS,
       Dizor::RENDER_FILL_TRI_NORMAL,
       Dizor::RENDER_ORIGINAL_WHITE,
       0,
       0,
       1,
       {{"path fill", n}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "line " << static_cast<int>(c.lineStyle) << " fill "
                 << static_cast<int>(c.fillType) << " original " << static_cast<int>(c.original)
                 << " dots " << c.dots << " rounded " << c.rounded << " flint " << c.flint);
    // Each case sets all six fields, since d is shared and a value left from the case before would
    // change the result.
    d.renderStyleRounded = c.rounded;
    d.renderStyleFlintStone = c.flint;
    d.renderShowDots = c.dots;
    d.renderOriginal = c.original;
    d.renderFillType = c.fillType;
    d.renderLineStyle = c.lineStyle;
    finalRender();
    EXPECT_EQ(kindsOf(svgOf(Dizor::getTriangles(), 64, 48, 2, d)), c.kinds);
  }
}

TEST_F(SVGRendererTest, FillsInTheEffectColourAndOutlinesInTheBaseColourAtPdfWidths) {
  triangulate();
  d.renderFillType = Dizor::RENDER_FILL_SUPERPOP;
  finalRender();
  // Base holds the plain colours and effect the ones after the fill's effect, where a colorMidFX
  // of -1 means there is none and the base colour stands in. The masks drop the alpha, which the
  // hex colours do not carry.
  std::set<uint32_t> base, effect;
  for (const Triangle* t : Dizor::getTriangles()) {
    base.insert(t->colorMid & 0xFFFFFF);
    effect.insert(t->colorMidFX != -1 ? static_cast<uint32_t>(t->colorMidFX) & 0xFFFFFF
                                      : t->colorMid & 0xFFFFFF);
  }
  // If the two sets were equal, a renderer that mixed up fill and stroke colours would still pass.
  ASSERT_NE(base, effect);
  const struct Case {
    Outline lineStyle;
    const std::set<uint32_t>& strokes;
    // Both are compared as text. An empty miterLimit means the element has no such attribute of
    // its own.
    std::string width, miterLimit;
  } cases[] = {
      {Dizor::RENDER_LINE_STYLE_MULTICOLOR, base, "1.4164", ""},
      // no line: a hairline seam in the fill's own colour
      {Dizor::RENDER_LINE_STYLE_NONE, effect, "0.7082", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.lineStyle));
    d.renderLineStyle = c.lineStyle;  // no new render: the random colours must stay
    std::set<uint32_t> fills, strokes;
    for (const SvgElement& e : parseSvg(svgOf(Dizor::getTriangles(), 32, 24, 1, d)).shapes) {
      fills.insert(colorOf(e["fill"]));
      strokes.insert(colorOf(e["stroke"]));
      EXPECT_EQ(e["stroke-width"], c.width);
      EXPECT_EQ(e["stroke-miterlimit"], c.miterLimit);
    }
    EXPECT_EQ(fills, effect);
    EXPECT_EQ(strokes, c.strokes);
  }
}

TEST_F(SVGRendererTest, SitesLandAtPhotoPixelsWithMillimetreDots) {
  // The last two values of a site are its x and y: (100, 50) at a scale of 2.5 becomes (250, 125).
  // The dots do not grow with the scale; their radius stays at one MM.
  Triangle& t = hand.add({0, 100, 50}, {0, 140, 50}, {0, 100, 90}, 0x336699);
  t.colorMidFX = 0x112233;
  d.renderLineStyle = Dizor::RENDER_LINE_STYLE_MONOCHROME;
  d.renderLineColor = 0xFF8000;
  d.renderShowDots = 1;
  const auto shapes = parseSvg(svgOf(hand.list(), 600, 400, 2.5, d)).shapes;
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0]["points"], "250,125 350,125 250,225");
  EXPECT_EQ(shapes[0]["fill"], "#112233");
  EXPECT_EQ(shapes[0]["stroke"], "#ff8000");
  // The dots: a white circle of a millimetre about each corner, each begun on its left side.
  EXPECT_EQ(shapes[1]["fill"], "#ffffff");
  const std::vector<PathCommand> dots = pathCommands(shapes[1]["d"]);
  // Four commands for each of the three dots: a move, two arcs and a closing one that the loop
  // does not look at. Dot i therefore starts at index 4 * i.
  ASSERT_EQ(dots.size(), 12u);
  const double corners[][2] = {{250, 125}, {350, 125}, {250, 225}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& [x, y] = corners[i];
    EXPECT_EQ(dots[4 * i].op, 'M');
    expectPoint(dots[4 * i].numbers, 0, x - MM, y);
    // An arc's numbers are two radii, a rotation, two flags and the end point, so the radii are at
    // 0 and the end at 5. The first arc ends on the right side and the second comes back to the
    // left, since a single arc cannot end where it began.
    for (size_t arc = 1; arc <= 2; ++arc) {
      const auto& a = dots[4 * i + arc];
      ASSERT_EQ(a.op, 'A');
      expectPoint(a.numbers, 0, MM, MM);
      expectPoint(a.numbers, 5, arc == 1 ? x + MM : x - MM, y);
    }
  }
}

TEST_F(SVGRendererTest, CutShapesRunThroughTheirCornerPoints) {
  const double q = 20 / std::sqrt(2.0);  // 20 pixels along a diagonal
  const double bc = std::hypot(4, 30);
  // The sides are 4, about 30.27 and 30, so the mean is about 21.42 and r about 5.36.
  const double r = 0.25 * (4 + bc + 30) / 3;
  const struct Case {
    const char* what;
    int rounded, flint;
    Site a, b, c;
    // In the rounded path both control points of each curve sit on the corner being cut. Where a
    // short side is cut at its midpoint from both ends nothing is left of it, so the line there
    // has no length, as from (0, 20) to (0, 20). In the flint path the two cuts of the 4-pixel
    // side overlap: they lie at about 1.17 and 2.83, and the outline meets the farther one first.
    std::vector<PathCommand> path;
  } cases[] = {
      // Sides of 40, 40 and 57 pixels: half the mean side is more than half the short ones, so
      // every corner is cut by 20, the short sides at their midpoints.
      {"rounded",
       1,
       0,
       {0, 0, 0},
       {0, 400, 0},
       {0, 0, 400},
       {{'M', {20, 0}},
        {'C', {40, 0, 40, 0, 40 - q, q}},
        {'L', {q, 40 - q}},
        {'C', {0, 40, 0, 40, 0, 20}},
        {'L', {0, 20}},
        {'C', {0, 0, 0, 0, 20, 0}},
        {'L', {20, 0}}}},
      // A 4-pixel side, shorter than two millimetres, still loses a millimetre at each end;
      // the corner between the long sides is cut by a quarter of the mean side.
      {"flint stone",
       0,
       1,
       {0, 0, 0},
       {0, 40, 0},
       {0, 0, 300},
       {{'M', {4 - MM, 0}},
        {'L', {4 - MM * 4 / bc, MM * 30 / bc}},
        {'L', {r * 4 / bc, 30 - r * 30 / bc}},
        {'L', {0, 30 - r}},
        {'L', {0, MM}},
        {'L', {MM, 0}},
        {'L', {4 - MM, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fixture for each case, so that the list holds one triangle and the check for a single
    // shape holds.
    testing::TriangleFixture one;
    one.add(c.a, c.b, c.c, 0x336699);
    d.renderStyleRounded = c.rounded;
    d.renderStyleFlintStone = c.flint;
    const auto shapes = parseSvg(svgOf(one.list(), 100, 100, 0.1, d)).shapes;
    ASSERT_EQ(shapes.size(), 1u);
    const std::vector<PathCommand> got = pathCommands(shapes[0]["d"]);
    ASSERT_EQ(got.size(), c.path.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].op, c.path[i].op);
      ASSERT_EQ(got[i].numbers.size(), c.path[i].numbers.size());
      // Numbers are compared in pairs, which fits moves, lines and curves alike: a curve has three
      // points, two of them controls.
      for (size_t k = 0; k < got[i].numbers.size(); k += 2) {
        expectPoint(got[i].numbers, k, c.path[i].numbers[k], c.path[i].numbers[k + 1]);
      }
    }
  }
}

TEST_F(SVGRendererTest, AdaptiveEdgesAreStrokedAtTwoFifthsOfAMillimetrePerStoredPixel) {
  Triangle& t = hand.add({0, 0, 0}, {0, 40, 0}, {0, 0, 30}, 0x336699);
  t.colorMidFX = 0x445566;
  // Set by hand, with no engine render in this test. A stored 5 gives 5 * 0.4 = 2 millimetres,
  // about 5.67 pixels, and 10 gives twice that.
  t.renderOutlineThicknessAB = 5;
  t.renderOutlineThicknessBC = 10;
  t.renderOutlineThicknessCA = 0;  // a black edge: PDF's thinnest line
  d.renderLineColor = 0xFF8000;
  const struct Case {
    Outline lineStyle;
    const char* color;
  } cases[] = {{Dizor::RENDER_LINE_STYLE_MULTICOLOR_ADAPTATIVE_THICKNESS_INVERTED, "#445566"},
               {Dizor::RENDER_LINE_STYLE_MONOCHROME_ADAPTATIVE_THICKNESS, "#ff8000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.lineStyle));
    d.renderLineStyle = c.lineStyle;
    const auto shapes = parseSvg(svgOf(hand.list(), 100, 100, 1, d)).shapes;
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_EQ(shapes[0]["points"], "0,0 40,0 0,30");
    const struct {
      const char* d;
      double width;
    } edges[] = {{"M0 0L40 0", 2 * MM}, {"M40 0L0 30", 4 * MM}, {"M0 30L0 0", 1}};
    // Shape 0 is the fill, so edge i is shape i + 1, in the order AB, BC, CA. The zero edge is not
    // left out: it gets width 1 and a stroke that does not scale with the view.
    for (size_t i = 0; i < 3; ++i) {
      const SvgElement& e = shapes[i + 1];
      EXPECT_EQ(e["d"], edges[i].d);
      EXPECT_EQ(e["stroke"], c.color);
      EXPECT_NEAR(e.number("stroke-width"), edges[i].width, 1e-4);
      EXPECT_EQ(e["vector-effect"], i == 2 ? "non-scaling-stroke" : "");
    }
  }
}

TEST_F(SVGRendererTest, IncirclesAreFilledInTheBaseColourWhenLargerThanOne) {
  Triangle& big = hand.add({0, 0, 0}, {0, 40, 0}, {0, 0, 40}, 0x336699);
  big.colorMidFX = 0x112233;
  big.circleX = 12;
  big.circleY = 12;
  big.renderCircleRadius = 11.7;
  // A radius of exactly 1 is the limit and draws no disc, so this triangle leaves only its
  // polygon. That polygon comes after the first triangle's disc, which shows that a disc follows
  // its own triangle and is not kept until the end.
  hand.add({0, 0, 0}, {0, 40, 0}, {0, 0, 40}, 0x336699).renderCircleRadius = 1;
  d.renderIncircles = 1;
  const auto shapes = parseSvg(svgOf(hand.list(), 100, 100, 2, d)).shapes;
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0]["fill"], "#112233");
  // Centre and radius take the scale of 2: 12 becomes 24 and 11.7 becomes 23.4. The seam has the
  // triangle's effect colour although the disc is filled in the base colour.
  const std::map<std::string, std::string> disc{{"cx", "24"},
                                                {"cy", "24"},
                                                {"r", "23.4"},
                                                {"fill", "#336699"},
                                                {"stroke", "#112233"},
                                                {"stroke-width", "0.7082"},
                                                {"stroke-miterlimit", "3"}};
  EXPECT_EQ(shapes[1].name, "circle");
  EXPECT_EQ(shapes[1].attributes, disc);
  EXPECT_EQ(shapes[2].name, "polygon");
}

TEST_F(SVGRendererTest, UndrawableSizesScalesAndNumbersAreErrors) {
  Triangle& t = hand.add({0, 0, 0}, {0, 40, 0}, {0, 0, 40}, 0x336699);
  t.renderCircleRadius = 5;
  // Harmless while incircles are off, so the first four cases fail through their size or scale
  // alone. The last has a good size and scale and fails only because a disc of radius 5 needs this
  // centre.
  t.circleX = std::numeric_limits<double>::quiet_NaN();
  const struct Case {
    int w, h;
    double scale;
    int incircles;
  } cases[] = {{0, 10, 1, 0},
               {10, -3, 1, 0},
               {10, 10, 0, 0},
               {10, 10, std::numeric_limits<double>::infinity(), 0},
               {10, 10, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " at " << c.scale);
    d.renderIncircles = c.incircles;
    // Called directly, because svgOf would record the expected error as a failure.
    const auto svg = SVGRenderer::render(hand.list(), c.w, c.h, c.scale, d);
    ASSERT_FALSE(svg.ok());
    EXPECT_FALSE(svg.error().message.empty());
  }
}

}  // namespace
}  // namespace vexelon
