/*
 * Checks that choosing a render style, an outline modifier or a mix modifier puts the right
 * settings into the engine and reports the right label, banner frame and icon frames. Small
 * helpers build a state for one press, Catalogue::apply turns it into engine settings and an
 * outcome, and the tests compare these with a table kept here. The later tests go on to render a
 * fixed picture with fixed sites and compare the pixels with an earlier render, with a stored PNG
 * or with a cairo drawing of the same triangle layer. Those comparisons need the random generator
 * seeded just before each render, and the sites triangulated before the first one.
 */
#include "renderers/RenderStyleCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/File.h"
#include "platform/base/Random.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/raster/ImageEncoder.h"
#include "support/Agreement.h"
#include "support/CairoScenePainter.h"
#include "support/EngineFixture.h"
#include "support/Pictures.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

using Catalogue = RenderStyleCatalogue;

// Bundles the outcome with the dirty flag, which starts at 0 so that a 1 afterwards can only have
// come from apply.
struct Applied {
  RenderStyleOutcome out;
  int dirty = 0;
};

// The state is taken by reference because apply writes to it: it stores the wrapped index and
// clears the style's pressed flag, and tests read both back.
Applied applyState(RenderStyleState& state, Dizor& d) {
  Applied a;
  a.out = Catalogue::apply(state, d, a.dirty);
  return a;
}

// The index is passed on unchecked, so that tests can hand in -1 or 27 and watch apply wrap it.
RenderStyleState styleChange(int index) {
  RenderStyleState s;
  s.renderStyle = index;
  s.renderStylePressed = true;
  return s;
}

// Only the outline flag is raised here. A mod of 0 with the flag up stands for a counter that has
// just wrapped round to no modifier.
RenderStyleState outlinePress(int index, int mod) {
  RenderStyleState s;
  s.renderStyle = index;
  s.renderOutlineMod = mod;
  s.renderOutlineModPressed = true;
  return s;
}

// The mix counterpart of outlinePress: the same style index, but the mix counter and its flag, so
// that the outline counter stays at its default.
RenderStyleState mixPress(int index, int mod) {
  RenderStyleState s;
  s.renderStyle = index;
  s.renderMixMod = mod;
  s.renderMixModPressed = true;
  return s;
}

// --- the base table, written out a second time so that a slip in either copy shows ---

constexpr double KEEP = -1;
// One expected base style. Columns without a KEEP or -1 value are settings that each style has to
// write, so scrambled leftovers in them count as failures.
struct Row {
  const char* name;
  int background;
  double darkening, lightOffset;  // KEEP: left as it was
  int fill, lines;
  // Signed and 64 bits wide so that -1 lies outside the 32-bit colours; 0 has to stay usable,
  // since it is black, the line colour of several rows.
  int64_t lineColor;  // -1: left as it was
  double lineAlpha;   // KEEP: left as it was
  double opacity;
  const char* blend;
  int dots, incircles;
  char shape;  // '-', 'R'ounded, 'F'lint stone
  RenderQuality preview;
  int frame;
};

// The table above holds the codes and names, so that it also checks the types keep them.
template <typename Code>
int code(Code c) {
  return static_cast<int>(c);
}

// Returns text so that a failed comparison prints a readable mode. The fallback "?" equals no
// blend entry in the table, so a value outside the three modes fails the test.
const char* blendName(BlendMode m) {
  switch (m) {
    case BlendMode::Normal:
      return "normal";
    case BlendMode::Add:
      return "add";
    case BlendMode::Multiply:
      return "multiply";
  }
  return "?";
}

