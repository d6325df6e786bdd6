#include "renderers/PDFRenderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "platform/pdf/PdfDocument.h"
#include "support/EngineFixture.h"
#include "support/Qpdf.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;

constexpr double K = 72 / 25.4;  // points per millimetre
constexpr int W = 40;
constexpr int H = 30;

using Operands = std::vector<double>;

// The numbers before `op` on every content-stream line that ends in it (qdf writes one operator
// per line); the cross-reference table's lines are left out.
std::vector<Operands> operandsOf(const std::string& text, const std::string& op) {
  std::vector<Operands> found;
  std::istringstream lines(text);
  bool inStream = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "stream" || line == "endstream") {
      inStream = line == "stream";
      continue;
    }
    if (!inStream) continue;
    std::istringstream tokens(line);
    const std::vector<std::string> words{std::istream_iterator<std::string>(tokens), {}};
    if (words.empty() || words.back() != op) continue;
    Operands numbers;
    for (size_t i = 0; i + 1 < words.size(); ++i) numbers.push_back(std::stod(words[i]));
    found.push_back(numbers);
  }
  return found;
}

bool near(const Operands& got, const Operands& want, double tolerance) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i) {
    if (std::abs(got[i] - want[i]) > tolerance) return false;
  }
  return true;
}

bool hasOperation(const std::string& text, const std::string& op, const Operands& want,
                  double tolerance = 0.01) {
  for (const auto& got : operandsOf(text, op)) {
    if (near(got, want, tolerance)) return true;
  }
  return false;
}

// A point in millimetres from the top-left as the page's points from the bottom-left.
Operands pt(double xmm, double ymm, double pageHeightPoints) {
  return {xmm * K, pageHeightPoints - ymm * K};
}

// 0xRRGGBB as it is written in the page, channels 0..255 rounded to match the writer's text.
std::set<uint32_t> colorsOf(const std::string& text, const std::string& op) {
  std::set<uint32_t> out;
  for (const auto& c : operandsOf(text, op)) {
    if (c.size() != 3) continue;
    uint32_t rgb = 0;
    for (double v : c) rgb = rgb << 8 | static_cast<uint32_t>(std::lround(v * 255));
    out.insert(rgb);
  }
  return out;
}

uint32_t photoColor(int x, int y) {
  return 0xFF000000U | static_cast<uint32_t>(x * 6) << 16 | static_cast<uint32_t>(y * 8) << 8 |
         0x40U;
}

class PDFRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("vexelon-pdfr-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(_dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(_dir, ec);
  }

  // A small real triangulation, rendered once so that the triangles hold their render fields.
  void triangulate() {
    BitmapData photo = testing::makePicture(W, H, false);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) photo.setPixel32(x, y, photoColor(x, y));
    }
    testing::eatAtScaleOne(d, photo);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {0, 0}, {39, 0}, {0, 29}, {39, 29}, {10, 8}, {25, 6}, {33, 15}, {18, 17}}) {
      d.addSite(x, y);
    }
    d.triangulize();
    ASSERT_GE(Dizor::getTriangles().size(), 6u);
  }
  void finalRender() {
    ASSERT_TRUE(d.render(d.bitmapData, d.originalScreenSizeBmd, RenderQuality::High, 1));
  }

  // Renders into a fresh page, has qpdf check it and returns qpdf's uncompressed rewrite.
  std::string exported(const std::vector<Triangle*>& triangles, int w, int h, double scale) {
    auto made = PdfDocument::create(w, h);
    EXPECT_TRUE(made.ok());
    if (!made.ok()) return {};
    PdfDocument pdf = std::move(made).value();
    PDFRenderer::render(pdf, triangles, w, h, scale, d);
    return testing::checkedQdf(pdf, _dir);
  }

  Dizor d;
  fs::path _dir;
};

