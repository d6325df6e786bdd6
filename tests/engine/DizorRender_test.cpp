/*
 * Renders a 40 by 30 photo of known colours through Dizor and checks the result, mostly pixel by
 * pixel. The fixture loads the photo at scale one; a test then places sites, triangulates, sets
 * the public render fields and draws, either with preview into the engine's own bitmap or with
 * finalRender into a separate picture at a chosen scale. No stored images are involved: expected
 * pixels come from the photo's formula, the site positions or another render. Sites must be in
 * place before triangulize, and the triangle list and random generator are reached through static
 * calls, not through the engine object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "renderers/FinalRender.h"
#include "support/EngineFixture.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

using testing::eatAtScaleOne;
using testing::makePicture;

// The largest x is 39 and the largest y is 29, which keeps photoColor's red within 40 to 235 and
// its green within 30 to 233, so neither spills into the channel above it.
constexpr int W = 40;
constexpr int H = 30;
// Its blue, 0x56 or 86, matches none of the blues the background modes below produce from the
// photo's 128, so an untouched target cannot pass for a drawn one.
constexpr uint32_t PREFILL = 0xFF123456;

// Never black, never white, every pixel different.
uint32_t photoColor(int x, int y) {
  // The fixed blue of 128 is enough to keep every pixel off black and white, even on the enlarged
  // photos where red and green pass 255. Tests can therefore take a white pixel for a dot or
  // marker.
  return 0xFF000000U | static_cast<uint32_t>(40 + x * 5) << 16 |
         static_cast<uint32_t>(30 + y * 7) << 8 | 0x80U;
}

BitmapData photo(int w, int h) {
  BitmapData b = makePicture(w, h, false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.setPixel32(x, y, photoColor(x, y));
  }
  return b;
}

// Shift 16 gives red, 8 green and 0 blue; the mask drops whatever lies above the chosen byte.
uint32_t channel(uint32_t p, int shift) {
  return (p >> shift) & 0xFF;
}

using Positions = std::vector<std::pair<int, int>>;

// A small triangulation that covers the whole picture.
const Positions SPREAD = {{0, 0},   {39, 0},  {0, 29}, {39, 29}, {10, 8}, {25, 6},
                          {33, 15}, {18, 17}, {7, 22}, {28, 24}, {20, 3}, {12, 14}};

// GoogleTest builds a new fixture for each test, so sites and render fields set in one test do not
// carry over to the next through d.
class DizorRender : public ::testing::Test {
 protected:
  void SetUp() override { eatAtScaleOne(d, photo(W, H)); }

  void place(const Positions& sites) {
    for (const auto& [x, y] : sites) d.addSite(x, y);
    d.triangulize();
  }
  // Fill and outline both have to go, since either one alone still draws triangles; the background
  // and the dots stay.
  void layerOff() {
    d.renderFillType = Dizor::RENDER_FILL_TRI_NONE;
    d.renderLineStyle = Dizor::RENDER_LINE_STYLE_NONE;
  }
  // Returns the pixels by value, so a test can hold on to one picture while the next preview
  // overwrites the same bitmap. A failed render is recorded but does not stop the test.
  std::vector<uint32_t> preview(RenderQuality q = RenderQuality::High) {
    EXPECT_TRUE(d.render(d.bitmapData, d.originalScreenSizeBmd, q, 1));
    return d.bitmapData.getVector();
  }

  Dizor d;
};

// Rounds half up and caps at 255. With offset 200, a red of 235 gives 0.25 * 235 + 200 = 258.75,
// which rounds to 259 and is capped to 255.
uint32_t roundedChannel(double v) {
  return static_cast<uint32_t>(std::min(255.0, std::floor(v + 0.5)));
}

// Fill and dots are switched on in every case, so the exact match also proves that neither draws
// anything while there are no sites.
TEST_F(DizorRender, WithoutSitesShowsTheBackgroundAlone) {
  struct Case {
    Background mode;
    double darkening, lightOffset;
    // The expected channel of a photo channel c; -1 for "the target as it was".
    double (*expect)(double c, double darkening, double offset);
  };
  const Case cases[] = {
      {Dizor::RENDER_ORIGINAL_BLACK, 0.75, 192, [](double, double, double) { return 0.0; }},
      {Dizor::RENDER_ORIGINAL_DARK, 0.75, 192, [](double c, double k, double) { return c * k; }},
      {Dizor::RENDER_ORIGINAL_DARK, 0.55, 192, [](double c, double k, double) { return c * k; }},
      {Dizor::RENDER_ORIGINAL_NORMAL, 0.75, 192, [](double c, double, double) { return c; }},
      {Dizor::RENDER_ORIGINAL_LIGHT, 0.75, 192,
       [](double c, double, double o) { return 0.25 * c + o; }},
      {Dizor::RENDER_ORIGINAL_LIGHT, 0.75, 200,
       [](double c, double, double o) { return 0.25 * c + o; }},
      {Dizor::RENDER_ORIGINAL_WHITE, 0.75, 192, [](double, double, double) { return 255.0; }},
      {Background::Keep, 0.75, 192, nullptr},
      {Background{-3}, 0.75, 192, nullptr},
      {Background{6}, 0.75, 192, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << " darkening "
                                      << c.darkening << " offset " << c.lightOffset);
    d.renderOriginal = c.mode;
    d.renderOriginalDarkening = c.darkening;
    d.renderOriginalLightOffset = c.lightOffset;
    d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
    d.renderShowDots = 1;
    // The bitmap still holds the previous mode's picture, so it is refilled; otherwise the modes
    // that leave the target alone would have no known content to be compared with.
    d.bitmapData.fill(PREFILL);
    preview();
    int wrong = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        uint32_t want = PREFILL;
        if (c.expect != nullptr) {
          const uint32_t p = photoColor(x, y);
          want = 0xFF000000U;
          for (const int shift : {16, 8, 0}) {
            const double v = c.expect(channel(p, shift), c.darkening, c.lightOffset);
            want |= roundedChannel(v) << shift;
          }
        }
        // The counter goes up on every mismatch, because the increment runs before the comparison
        // with 3, but only the first three are printed. The total is checked after the loops.
        if (d.bitmapData.getPixel32(x, y) != want && wrong++ < 3) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex
                        << d.bitmapData.getPixel32(x, y) << " instead of " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The X marker: twelve white pixels on the diagonals at 2, 4 and 6 pixels from its centre,
// those inside a w × h target.
std::set<std::pair<int, int>> xMarker(int x, int y, int w = W, int h = H) {
  std::set<std::pair<int, int>> s;
  // The centre itself is not in the set, so a site's own pixel is expected to keep the background
  // or take the line's colour.
  for (const int r : {2, 4, 6}) {
    for (const int sx : {-1, 1}) {
      for (const int sy : {-1, 1}) {
        const int px = x + sx * r, py = y + sy * r;
        if (px >= 0 && py >= 0 && px < w && py < h) s.insert({px, py});
      }
    }
  }
  return s;
}

// Every pixel that differs from the photo, with its colour.
std::vector<std::pair<std::pair<int, int>, uint32_t>> changes(const BitmapData& got,
                                                              const BitmapData& original) {
  std::vector<std::pair<std::pair<int, int>, uint32_t>> out;
  for (int y = 0; y < got.height(); ++y) {
    for (int x = 0; x < got.width(); ++x) {
      // An overlay pixel that happens to have the original's colour goes unseen here, so callers
      // need an original that differs from what they expect to be drawn.
      if (got.getPixel32(x, y) != original.getPixel32(x, y)) {
        out.push_back({{x, y}, got.getPixel32(x, y)});
      }
    }
  }
  return out;
}

// At scale 2 the centre moves from (13, 11) to (26, 22), but the arms still end 6 pixels away
// instead of 12. Both markers fit inside their pictures, so all twelve pixels are expected.
TEST_F(DizorRender, OneSiteShowsAnXMarkerThatDoesNotGrowWithTheScale) {
  d.renderOriginal = Dizor::RENDER_ORIGINAL_NORMAL;
  d.renderShowDots = 1;  // markers ignore every other setting
  d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  d.addSite(13, 11);
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    const BitmapData original = photo(W * scale, H * scale);
    auto out = finalRender(d, original, scale);
    ASSERT_TRUE(out.ok()) << out.error().message;
    std::set<std::pair<int, int>> white;
    for (const auto& [pos, color] : changes(*out, original)) {
      EXPECT_EQ(color, 0xFFFFFFFFU);
      white.insert(pos);
    }
    EXPECT_EQ(white, xMarker(13 * scale, 11 * scale, W * scale, H * scale));
  }
}

TEST_F(DizorRender, TwoSitesAreJoinedByALineInTheSecondSitesColour) {
  struct Case {
    int x0, y0, x1, y1;
    // Positions are cut down to whole pixels: from x = 4 to 31 the quarters fall at 10.75, 17.5
    // and 24.25, giving 10, 17 and 24. Going up from y = 27 to 2 they give 20, 14 and 8.
    std::vector<std::pair<int, int>> whites;  // quarter, half, three quarters
  };
  // Straight lines, so that every pixel of the line is known without redoing the algorithm.
  const Case cases[] = {
      {4, 10, 31, 10, {{10, 10}, {17, 10}, {24, 10}}},
      {20, 27, 20, 2, {{20, 20}, {20, 14}, {20, 8}}},
  };
  // On black, so that the line shows even on the second site's own pixel.
  d.renderOriginal = Dizor::RENDER_ORIGINAL_BLACK;
  const BitmapData black = makePicture(W, H, false, 0xFF000000);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
    // The cases share one engine, and a leftover pair would turn the next case into a picture of
    // four sites.
    d.clearSites();
    d.addSite(c.x0, c.y0);
    d.addSite(c.x1, c.y1);
    preview();
    std::set<std::pair<int, int>> want = xMarker(c.x0, c.y0);
    want.merge(xMarker(c.x1, c.y1));
    const std::set<std::pair<int, int>> mids(c.whites.begin(), c.whites.end());
    std::set<std::pair<int, int>> line;
    // Both ends are included, so the first case expects 28 pixels. The coordinate that does not
    // change stays fixed and the other counts up from the smaller end, whichever site was added
    // first.
    for (int i = 0; i <= std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0)); ++i) {
      const int x = c.x0 == c.x1 ? c.x0 : std::min(c.x0, c.x1) + i;
      const int y = c.y0 == c.y1 ? c.y0 : std::min(c.y0, c.y1) + i;
      line.insert({x, y});
    }
    std::set<std::pair<int, int>> got;
    for (const auto& [pos, color] : changes(d.bitmapData, black)) {
      got.insert(pos);
      if (mids.count(pos) != 0 || want.count(pos) != 0) {
        EXPECT_EQ(color, 0xFFFFFFFFU) << pos.first << "," << pos.second;
      } else {
        EXPECT_EQ(color, photoColor(c.x1, c.y1)) << pos.first << "," << pos.second;
      }
    }
    // The line joins the expected set only now, because the loop above uses want to tell white
    // marker pixels from line pixels in the second site's colour.
    want.merge(line);
    EXPECT_EQ(got, want);
  }
}

// Three sites on one row enclose no area, so there is nothing to fill or outline even with both
// switched on. With three sites the dots are single pixels, not the X markers used for one or two.
TEST_F(DizorRender, CollinearSitesGiveTheBackgroundAndTheirDots) {
  place({{5, 10}, {15, 10}, {25, 10}});
  ASSERT_TRUE(Dizor::getTriangles().empty());
  d.renderOriginal = Dizor::RENDER_ORIGINAL_NORMAL;
  d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  d.renderLineStyle = Dizor::RENDER_LINE_STYLE_MONOCHROME;
  EXPECT_EQ(preview(), d.originalScreenSizeBmd.getVector());
  d.renderShowDots = 1;
  preview();
  std::set<std::pair<int, int>> white;
  for (const auto& [pos, color] : changes(d.bitmapData, d.originalScreenSizeBmd)) {
    EXPECT_EQ(color, 0xFFFFFFFFU);
    white.insert(pos);
  }
  EXPECT_EQ(white, (std::set<std::pair<int, int>>{{5, 10}, {15, 10}, {25, 10}}));
}

TEST_F(DizorRender, CodesOutsideTheTablesDrawNothing) {
  place(SPREAD);
  // Without triangles the comparisons below would hold for any code, so their presence is checked
  // first.
  ASSERT_FALSE(Dizor::getTriangles().empty());
  d.renderOriginal = Dizor::RENDER_ORIGINAL_NORMAL;
  d.renderStyleRounded = 1;
  d.renderIncircles = 0;
  // At least one code of each pair is 0, and the pair of two zeros draws nothing, so any change to
  // the picture would come from the one remaining code.
  const std::pair<int, int> cases[] = {{3, 0}, {0, 0}, {-1, 0}, {9, 0}, {0, 8}, {0, -1}};
  for (const auto& [fill, line] : cases) {
    SCOPED_TRACE(::testing::Message() << "fill " << fill << " line " << line);
    d.renderFillType = Fill{fill};
    d.renderLineStyle = Outline{line};
    EXPECT_EQ(preview(), d.originalScreenSizeBmd.getVector());
  }
}

TEST_F(DizorRender, DotsAreWhiteSitePixelsAboveTheLayerAtScaleOne) {
  place(SPREAD);
  d.renderOriginal = Dizor::RENDER_ORIGINAL_BLACK;
  d.renderShowDots = 1;
  // Neither the layer's opacity nor its blend mode reaches the dots.
  d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  d.renderGraphicsOpacity = 0.25;
  d.renderGraphicsBlendMode = BlendMode::Multiply;
  preview();
  for (const auto& [x, y] : SPREAD) EXPECT_EQ(d.bitmapData.getPixel32(x, y), 0xFFFFFFFFU);

  // With the fill on, only the site pixels have a known colour. Without it the whole picture is
  // known: 12 white dots and 1188 black pixels.
  layerOff();
  preview();
  int white = 0;
  for (const uint32_t p : d.bitmapData.pixels()) {
    if (p == 0xFFFFFFFFU) {
      ++white;
    } else {
      EXPECT_EQ(p, 0xFF000000U);
    }
  }
  EXPECT_EQ(white, static_cast<int>(SPREAD.size()));
}

// Each site covers the four pixels from (2x, 2y) to (2x + 1, 2y + 1), so 12 sites give 48 white
// pixels. The corner site (39, 29) ends at (79, 59), the last pixel of the 80 by 60 picture.
TEST_F(DizorRender, DotsAtScaleTwoAreTwoByTwoBlocks) {
  place(SPREAD);
  d.renderOriginal = Dizor::RENDER_ORIGINAL_BLACK;
  d.renderShowDots = 1;
  layerOff();
  auto out = finalRender(d, photo(2 * W, 2 * H), 2);
  ASSERT_TRUE(out.ok()) << out.error().message;
  int white = 0;
  for (const uint32_t p : out->pixels()) white += p == 0xFFFFFFFFU ? 1 : 0;
  EXPECT_EQ(white, 4 * static_cast<int>(SPREAD.size()));
  for (const auto& [x, y] : SPREAD) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(out->getPixel32(2 * x + i % 2, 2 * y + i / 2), 0xFFFFFFFFU) << x << "," << y;
    }
  }
}

// The light a white line leaves in one column across a horizontal edge, in pixels of width.
double coverageAcross(const BitmapData& b, int column, int y0, int y1) {
  // Needs a white line on black, where a channel value over 255 is the covered share of a pixel.
  // The sum does not depend on how the line falls on the rows: one row at half strength and two at
  // a quarter both give 0.5.
  double sum = 0;
  for (int y = y0; y < y1; ++y) sum += channel(b.getPixel32(column, y), 8) / 255.0;
  return sum;
}

// The triangle's top edge is level at y = 2, and column 20 crosses it at its middle. The other two
// edges meet that column only near the bottom corner at y = 28, so the rows summed hold one line.
TEST_F(DizorRender, MonochromeOutlinesAreHalfAPixelTimesTheScale) {
  place({{2, 2}, {38, 2}, {20, 28}});
  ASSERT_EQ(Dizor::getTriangles().size(), 1U);
  d.renderOriginal = Dizor::RENDER_ORIGINAL_BLACK;
  d.renderFillType = Dizor::RENDER_FILL_TRI_NONE;
  d.renderLineStyle = Dizor::RENDER_LINE_STYLE_MONOCHROME;
  d.renderLineColor = 0xFFFFFF;
  d.renderLineAlpha = 1;
  preview();
  EXPECT_NEAR(coverageAcross(d.bitmapData, 20, 0, 8), 0.5, 0.15);
  auto out = finalRender(d, photo(2 * W, 2 * H), 2);
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_NEAR(coverageAcross(*out, 40, 0, 12), 1.0, 0.15);
}

TEST_F(DizorRender, BlendModesOnlyBrightenOrOnlyDarken) {
  place(SPREAD);
  d.renderOriginal = Dizor::RENDER_ORIGINAL_DARK;
  layerOff();
  // The same background without a layer is the baseline that each channel is compared with below.
  const std::vector<uint32_t> background = preview();
  d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  d.renderLineStyle = Dizor::RENDER_LINE_STYLE_MONOCHROME;
  d.renderLineColor = 0xFFFFFF;
  d.renderLineAlpha = 1;
  d.renderGraphicsOpacity = 0.25;
  for (const BlendMode mode : {BlendMode::Add, BlendMode::Multiply}) {
    const bool add = mode == BlendMode::Add;
    SCOPED_TRACE(add ? "add" : "multiply");
    d.renderGraphicsBlendMode = mode;
    const std::vector<uint32_t> got = preview();
    int changed = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      for (const int shift : {16, 8, 0}) {
        const uint32_t g = channel(got[i], shift), b = channel(background[i], shift);
        if (add) {
          ASSERT_GE(g, b) << "pixel " << i;
        } else {
          ASSERT_LE(g, b + 1) << "pixel " << i;  // one level of rounding in the composite
        }
      }
      changed += got[i] != background[i] ? 1 : 0;
    }
    // The triangles cover the whole picture.
    EXPECT_GT(changed, static_cast<int>(got.size()) * 8 / 10);
  }
}

TEST_F(DizorRender, AnUnsetBlendModeCompositesAsNormal) {
  place(SPREAD);
  d.renderOriginal = Dizor::RENDER_ORIGINAL_DARK;
  d.renderFillType = Dizor::RENDER_FILL_TRI_GRADIENT;
  d.renderGraphicsOpacity = 0.5;
  const std::vector<uint32_t> unset = preview();
  d.renderGraphicsBlendMode = BlendMode::Multiply;
  // Shows first that the blend mode matters for this picture; otherwise the equality with Normal
  // below would prove nothing.
  ASSERT_NE(preview(), unset);
  d.renderGraphicsBlendMode = BlendMode::Normal;
  EXPECT_EQ(preview(), unset);
  EXPECT_NE(unset, d.originalScreenSizeBmd.getVector());
}

TEST_F(DizorRender, ALayerThatCannotBeDrawnIsReportedOverItsBackgroundAndDots) {
  place(SPREAD);
  d.renderOriginal = Dizor::RENDER_ORIGINAL_NORMAL;
  d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  d.renderShowDots = 1;
  // A NaN opacity makes the layer fail while the background and the dots are still drawn, so
  // render reports an error and yet leaves a usable preview.
  d.renderGraphicsOpacity = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(d.render(d.bitmapData, d.originalScreenSizeBmd, RenderQuality::High, 1).ok());
  std::set<std::pair<int, int>> dots(SPREAD.begin(), SPREAD.end());
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      ASSERT_EQ(d.bitmapData.getPixel32(x, y), dots.count({x, y}) ? 0xFFFFFFFFU : photoColor(x, y))
          << x << "," << y;
    }
  }
  // The saved picture must not quietly lose its triangles.
  EXPECT_FALSE(finalRender(d, photo(2 * W, 2 * H), 2).ok());
  BitmapData kept;
  EXPECT_FALSE(finalRenderInto(d, photo(2 * W, 2 * H), 2, kept).ok());

  // Nothing of the failed layer is left over for the next render.
  d.renderGraphicsOpacity = 1;
  const std::vector<uint32_t> again = preview();
  // A second engine with the same sites and settings, but no failed render behind it, supplies the
  // reference. The first engine's pixels are already copied into again, so triangulating here
  // cannot affect them.
  Dizor fresh;
  eatAtScaleOne(fresh, photo(W, H));
  for (const auto& [x, y] : SPREAD) fresh.addSite(x, y);
  fresh.triangulize();
  fresh.renderOriginal = Dizor::RENDER_ORIGINAL_NORMAL;
  fresh.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  fresh.renderShowDots = 1;
  ASSERT_TRUE(fresh.render(fresh.bitmapData, fresh.originalScreenSizeBmd, RenderQuality::High, 1));
  EXPECT_EQ(again, fresh.bitmapData.getVector());
}

// The fill and line codes are plain integers, so a case can be written as one row of five numbers
// in this order.
struct LayerState {
  int fill, line, rounded, flint, incircles;
};

// Sets every field that LayerState covers, plus the background and an opaque white line, so
// applying a state again fully replaces another one. Dots, opacity and blend mode are left as the
// test has them.
void apply(Dizor& d, const LayerState& s) {
  d.renderOriginal = Dizor::RENDER_ORIGINAL_NORMAL;
  d.renderFillType = Fill{s.fill};
  d.renderLineStyle = Outline{s.line};
  d.renderStyleRounded = s.rounded;
  d.renderStyleFlintStone = s.flint;
  d.renderIncircles = s.incircles;
  d.renderLineAlpha = 1;
  d.renderLineColor = 0xFFFFFF;
}

// Draws each state, then a different one, then the first again. Fills 5, 6 and 8 are not among the
// cases; they are compared under a fixed seed in the next test.
TEST_F(DizorRender, TheSameStateGivesTheSamePictureWhateverWasRenderedBefore) {
  place(SPREAD);
  const LayerState cases[] = {
      {1, 0, 0, 0, 0}, {1, 1, 1, 0, 0}, {2, 0, 0, 0, 0}, {4, 4, 0, 0, 0}, {7, 7, 0, 0, 1},
      {0, 5, 0, 0, 1}, {1, 4, 0, 1, 0}, {0, 3, 0, 0, 0}, {0, 1, 0, 1, 0}, {0, 2, 0, 0, 0},
  };
  // In between, a picture that strokes everything with the monochrome line: its stroke must
  // not outlive its render.
  const LayerState other{8, 1, 0, 0, 1};
  for (const LayerState& s : cases) {
    SCOPED_TRACE(::testing::Message() << "fill " << s.fill << " line " << s.line);
    apply(d, s);
    const std::vector<uint32_t> first = preview();
    // Rules out a state that draws nothing, which would trivially look the same twice.
    EXPECT_NE(first, d.originalScreenSizeBmd.getVector());
    apply(d, other);
    EXPECT_NE(preview(), first);
    apply(d, s);
    EXPECT_EQ(preview(), first);
  }
}

TEST_F(DizorRender, SeededRandomFillsAreReproducible) {
  place(SPREAD);
  for (const int fill : {5, 6, 8}) {
    SCOPED_TRACE(::testing::Message() << "fill " << fill);
    apply(d, {fill, 0, 0, 0, 0});
    // The seed is set again right before each render, because a render may use up random numbers
    // and the next would otherwise start further along the sequence.
    Random::seed(7);
    const std::vector<uint32_t> first = preview();
    Random::seed(7);
    EXPECT_EQ(preview(), first);
    if (fill == 8) {
      // A different seed must change fill 8, which shows that its picture really depends on the
      // generator.
      Random::seed(8);
      EXPECT_NE(preview(), first);
    }
  }
}

TEST_F(DizorRender, EveryRenderResetsThePerTriangleEffects) {
  place(SPREAD);
  // Rendering writes its effects onto the Triangle objects themselves. There is no new
  // triangulation between the two previews, so the same triangles are read after each.
  const auto& tris = Dizor::getTriangles();
  apply(d, {7, 5, 0, 0, 1});
  preview();
  EXPECT_TRUE(std::any_of(tris.begin(), tris.end(),
                          [](const Triangle* t) { return t->renderOutlineThicknessAB > 0; }));
  EXPECT_TRUE(
      std::all_of(tris.begin(), tris.end(), [](const Triangle* t) { return t->colorMidFX >= 0; }));
  EXPECT_TRUE(std::any_of(tris.begin(), tris.end(),
                          [](const Triangle* t) { return t->renderCircleRadius > 0; }));
  // Plain fill 1 uses none of these effects, so the values left by the first render must be gone:
  // colorMidFX is back at -1, and thicknesses and radius are back at 0.
  apply(d, {1, 0, 0, 0, 0});
  preview();
  for (const Triangle* t : tris) {
    EXPECT_EQ(t->colorMidFX, -1);
    EXPECT_EQ(t->renderOutlineThicknessAB + t->renderOutlineThicknessBC +
                  t->renderOutlineThicknessCA + t->renderCircleRadius,
              0);
  }
}

TEST_F(DizorRender, FinalRenderIsPhotoSizedAndRefusesBadArguments) {
  place(SPREAD);
  apply(d, {1, 1, 0, 0, 0});
  const BitmapData big = photo(3 * W, 3 * H);
  auto out = finalRender(d, big, 3);
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_EQ(out->width(), 3 * W);
  EXPECT_EQ(out->height(), 3 * H);
  EXPECT_FALSE(out->transparent());
  // The triangles reach the far corner of the enlarged picture.
  EXPECT_NE(out->getPixel32(3 * W - 4, 3 * H - 4), big.getPixel32(3 * W - 4, 3 * H - 4));

  // A small picture in a colour of its own: refused calls must leave its size and content alone,
  // and the successful call at the end must replace both.
  BitmapData kept = makePicture(5, 5, false, 0xFF010203);
  for (const double scale : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(finalRender(d, big, scale).ok()) << scale;
    EXPECT_FALSE(finalRenderInto(d, big, scale, kept).ok());
  }
  EXPECT_FALSE(finalRender(d, BitmapData{}, 3).ok());
  EXPECT_EQ(kept.width(), 5);
  EXPECT_EQ(kept.getPixel32(0, 0), 0xFF010203U);
  ASSERT_TRUE(finalRenderInto(d, big, 3, kept).ok());
  EXPECT_EQ(kept.getVector(), out->getVector());
}

}  // namespace
}  // namespace vexelon