constexpr RenderQuality HI = RenderQuality::High;
// The position in this array is the zero-based style index, so the order matters as much as the
// values: row 3 is STAINED GLASS WHITE, which users ask for as number 4.
const Row ROWS[] = {
    {"ZOZAZOVOVAD", 3, KEEP, KEEP, 1, 0, -1, KEEP, 1, "normal", 0, 0, '-', HI, 1},
    {"SCHEMATIC", 4, KEEP, 200, 0, 4, -1, 1, 1, "normal", 0, 0, '-', HI, 1},
    {"MILKY WAY", 3, KEEP, KEEP, 1, 1, 0xFFFFFF, 0.25, 0.75, "normal", 1, 0, '-', HI, 1},
    {"STAINED GLASS\nWHITE", 3, KEEP, KEEP, 1, 1, 0xFFFFFF, 0.5, 1, "normal", 0, 0, '-', HI, 2},
    {"STAINED GLASS\nBLACK", 3, KEEP, KEEP, 1, 1, 0, 0.25, 1, "normal", 0, 0, '-', HI, 2},
    {"ARCHITECT", 4, KEEP, 128, 0, 4, -1, 1, 1, "normal", 0, 0, '-', HI, 1},
    {"BLUSH", 3, KEEP, KEEP, 4, 4, -1, 1, 1, "normal", 0, 0, '-', HI, 1},
    {"POP", 3, KEEP, KEEP, 8, 0, -1, KEEP, 1, "normal", 0, 1, '-', HI, 1},
    {"SINCITY", 3, KEEP, KEEP, 7, 0, -1, KEEP, 1, "normal", 0, 0, '-', HI, 1},
    {"TOONTOWN", 3, KEEP, KEEP, 7, 4, -1, 1, 1, "normal", 0, 0, '-', HI, 1},
    {"CIRCULAR DISOLVE", 3, KEEP, KEEP, 5, 1, 0, 1, 1, "normal", 0, 0, '-', HI, 1},
    {"LINEAR DISOLVE", 3, KEEP, KEEP, 6, 1, 0, 1, 1, "normal", 0, 0, '-', HI, 1},
    {"ROUNDED BLACK", 0, KEEP, KEEP, 1, 0, -1, KEEP, 1, "normal", 0, 0, 'R', RenderQuality::Medium,
     1},
    {"FLOWER POWER", 4, KEEP, 128, 0, 4, -1, 1, 1, "normal", 0, 0, 'R', RenderQuality::Medium, 1},
    {"CRAQUELURE", 2, 0.9, KEEP, 1, 1, 0, 0.5, 1, "normal", 0, 0, 'F', HI, 1},
    {"MIRO", 2, 0.55, KEEP, 0, 4, -1, 1, 1, "normal", 0, 1, '-', HI, 1},
    {"SODA", 2, 0.75, KEEP, 0, 0, -1, KEEP, 1, "normal", 0, 1, '-', HI, 1},
    {"SODA ZERO", 0, KEEP, KEEP, 0, 0, -1, KEEP, 1, "normal", 0, 1, '-', HI, 1},
    {"SODA LIGHT", 5, KEEP, KEEP, 0, 0, -1, KEEP, 1, "normal", 0, 1, '-', HI, 1},
    {"LUX", 2, 0.75, KEEP, 1, 1, 0xFFFFFF, 1, 0.25, "add", 0, 0, '-', HI, 1},
    {"SUN", 2, 0.55, KEEP, 1, 4, -1, 1, 0.75, "add", 0, 0, '-', HI, 1},
    {"DARK SECRET", 3, KEEP, KEEP, 1, 5, -1, 1, 1, "multiply", 0, 0, '-', HI, 1},
    {"FROZEN", 0, KEEP, KEEP, 2, 0, -1, KEEP, 1, "normal", 0, 0, '-', RenderQuality::Low, 1},
    {"SCAFFOLDER", 5, KEEP, KEEP, 0, 6, -1, 1, 1, "normal", 0, 0, '-', HI, 1},
    {"CHARCOAL", 0, KEEP, KEEP, 0, 5, -1, 1, 1, "normal", 0, 0, '-', HI, 1},
    {"SKELETON", 5, KEEP, KEEP, 0, 3, 0, 1, 1, "normal", 0, 0, '-', HI, 1},
    {"CONNECT THE DOTS", 0, KEEP, KEEP, 0, 0, -1, KEEP, 1, "normal", 1, 0, '-', RenderQuality::Low,
     1},
};

// None of these four values occurs in its column of the table, so finding one after apply proves
// that the setting was left alone. They are assigned and read back without arithmetic, which is
// why exact comparison of the doubles works.
constexpr double SENTINEL_DARKENING = 0.123;
constexpr double SENTINEL_LIGHT_OFFSET = 77;
constexpr uint32_t SENTINEL_LINE_COLOR = 0x00AB00;
constexpr double SENTINEL_LINE_ALPHA = 0.777;

// Every setting away from its default, so that a style that forgets one shows it.
void scramble(Dizor& d) {
  // Covers the same settings as copyRenderSettings. A setting a style may write belongs in both,
  // or leftovers from an earlier style could go unnoticed.
  d.renderFillType = Fill::Gradient;
  d.renderIncircles = 1;
  d.renderStyleRounded = 1;
  d.renderStyleFlintStone = 1;
  d.renderGraphicsOpacity = 0.4;
  d.renderShowDots = 1;
  d.renderLineStyle = Outline::MulticolorGradient;
  d.renderLineColor = SENTINEL_LINE_COLOR;
  d.renderLineAlpha = SENTINEL_LINE_ALPHA;
  d.renderOriginal = Background::Keep;
  d.renderOriginalDarkening = SENTINEL_DARKENING;
  d.renderOriginalLightOffset = SENTINEL_LIGHT_OFFSET;
  d.renderGraphicsBlendMode = BlendMode::Multiply;
}