TEST_F(PDFRendererTest, PaintsOneShapePerTriangleByLineStyleFillAndBackground) {
  triangulate();
  const size_t n = Dizor::getTriangles().size();
  struct Case {
    Outline lineStyle;
    Fill fillType;
    Background original;
    int dots;
    size_t fills, fillStrokes, strokes;
  } cases[] = {
      // no line: each fill is outlined in its own colour
      {Dizor::RENDER_LINE_STYLE_NONE, Dizor::RENDER_FILL_TRI_NORMAL, Dizor::RENDER_ORIGINAL_WHITE,
       0, 0, n, 0},
      // nothing to draw: only the black background
      {Dizor::RENDER_LINE_STYLE_NONE, Dizor::RENDER_FILL_TRI_NONE, Dizor::RENDER_ORIGINAL_BLACK, 0,
       1, 0, 0},
      // ... and the dots, one path of three per triangle
      {Dizor::RENDER_LINE_STYLE_NONE, Dizor::RENDER_FILL_TRI_NONE, Dizor::RENDER_ORIGINAL_NORMAL, 1,
       0, n, 0},
      {Dizor::RENDER_LINE_STYLE_MONOCHROME, Dizor::RENDER_FILL_TRI_NONE,
       Dizor::RENDER_ORIGINAL_WHITE, 0, 0, 0, n},
      {Dizor::RENDER_LINE_STYLE_MULTICOLOR_GRADIENT, Dizor::RENDER_FILL_TRI_GRADIENT,
       Dizor::RENDER_ORIGINAL_BLACK, 0, 1, n, 0},
      // adaptive: the fill, then each edge on its own
      {Dizor::RENDER_LINE_STYLE_MULTICOLOR_ADAPTATIVE_THICKNESS, Dizor::RENDER_FILL_TRI_NORMAL,
       Dizor::RENDER_ORIGINAL_WHITE, 0, n, 0, 3 * n},
      {Dizor::RENDER_LINE_STYLE_MONOCHROME_ADAPTATIVE_THICKNESS_INVERTED,
       Dizor::RENDER_FILL_TRI_NONE, Dizor::RENDER_ORIGINAL_WHITE, 0, 0, 0, 3 * n},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "line " << static_cast<int>(c.lineStyle) << " fill "
                                      << static_cast<int>(c.fillType) << " original "
                                      << static_cast<int>(c.original) << " dots " << c.dots);
    d.renderLineStyle = c.lineStyle;
    d.renderFillType = c.fillType;
    d.renderOriginal = c.original;
    d.renderShowDots = c.dots;
    finalRender();
    const std::string qdf = exported(Dizor::getTriangles(), W, H, 1);
    EXPECT_EQ(operandsOf(qdf, "f").size(), c.fills);
    EXPECT_EQ(operandsOf(qdf, "B").size(), c.fillStrokes);
    EXPECT_EQ(operandsOf(qdf, "S").size(), c.strokes);
  }
}

TEST_F(PDFRendererTest, FillsInTheEffectColourAndOutlinesInTheBaseColour) {
  triangulate();
  d.renderOriginal = Dizor::RENDER_ORIGINAL_WHITE;
  struct Case {
    Fill fillType;
  } cases[] = {{Dizor::RENDER_FILL_TRI_NORMAL}, {Dizor::RENDER_FILL_SUPERPOP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fillType));
    d.renderFillType = c.fillType;
    d.renderLineStyle = Dizor::RENDER_LINE_STYLE_MULTICOLOR;
    finalRender();
    std::set<uint32_t> base, fill;
    for (const Triangle* t : Dizor::getTriangles()) {
      base.insert(t->colorMid & 0xFFFFFF);
      fill.insert(t->colorMidFX != -1 ? static_cast<uint32_t>(t->colorMidFX) & 0xFFFFFF
                                      : t->colorMid & 0xFFFFFF);
    }
    if (c.fillType == Dizor::RENDER_FILL_SUPERPOP) {
      ASSERT_NE(base, fill);
    }
    const std::string qdf = exported(Dizor::getTriangles(), W, H, 1);
    EXPECT_EQ(colorsOf(qdf, "rg"), fill);
    EXPECT_EQ(colorsOf(qdf, "RG"), base);

    // Without a line each fill is outlined in its own fill colour. No new render: the random
    // effect colours must stay those just collected.
    d.renderLineStyle = Dizor::RENDER_LINE_STYLE_NONE;
    EXPECT_EQ(colorsOf(exported(Dizor::getTriangles(), W, H, 1), "RG"), fill);
  }
}