TEST(RenderStyleCatalogue, EveryBaseStyleWritesEverySettingItNamesAndKeepsTheRest) {
  // Both sizes are asserted before the loop, because it indexes ROWS up to NUM_STYLES and a
  // shorter table would be read past its end.
  ASSERT_EQ(std::size(ROWS), static_cast<size_t>(Catalogue::NUM_STYLES));
  ASSERT_EQ(Catalogue::baseStyles().size(), static_cast<size_t>(Catalogue::NUM_STYLES));
  for (int i = 0; i < Catalogue::NUM_STYLES; ++i) {
    const Row& r = ROWS[i];
    SCOPED_TRACE(::testing::Message() << "#" << i << " " << r.name);
    // A new engine for each row, so that what the previous style wrote cannot satisfy this one's
    // checks.
    Dizor d;
    scramble(d);
    RenderStyleState state = styleChange(i);
    const Applied a = applyState(state, d);
    EXPECT_EQ(a.out.renderStyleName, r.name);
    EXPECT_EQ(a.out.label, r.name);
    EXPECT_EQ(a.out.bannerFrame, r.frame);
    EXPECT_EQ(a.out.previewQuality, r.preview);
    EXPECT_EQ(code(d.renderOriginal), r.background);
    // For SCHEMATIC the table has KEEP for the darkening and 200 for the light offset, so this
    // expects the sentinel 0.123 and the next check expects 200.
    EXPECT_EQ(d.renderOriginalDarkening, r.darkening == KEEP ? SENTINEL_DARKENING : r.darkening);
    EXPECT_EQ(d.renderOriginalLightOffset,
              r.lightOffset == KEEP ? SENTINEL_LIGHT_OFFSET : r.lightOffset);
    EXPECT_EQ(code(d.renderFillType), r.fill);
    EXPECT_EQ(code(d.renderLineStyle), r.lines);
    // The test is for below zero, not for zero: STAINED GLASS BLACK has 0 and must really write
    // black, while POP has -1 and must leave 0x00AB00 in place.
    EXPECT_EQ(d.renderLineColor,
              r.lineColor < 0 ? SENTINEL_LINE_COLOR : static_cast<uint32_t>(r.lineColor));
    EXPECT_EQ(d.renderLineAlpha, r.lineAlpha == KEEP ? SENTINEL_LINE_ALPHA : r.lineAlpha);
    EXPECT_EQ(d.renderGraphicsOpacity, r.opacity);
    EXPECT_STREQ(blendName(d.renderGraphicsBlendMode), r.blend);
    EXPECT_EQ(d.renderShowDots, r.dots);
    EXPECT_EQ(d.renderIncircles, r.incircles);
    EXPECT_EQ(d.renderStyleRounded, r.shape == 'R' ? 1 : 0);
    EXPECT_EQ(d.renderStyleFlintStone, r.shape == 'F' ? 1 : 0);
    // Icon frames count from 1 while the codes count from 0: no lines (0) gives frame 1, and
    // TOONTOWN's line code 4 gives frame 5.
    EXPECT_EQ(a.out.outlineIconFrame, r.lines + 1);
    EXPECT_EQ(a.out.dotIconFrame, r.dots + 1);
    // A two-line banner exactly for the names with a line break.
    EXPECT_EQ(r.frame == 2, std::string(r.name).find('\n') != std::string::npos);
  }
}

TEST(RenderStyleCatalogue, TheIndexWrapsAtBothEnds) {
  struct Case {
    int index, wrapped;
    const char* name;
  };
  // With 27 styles the valid indices are 0 to 26, so 27 wraps to 0 and -1 to 26. The last two
  // cases make sure that the end values themselves are not moved.
  const Case cases[] = {{27, 0, "ZOZAZOVOVAD"},
                        {-1, 26, "CONNECT THE DOTS"},
                        {26, 26, "CONNECT THE DOTS"},
                        {0, 0, "ZOZAZOVOVAD"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Dizor d;
    RenderStyleState state = styleChange(c.index);
    const Applied a = applyState(state, d);
    // The wrapped index has to be stored back into the state, or the next step would start from a
    // number outside the range.
    EXPECT_EQ(state.renderStyle, c.wrapped);
    EXPECT_EQ(a.out.label, c.name);
    EXPECT_FALSE(state.renderStylePressed);
    EXPECT_EQ(a.dirty, 1);
  }
}

TEST(RenderStyleCatalogue, OnlyTheLastPressIsAnnounced) {
  struct Case {
    RenderStyleState state;
    const char* label;
    int frame;
  };
  // The cases share style 3, so the style name must stay the same whatever label is announced. The
  // last one has non-zero modifier counters but no flag raised, and must neither announce nor
  // apply them.
  const Case cases[] = {
      {styleChange(3), "STAINED GLASS\nWHITE", 2},
      {outlinePress(3, 4), "BLACK LINES\nTHICKNESS 2", 2},
      {outlinePress(3, 5), "WHITE LINES", 1},
      {outlinePress(3, 11), "MULTICOLOR\nGRADIENT LINES", 2},
      {mixPress(3, 6), "SHADOW MIX", 1},
      {mixPress(3, 8), "WHITE BACKGROUND", 1},
      {outlinePress(3, 0), "", 0},  // wrapped back: nothing to announce
      {mixPress(3, 0), "", 0},
      {RenderStyleState{3, 2, 5, false, false, false}, "", 0},  // a new photo
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Dizor d;
    // Apply changes the state it is given, and the cases are const, so each works on its own copy.
    RenderStyleState state = c.state;
    const Applied a = applyState(state, d);
    EXPECT_EQ(a.out.label, c.label);
    // A frame of 0 in the cases means that there is no banner to check, not that frame 0 is
    // expected.
    if (c.frame != 0) {
      EXPECT_EQ(a.out.bannerFrame, c.frame);
    }
    EXPECT_EQ(a.out.renderStyleName, "STAINED GLASS\nWHITE");
    // An empty label must also mean that no modifier reached the engine: the values below are
    // those of row 3, white single-colour lines at alpha 0.5 and full opacity.
    if (a.out.label.empty()) {
      // The base style as it is.
      EXPECT_EQ(d.renderLineStyle, Dizor::RENDER_LINE_STYLE_MONOCHROME);
      EXPECT_EQ(d.renderLineColor, 0xFFFFFFU);
      EXPECT_EQ(d.renderLineAlpha, 0.5);
      EXPECT_EQ(d.renderGraphicsOpacity, 1);
    }
  }
}

// Each apply starts from the base style and adds only the modifier just pressed. Outline 2 turns
// TOONTOWN's lines black; the mix press then brings back line code 4, hence icon frame 5, although
// the outline counter still says 2.
TEST(RenderStyleCatalogue, AMixPressBringsTheBaseLinesBackAndKeepsTheOutlineCounter) {
  Dizor d;
  RenderStyleState state = outlinePress(9, 2);  // TOONTOWN, multicolour lines
  (void)applyState(state, d);
  EXPECT_EQ(d.renderLineStyle, Dizor::RENDER_LINE_STYLE_MONOCHROME);
  EXPECT_EQ(d.renderLineColor, 0x000000U);

  state.renderMixMod = 1;
  state.renderMixModPressed = true;
  // Lowered by hand so that the mix press is the only one pending in the second call, whatever the
  // first call left in the flag.
  state.renderOutlineModPressed = false;
  const Applied a = applyState(state, d);
  EXPECT_EQ(a.out.label, "25% OPACITY");
  EXPECT_EQ(d.renderLineStyle, Dizor::RENDER_LINE_STYLE_MULTICOLOR);
  EXPECT_EQ(a.out.outlineIconFrame, 5);
  EXPECT_EQ(d.renderGraphicsOpacity, 0.25);
  EXPECT_EQ(state.renderOutlineMod, 2);
}

TEST(RenderStyleCatalogue, MixModifiersSetTheBackgroundOnlyWhereTheyNameIt) {
  // Black, white, dark and light base styles.
  for (const int style : {12, 18, 15, 13}) {
    // Mixes 5 and 6 must leave the background as the style set it, so the expected value comes
    // from the table. The four styles have backgrounds 0, 5, 2 and 4, none of them the 3 that
    // mixes 1 to 4 write.
    const int own = ROWS[style].background;
    SCOPED_TRACE(ROWS[style].name);
    struct Case {
      int mod, background;
      double opacity;
      const char* blend;
      int icon;
    };
    // The icon depends on the blend mode as well as the opacity: 0.5 gives frame 3 when blended
    // normally but frame 6 when multiplied, and the added mix gives frame 5.
    const Case cases[] = {
        {1, 3, 0.25, "normal", 4}, {2, 3, 0.5, "normal", 3}, {3, 3, 0.75, "normal", 2},
        {4, 3, 1, "normal", 1},    {5, own, 0.33, "add", 5}, {6, own, 0.5, "multiply", 6},
        {7, 0, 1, "normal", 1},    {8, 5, 1, "normal", 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.mod);
      Dizor d;
      RenderStyleState state = mixPress(style, c.mod);
      const Applied a = applyState(state, d);
      EXPECT_EQ(code(d.renderOriginal), c.background);
      EXPECT_EQ(d.renderGraphicsOpacity, c.opacity);
      EXPECT_STREQ(blendName(d.renderGraphicsBlendMode), c.blend);
      EXPECT_EQ(a.out.mixIconFrame, c.icon);
    }
  }
}

TEST(RenderStyleCatalogue, IconsFollowTheSettingsInEffect) {
  struct Case {
    RenderStyleState state;
    int outlineIcon, dotIcon, mixIcon;
  };
  // The expected frames follow the engine's settings, not the button pressed: LUX shows the "add"
  // icon 5 and DARK SECRET the "multiply" icon 6 with no mix pressed at all.
  const Case cases[] = {
      {outlinePress(1, 12), 5, 2, 1},  // SHOW DOTS keeps SCHEMATIC's multicolour lines
      {outlinePress(1, 11), 8, 1, 1}, {outlinePress(1, 1), 1, 1, 1},
      {styleChange(2), 2, 2, 2},   // MILKY WAY: opacity 0.75
      {styleChange(19), 2, 1, 5},  // LUX: 0.25 added
      {styleChange(21), 6, 1, 6},  // DARK SECRET: multiply
      {mixPress(26, 2), 1, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << c.state.renderStyle);
    Dizor d;
    RenderStyleState state = c.state;
    const Applied a = applyState(state, d);
    EXPECT_EQ(a.out.outlineIconFrame, c.outlineIcon);
    EXPECT_EQ(a.out.dotIconFrame, c.dotIcon);
    EXPECT_EQ(a.out.mixIconFrame, c.mixIcon);
  }
  Dizor d;
  // No icon stands for an opacity of 1.5, so the result must be empty rather than the nearest
  // frame.
  d.renderGraphicsOpacity = 1.5;
  EXPECT_FALSE(Catalogue::mixIconFrame(d).has_value());
  d.renderGraphicsOpacity = 0.5;
  EXPECT_EQ(Catalogue::mixIconFrame(d), 3);
}

TEST(RenderStyleCatalogue, ANewPhotoStartsAgainAtTheFirstStyle) {
  Dizor d;
  RenderStyleState state = styleChange(14);
  EXPECT_EQ(applyState(state, d).out.renderStyleName, "CRAQUELURE");
  state.renderMixMod = 3;
  state.renderMixModPressed = true;
  // The index is moved without raising the style flag again, so the name and settings have to
  // follow the index alone. The flint stone shape left by CRAQUELURE must be gone afterwards.
  state.renderStyle = 0;
  const Applied a = applyState(state, d);
  EXPECT_EQ(state.renderStyle, 0);
  EXPECT_EQ(a.out.renderStyleName, "ZOZAZOVOVAD");
  EXPECT_EQ(d.renderStyleFlintStone, 0);
  EXPECT_EQ(d.renderOriginal, Dizor::RENDER_ORIGINAL_NORMAL);
  EXPECT_EQ(a.dirty, 1);
}

TEST(RenderStyleCatalogue, FindsStylesByNumberOrName) {
  struct Case {
    const char* text;
    int index;  // -1: refused
  };
  // Numbers count from 1, so "27" is index 26. Letter case and outer spaces do not matter, and a
  // space, hyphen or underscore matches the space or line break in a name. A separator cannot be
  // dropped, though, and the stored spelling "DISOLVE" must be matched as it stands. "99999999999"
  // does not fit in a 32-bit int and must be refused, not cut down to some valid number.
  const Case cases[] = {
      {"1", 0},
      {"27", 26},
      {" 12 ", 11},
      {"soda zero", 17},
      {"Stained Glass White", 3},
      {"stained-glass_black", 4},
      {"CIRCULAR DISOLVE", 10},
      {"0", -1},
      {"28", -1},
      {"-1", -1},
      {"1.5", -1},
      {"99999999999", -1},
      {"", -1},
      {"   ", -1},
      {"sodazero", -1},
      {"circular dissolve", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<int> r = Catalogue::find(c.text);
    // A refusal must also tell the user the accepted range, so adding a style changes this text as
    // well.
    if (c.index < 0) {
      ASSERT_FALSE(r.ok());
      EXPECT_NE(r.error().message.find("1 to 27"), std::string::npos) << r.error().message;
    } else {
      ASSERT_TRUE(r.ok()) << r.error().message;
      EXPECT_EQ(r.value(), c.index);
    }
  }
}

// --- pictures ---

constexpr int GW = 160;
// The stored pictures have this size, and the site positions are taken modulo both numbers, so
// changing either one means making the goldens again.
constexpr int GH = 120;

// A gradient with a few hard-edged shapes of different lightness, so that every fill and line
// family has light, dark, saturated and grey triangles to work on.
BitmapData goldenPhoto() {
  BitmapData b = testing::makePicture(GW, GH, false);
  for (int y = 0; y < GH; ++y) {
    for (int x = 0; x < GW; ++x) {
      // Dividing by the size minus one lets the last column and row reach the full 255. Red at x =
      // 80 is 80 * 255 / 159 = 128, and at x = 159 it is 255.
      uint32_t c = 0xFF000000U | static_cast<uint32_t>(x * 255 / (GW - 1)) << 16 |
                   static_cast<uint32_t>(y * 255 / (GH - 1)) << 8 | 0x60U;
      const int dx = x - 50, dy = y - 62;
      // A disc of radius 28 around (50, 62). The strict comparison keeps it to rows 35 to 89, just
      // above the light bar that starts at row 90.
      if (dx * dx + dy * dy < 28 * 28) c = 0xFFE08020;
      if (x >= 100 && x < 145 && y >= 15 && y < 60) c = 0xFF203060;
      if (y >= 90 && y < 100 && x >= 70) c = 0xFFF0F0E8;
      if (x >= 20 && x < 30 && y < 40) c = 0xFF101010;
      b.setPixel32(x, y, c);
    }
  }
  return b;
}

// The four corners and a fixed scatter from a small congruential sequence.
void placeGoldenSites(Dizor& d) {
  // Unsigned arithmetic wraps at 32 bits by definition, so the sites are the same on every
  // platform. The shift drops the low bits, which repeat after short periods in such a sequence.
  // The first step gives v = 3554416254; shifted by 8 that is 13884438, and modulo 160 the first x
  // is 118.
  d.addBounds();
  uint32_t v = 12345;
  for (int i = 0; i < 160; ++i) {
    v = v * 1103515245U + 12345U;
    const int x = static_cast<int>((v >> 8) % GW);
    v = v * 1103515245U + 12345U;
    const int y = static_cast<int>((v >> 8) % GH);
    (void)d.drawSite(x, y);
  }
  // Comes after the last site, so that the triangles rendered later take in the whole scatter.
  d.triangulize();
}

// Applies the style, then renders at the quality that the style asks for, so low and medium
// quality styles are tested at their own setting.
std::vector<uint32_t> renderStyle(Dizor& d, int index, uint64_t seed) {
  RenderStyleState state = styleChange(index);
  int dirty = 0;
  const RenderStyleOutcome out = Catalogue::apply(state, d, dirty);
  // Seeded after apply and right before the render, so that equal index, seed and sites give equal
  // random choices, whatever was drawn from the generator before.
  Random::seed(seed);
  // A non-fatal check, because the fatal ASSERT macros return without a value and cannot be used
  // in a function that returns one.
  EXPECT_TRUE(d.render(d.bitmapData, d.originalScreenSizeBmd, out.previewQuality, 1));
  return d.bitmapData.getVector();
}

// Copies the settings only. The target keeps its picture, sites and triangles, so one prepared
// engine can be put back to defaults for each style.
void copyRenderSettings(const Dizor& from, Dizor& to) {
  to.renderFillType = from.renderFillType;
  to.renderIncircles = from.renderIncircles;
  to.renderStyleRounded = from.renderStyleRounded;
  to.renderStyleFlintStone = from.renderStyleFlintStone;
  to.renderGraphicsOpacity = from.renderGraphicsOpacity;
  to.renderShowDots = from.renderShowDots;
  to.renderLineStyle = from.renderLineStyle;
  to.renderLineColor = from.renderLineColor;
  to.renderLineAlpha = from.renderLineAlpha;
  to.renderOriginal = from.renderOriginal;
  to.renderOriginalDarkening = from.renderOriginalDarkening;
  to.renderOriginalLightOffset = from.renderOriginalLightOffset;
  to.renderGraphicsBlendMode = from.renderGraphicsBlendMode;
}

TEST(RenderStyleCatalogue, AStylesPictureDoesNotDependOnTheStyleBefore) {
  // Made first and never triangulated, so that it outlives the engine's shared triangle list.
  const Dizor defaults;
  Dizor d;
  testing::eatAtScaleOne(d, goldenPhoto());
  placeGoldenSites(d);
  for (int i = 0; i < Catalogue::NUM_STYLES; ++i) {
    SCOPED_TRACE(ROWS[i].name);
    // The engine still holds the settings of the style before, so they are reset first. The second
    // render starts from scrambled settings with the same seed, and the pixels must then be
    // exactly equal, with no tolerance.
    copyRenderSettings(defaults, d);
    const std::vector<uint32_t> fromDefaults = renderStyle(d, i, 99);
    scramble(d);
    d.bitmapData.fill(0xFF00FF00);  // background code 1 would show this
    EXPECT_EQ(renderStyle(d, i, 99), fromDefaults);
  }
}

// Two levels up from the source file's folder entry is the tests folder. The path is fixed at
// compile time, so the source tree has to be found there when the test runs.
std::filesystem::path goldenDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "golden" / "render_styles";
}

std::string goldenName(int index) {
  std::string slug;
  // Each character that is not a letter or digit, the line break included, becomes an underscore:
  // index 3 gives "04_stained_glass_white.png". Renaming or reordering styles therefore changes
  // which file is looked up.
  for (const char ch : Catalogue::baseStyles()[static_cast<size_t>(index)].name) {
    // std::isalnum and std::tolower are undefined for negative values, which a plain char may
    // hold, hence the unsigned type.
    const auto c = static_cast<unsigned char>(ch);
    slug.push_back(std::isalnum(c) != 0 ? static_cast<char>(std::tolower(c)) : '_');
  }
  std::string number = std::to_string(index + 1);
  if (number.size() < 2) number.insert(number.begin(), '0');
  return number + "_" + slug + ".png";
}

// Anti-aliasing may differ a little between cairo versions: a pixel counts as different when
// one of its channels is off by more than 2, and at most 0.5 % of the pixels may be.
constexpr int CHANNEL_TOLERANCE = 2;
constexpr double DIFFERING_FRACTION = 0.005;

// The parameter is the zero-based style index, supplied by the instantiation at the end.
class RenderStyleGolden : public ::testing::TestWithParam<int> {};

// Writing and comparing share the same photo, sites and seed of 1000 plus the index. Changing any
// of these alters the render and calls for new goldens.
TEST_P(RenderStyleGolden, MatchesTheStoredPicture) {
  const int index = GetParam();
  Dizor d;
  testing::eatAtScaleOne(d, goldenPhoto());
  placeGoldenSites(d);
  // With few or no triangles the render would be little more than its background, and a comparison
  // would say nothing about the style.
  ASSERT_GT(Dizor::getTriangles().size(), 100U);
  (void)renderStyle(d, index, 1000 + static_cast<uint64_t>(index));
  const std::filesystem::path path = goldenDir() / goldenName(index);

  const char* update = std::getenv("VEXELON_UPDATE_GOLDENS");
  // The pointer is checked before a string is made from it, as getenv gives null for an unset
  // variable. Values other than "1" compare as usual.
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    auto png = encodePng(d.bitmapData);
    ASSERT_TRUE(png.ok()) << png.error().message;
    const Status written = writeFileAtomically(path.string(), *png);
    ASSERT_TRUE(written.ok()) << written.error().message;
    // Leaves the test here and reports it as skipped, so a run that only wrote pictures is not
    // mistaken for one that compared them.
    GTEST_SKIP() << "wrote " << path;
  }

  auto bytes = readFile(path.string());
  ASSERT_TRUE(bytes.ok()) << bytes.error().message
                          << " (make the goldens with VEXELON_UPDATE_GOLDENS=1, see "
                             "tests/golden/README.md)";
  auto golden = decodeImage(*bytes);
  ASSERT_TRUE(golden.ok()) << golden.error().message;
  // The loops below read both pictures at the same coordinates, so unequal sizes have to stop the
  // test first.
  ASSERT_EQ(golden->width(), d.bitmapData.width());
  ASSERT_EQ(golden->height(), d.bitmapData.height());
  int differing = 0;
  int worst = 0;
  for (int y = 0; y < GH; ++y) {
    for (int x = 0; x < GW; ++x) {
      const uint32_t a = golden->getPixel32(x, y), b = d.bitmapData.getPixel32(x, y);
      int diff = 0;
      // Red, green and blue only; alpha is not compared. A pixel is judged by its worst channel,
      // so differences of 1, 3 and 0 give 3 and count as different.
      for (const int shift : {16, 8, 0}) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        diff = std::max(diff, std::abs(ca - cb));
      }
      worst = std::max(worst, diff);
      if (diff > CHANNEL_TOLERANCE) ++differing;
    }
  }
  // 0.005 * 160 * 120 = 96, so 96 differing pixels still pass and 97 fail.
  const int allowed = static_cast<int>(DIFFERING_FRACTION * GW * GH);
  if (differing > allowed) {
    const std::string actual = ::testing::TempDir() + goldenName(index) + ".actual.png";
    // Kept for looking at next to the golden. A failed encode or write is ignored here, since the
    // test fails just below in either case.
    if (auto png = encodePng(d.bitmapData); png.ok()) (void)writeFileAtomically(actual, *png);
    ADD_FAILURE() << differing << " pixels differ by more than " << CHANNEL_TOLERANCE
                  << " (at most " << allowed << " may; the worst by " << worst
                  << "); this render is in " << actual;
  }
}