TEST_F(PDFRendererTest, MonochromeLinesAndBackgroundAndDotsHaveTheirFixedColours) {
  triangulate();
  d.renderLineStyle = Dizor::RENDER_LINE_STYLE_MONOCHROME;
  d.renderLineColor = 0xFF8000;
  d.renderFillType = Dizor::RENDER_FILL_TRI_NONE;
  d.renderOriginal = Dizor::RENDER_ORIGINAL_BLACK;
  d.renderShowDots = 1;
  finalRender();
  const std::string qdf = exported(Dizor::getTriangles(), W, H, 1);
  // The background, painted before any line is set, carries the writer's initial black.
  EXPECT_EQ(colorsOf(qdf, "RG"), (std::set<uint32_t>{0x000000, 0xFF8000}));
  EXPECT_EQ(colorsOf(qdf, "rg"), (std::set<uint32_t>{0x000000, 0xFFFFFF}));
  // The background is W x H millimetres from the top-left corner.
  EXPECT_TRUE(hasOperation(qdf, "re", {0, H - H * K, W * K, H * K}));
  EXPECT_TRUE(hasOperation(qdf, "w", {0.5 * K}));
}

// Hand-made triangles for the exact geometry.
struct Corners {
  Site a, b, c;
  Triangle t;
  Corners(int ax, int ay, int bx, int by, int cx, int cy)
      : a{0, ax, ay}, b{0, bx, by}, c{0, cx, cy} {
    t.colorMid = 0x336699;
    t.sa = &a;
    t.sb = &b;
    t.sc = &c;
  }
};

TEST_F(PDFRendererTest, SitesLandAtPhotoPixelsOfAThirdOfAMillimetre) {
  Corners k(100, 50, 140, 50, 100, 90);
  d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  d.renderOriginal = Dizor::RENDER_ORIGINAL_WHITE;
  d.renderShowDots = 1;
  const std::string qdf = exported({&k.t}, 600, 400, 2.5 * 0.353);
  EXPECT_TRUE(hasOperation(qdf, "m", pt(88.25, 44.125, 400)));
  EXPECT_TRUE(hasOperation(qdf, "rg", {0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0}, 1e-3));
  // The dot is a circle of 1 mm about the corner; it begins on its side.
  bool dot = false;
  for (const auto& m : operandsOf(qdf, "m")) {
    for (const auto& start : {pt(88.25 - 1, 44.125, 400), pt(88.25 + 1, 44.125, 400)}) {
      dot = dot || near(m, start, 0.01);
    }
  }
  EXPECT_TRUE(dot);
}

TEST_F(PDFRendererTest, RoundedCornersOfAFourMillimetreTriangleRunBetweenSideMidpoints) {
  // Nearly equilateral with 4 mm sides at 0.01 mm per site pixel.
  Corners k(0, 0, 400, 0, 200, 346);
  d.renderStyleRounded = 1;
  d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  d.renderOriginal = Dizor::RENDER_ORIGINAL_WHITE;
  constexpr int PAGE_H = 100;
  const std::string qdf = exported({&k.t}, 100, PAGE_H, 0.01);
  const Operands a = pt(0, 0, PAGE_H), b = pt(4, 0, PAGE_H), c = pt(2, 3.46, PAGE_H);
  const Operands ab = pt(2, 0, PAGE_H), bc = pt(3, 1.73, PAGE_H), ca = pt(1, 1.73, PAGE_H);
  const auto curves = operandsOf(qdf, "c");
  ASSERT_EQ(curves.size(), 3u);
  // Corners B, C, A: both control points on the corner, ending at the next side's midpoint.
  const Operands corners[] = {b, c, a};
  const Operands ends[] = {bc, ca, ab};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Operands& p = corners[i];
    EXPECT_TRUE(near(curves[i], {p[0], p[1], p[0], p[1], ends[i][0], ends[i][1]}, 0.05));
  }
  EXPECT_TRUE(hasOperation(qdf, "m", ab, 0.05));
}