// --- the scan converter against cairo ---

using testing::Agreement;
using testing::agreement;

// The render as the product makes it, and the same layer rasterised by cairo over the same
// background, with the same dots on top.
void expectLikeCairo(Dizor& d, RenderStyleState state, uint64_t seed) {
  // The state comes by value, so apply works on a copy. A failed ASSERT in here leaves only this
  // helper, and the caller goes on to its next style.
  const RenderStyleOutcome out = applyState(state, d).out;
  const RenderQuality q = out.previewQuality;
  Random::seed(seed);
  ASSERT_TRUE(d.render(d.bitmapData, d.originalScreenSizeBmd, q, 1));
  BitmapData reference = d.bitmapData.clone();
  ASSERT_TRUE(d.render(reference, d.originalScreenSizeBmd, q, 0));  // the background alone
  // The same seed again, so that recording the layer draws the same random numbers as the full
  // render did. The background render has to come before this line, or any numbers it used would
  // shift the sequence.
  Random::seed(seed);
  const RasterOptions options = d.recordTriangleLayer(q, 1);
  ASSERT_TRUE(testing::coverageReference(d.triangleLayer(), reference, options));
  // The dots come from the engine's own dot picture, so they are alike on both sides and the
  // comparison stays on fills and lines.
  if (d.renderShowDots != 0) {
    reference.copyPixels(d.renderWhiteDots(), d.renderWhiteDots().rect(), 0, 0, true);
  }
  // Without anti-aliasing a line thinner than a pixel lights whichever centres it covers, and
  // the two sampling rules pick different ones; only the fills are compared there. An edge
  // through pixel centres (integer sites at 45°) gives its pixels to either side by the rule.
  if (q == RenderQuality::Low && d.renderLineStyle != Outline::None) return;
  // Two limits work together: the mean catches a small shift over the whole picture, and the share
  // within tolerance catches local errors. Low quality is allowed 1 % outside instead of 0.5 %;
  // FROZEN, which has no lines, is a style that gets here that way.
  const Agreement a = agreement(d.bitmapData, reference);
  EXPECT_LE(a.mean, 0.5);
  EXPECT_GE(a.within, q == RenderQuality::Low ? 0.99 : 0.995);
}

void expectEveryStyleLikeCairo(Dizor& d, bool outlines) {
  for (int i = 0; i < Catalogue::NUM_STYLES; ++i) {
    SCOPED_TRACE(Catalogue::baseStyles()[static_cast<size_t>(i)].name);
    expectLikeCairo(d, styleChange(i), 7 + static_cast<uint64_t>(i));
    // Modifiers start at 1 because 0 means none, which the plain style change above already
    // covers, and the last number is included.
    for (int m = 1; m <= Catalogue::NUM_MIX_MODIFIERS; ++m) {
      SCOPED_TRACE("mix " + std::to_string(m));
      expectLikeCairo(d, mixPress(i, m), 7);
    }
    // The flag sits in the loop condition, so passing false skips the outline presses altogether.
    for (int m = 1; outlines && m <= Catalogue::NUM_OUTLINE_MODIFIERS; ++m) {
      SCOPED_TRACE("outline " + std::to_string(m));
      expectLikeCairo(d, outlinePress(i, m), 7);
    }
  }
}

TEST(RenderStyleCatalogue, EveryStyleMixAndOutlineLooksAsCairoDrawsIt) {
  Dizor d;
  testing::eatAtScaleOne(d, goldenPhoto());
  placeGoldenSites(d);
  expectEveryStyleLikeCairo(d, true);
}