TEST_F(PDFRendererTest, FlintStoneCutsAtLeastOneMillimetreEvenOnAShortSide) {
  // AB is 1.5 mm; the other sides are about 10 mm.
  Corners k(0, 0, 15, 0, 0, 100);
  d.renderStyleFlintStone = 1;
  d.renderLineStyle = Dizor::RENDER_LINE_STYLE_MONOCHROME;
  d.renderOriginal = Dizor::RENDER_ORIGINAL_WHITE;
  constexpr int PAGE_H = 50;
  const std::string qdf = exported({&k.t}, 50, PAGE_H, 0.1);
  // The path begins at B's entry, 1 mm from B towards A, so past A's exit on the same side.
  EXPECT_TRUE(hasOperation(qdf, "m", pt(0.5, 0, PAGE_H)));
  EXPECT_TRUE(hasOperation(qdf, "l", pt(1, 0, PAGE_H)));
  EXPECT_TRUE(hasOperation(qdf, "l", pt(0, 1, PAGE_H)));
  EXPECT_EQ(operandsOf(qdf, "l").size(), 6u);
  EXPECT_EQ(operandsOf(qdf, "S").size(), 1u);
}

TEST_F(PDFRendererTest, AdaptiveEdgesAreStrokedEachAtTwoFifthsOfItsStoredWidth) {
  Corners k(0, 0, 40, 0, 0, 30);
  k.t.colorMidFX = 0x445566;
  k.t.renderOutlineThicknessAB = 5;
  k.t.renderOutlineThicknessBC = 10;
  k.t.renderOutlineThicknessCA = 2.5;
  d.renderLineStyle = Dizor::RENDER_LINE_STYLE_MULTICOLOR_ADAPTATIVE_THICKNESS_INVERTED;
  d.renderOriginal = Dizor::RENDER_ORIGINAL_WHITE;
  const std::string qdf = exported({&k.t}, 100, 100, 1);
  const auto widths = operandsOf(qdf, "w");
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_TRUE(near(widths[0], {2 * K}, 0.01));
  EXPECT_TRUE(near(widths[1], {4 * K}, 0.01));
  EXPECT_TRUE(near(widths[2], {1 * K}, 0.01));
  EXPECT_EQ(colorsOf(qdf, "RG"), std::set<uint32_t>{0x445566});
}

TEST_F(PDFRendererTest, IncirclesAreFilledInTheBaseColourWhenLargerThanOne) {
  Corners big(0, 0, 40, 0, 0, 40);
  big.t.colorMidFX = 0x112233;
  big.t.circleX = 12;
  big.t.circleY = 12;
  big.t.renderCircleRadius = 11.7;
  Corners small(0, 0, 40, 0, 0, 40);
  small.t.renderCircleRadius = 1;
  d.renderIncircles = 1;
  d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  d.renderOriginal = Dizor::RENDER_ORIGINAL_WHITE;
  const std::string qdf = exported({&big.t, &small.t}, 100, 100, 1);
  // Two triangles and one disc, the disc begun on its left side.
  EXPECT_EQ(operandsOf(qdf, "B").size(), 3u);
  EXPECT_TRUE(hasOperation(qdf, "m", pt(12 - 11.7, 12, 100)));
  EXPECT_EQ(colorsOf(qdf, "rg"), (std::set<uint32_t>{0x112233, 0x336699}));
}

TEST_F(PDFRendererTest, NoTrianglesLeaveAValidPageWithAtMostTheBackground) {
  d.renderOriginal = Dizor::RENDER_ORIGINAL_BLACK;
  EXPECT_EQ(operandsOf(exported({}, W, H, 1), "f").size(), 1u);
  d.renderOriginal = Dizor::RENDER_ORIGINAL_DARK;
  EXPECT_EQ(operandsOf(exported({}, W, H, 1), "f").size(), 0u);
}

}  // namespace
}  // namespace vexelon