TEST(RenderStyleCatalogue, EveryStyleAndMixOfARealPhotoLooksAsCairoDrawsIt) {
  auto bytes = readFile(testdata::WALLPAPERS + "/Dragonfly_by_Bolly.jpg");
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  auto photo = decodeImage(*bytes);
  ASSERT_TRUE(photo.ok()) << photo.error().message;
  constexpr int W = 240, H = 150;
  BitmapData small = testing::makePicture(W, H, false, 0xFF000000);
  Matrix m;
  // The cast keeps the division from being done in whole numbers, which would give 0 for a larger
  // photo. Width and height scale separately, so the photo fills the 240 by 150 picture whatever
  // its proportions.
  m.scale(static_cast<double>(W) / photo->width(), static_cast<double>(H) / photo->height());
  small.draw(*photo, m, nullptr, true);
  Dizor d;
  testing::eatAtScaleOne(d, small);
  d.addBounds();
  uint32_t v = 777;
  for (int i = 0; i < 400; ++i) {
    v = v * 1103515245U + 12345U;
    const int x = static_cast<int>((v >> 8) % W);
    v = v * 1103515245U + 12345U;
    (void)d.drawSite(x, static_cast<int>((v >> 8) % H));
  }
  d.triangulize();
  // The outline modifiers' strokes are checked on the fixture above (and the stroke coverage on
  // its own); here every style and its mixes.
  expectEveryStyleLikeCairo(d, false);
}

// Range leaves out its end, so the indices run from 0 to 26.
INSTANTIATE_TEST_SUITE_P(AllStyles, RenderStyleGolden,
                         ::testing::Range(0, RenderStyleCatalogue::NUM_STYLES),
                         [](const ::testing::TestParamInfo<int>& param) {
                           // Test names may hold only letters, digits and underscores, so the
                           // number is used instead of the style name. It counts from 1 like the
                           // golden files: Style4 compares with the file starting "04_".
                           return "Style" + std::to_string(param.param + 1);
                         });

}  // namespace
}  // namespace vexelon
