/*
 * Holds the render styles and their modifiers as constant tables and writes the chosen rows into
 * the engine's render settings. A change runs through apply: it wraps the style index, writes the
 * whole base row, lays a pressed modifier over it, and only then reads the outline, dot and mix
 * icon frames back from the settings, so the icons show the combined result. Nothing is remembered
 * here between calls; the choice lives in the caller's RenderStyleState and the result in Dizor
 * and the returned outcome. Separately, find turns a typed number or name into a style index and
 * changes no state.
 */
#include "renderers/RenderStyleCatalogue.h"

#include <array>
#include <cctype>
#include <charconv>

#include "engine/Dizor.h"

namespace vexelon {

namespace {

// Converts to an empty optional of whatever type the column has, so one word serves colours,
// numbers and enums alike.
constexpr std::nullopt_t KEEP = std::nullopt;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLACK = 0x000000;
constexpr RenderQuality HIGH = RenderQuality::High;
constexpr RenderQuality MEDIUM = RenderQuality::Medium;
constexpr RenderQuality LOW = RenderQuality::Low;
constexpr RenderShape PLAIN = RenderShape::Plain;

// Every style writes all it draws with, so that its picture never depends on the style shown
// before; KEEP marks settings that none of its passes reads. The expensive layers preview at a
// lower quality: the rounded shapes at medium, the four-fill gradient and the thousands of
// dots at low.
constexpr std::array<BaseRenderStyle, RenderStyleCatalogue::NUM_STYLES> BASE_STYLES{{
    // name, background, darkening, light offset, fill, lines, line colour, line opacity,
    // opacity, blend, dots, incircles, shape, preview, banner frame
    {"ZOZAZOVOVAD", Background::Normal, KEEP, KEEP, Fill::Normal, Outline::None, KEEP, KEEP, 1,
     BlendMode::Normal, 0, 0, PLAIN, HIGH, 1},
    {"SCHEMATIC", Background::Light, KEEP, 200, Fill::None, Outline::Multicolor, KEEP, 1, 1,
     BlendMode::Normal, 0, 0, PLAIN, HIGH, 1},
    {"MILKY WAY", Background::Normal, KEEP, KEEP, Fill::Normal, Outline::Monochrome, WHITE, 0.25,
     0.75, BlendMode::Normal, 1, 0, PLAIN, HIGH, 1},
    {"STAINED GLASS\nWHITE", Background::Normal, KEEP, KEEP, Fill::Normal, Outline::Monochrome,
     WHITE, 0.5, 1, BlendMode::Normal, 0, 0, PLAIN, HIGH, 2},
    {"STAINED GLASS\nBLACK", Background::Normal, KEEP, KEEP, Fill::Normal, Outline::Monochrome,
     BLACK, 0.25, 1, BlendMode::Normal, 0, 0, PLAIN, HIGH, 2},
    {"ARCHITECT", Background::Light, KEEP, 128, Fill::None, Outline::Multicolor, KEEP, 1, 1,
     BlendMode::Normal, 0, 0, PLAIN, HIGH, 1},
    {"BLUSH", Background::Normal, KEEP, KEEP, Fill::CircularSaturation, Outline::Multicolor, KEEP,
     1, 1, BlendMode::Normal, 0, 0, PLAIN, HIGH, 1},
    {"POP", Background::Normal, KEEP, KEEP, Fill::SuperPop, Outline::None, KEEP, KEEP, 1,
     BlendMode::Normal, 0, 1, PLAIN, HIGH, 1},
    {"SINCITY", Background::Normal, KEEP, KEEP, Fill::Toon, Outline::None, KEEP, KEEP, 1,
     BlendMode::Normal, 0, 0, PLAIN, HIGH, 1},
    {"TOONTOWN", Background::Normal, KEEP, KEEP, Fill::Toon, Outline::Multicolor, KEEP, 1, 1,
     BlendMode::Normal, 0, 0, PLAIN, HIGH, 1},
    {"CIRCULAR DISOLVE", Background::Normal, KEEP, KEEP, Fill::CircularRandomDisappear,
     Outline::Monochrome, BLACK, 1, 1, BlendMode::Normal, 0, 0, PLAIN, HIGH, 1},
    {"LINEAR DISOLVE", Background::Normal, KEEP, KEEP, Fill::LinearRandomDisappear,
     Outline::Monochrome, BLACK, 1, 1, BlendMode::Normal, 0, 0, PLAIN, HIGH, 1},
    {"ROUNDED BLACK", Background::Black, KEEP, KEEP, Fill::Normal, Outline::None, KEEP, KEEP, 1,
     BlendMode::Normal, 0, 0, RenderShape::Rounded, MEDIUM, 1},
    {"FLOWER POWER", Background::Light, KEEP, 128, Fill::None, Outline::Multicolor, KEEP, 1, 1,
     BlendMode::Normal, 0, 0, RenderShape::Rounded, MEDIUM, 1},
    {"CRAQUELURE", Background::Dark, 0.9, KEEP, Fill::Normal, Outline::Monochrome, BLACK, 0.5, 1,
     BlendMode::Normal, 0, 0, RenderShape::FlintStone, HIGH, 1},
    {"MIRO", Background::Dark, 0.55, KEEP, Fill::None, Outline::Multicolor, KEEP, 1, 1,
     BlendMode::Normal, 0, 1, PLAIN, HIGH, 1},
    {"SODA", Background::Dark, 0.75, KEEP, Fill::None, Outline::None, KEEP, KEEP, 1,
     BlendMode::Normal, 0, 1, PLAIN, HIGH, 1},
    {"SODA ZERO", Background::Black, KEEP, KEEP, Fill::None, Outline::None, KEEP, KEEP, 1,
     BlendMode::Normal, 0, 1, PLAIN, HIGH, 1},
    {"SODA LIGHT", Background::White, KEEP, KEEP, Fill::None, Outline::None, KEEP, KEEP, 1,
     BlendMode::Normal, 0, 1, PLAIN, HIGH, 1},
    {"LUX", Background::Dark, 0.75, KEEP, Fill::Normal, Outline::Monochrome, WHITE, 1, 0.25,
     BlendMode::Add, 0, 0, PLAIN, HIGH, 1},
    {"SUN", Background::Dark, 0.55, KEEP, Fill::Normal, Outline::Multicolor, KEEP, 1, 0.75,
     BlendMode::Add, 0, 0, PLAIN, HIGH, 1},
    {"DARK SECRET", Background::Normal, KEEP, KEEP, Fill::Normal,
     Outline::MulticolorAdaptiveThickness, KEEP, 1, 1, BlendMode::Multiply, 0, 0, PLAIN, HIGH, 1},
    {"FROZEN", Background::Black, KEEP, KEEP, Fill::Gradient, Outline::None, KEEP, KEEP, 1,
     BlendMode::Normal, 0, 0, PLAIN, LOW, 1},
    {"SCAFFOLDER", Background::White, KEEP, KEEP, Fill::None,
     Outline::MulticolorAdaptiveThicknessInverted, KEEP, 1, 1, BlendMode::Normal, 0, 0, PLAIN, HIGH,
     1},
    {"CHARCOAL", Background::Black, KEEP, KEEP, Fill::None, Outline::MulticolorAdaptiveThickness,
     KEEP, 1, 1, BlendMode::Normal, 0, 0, PLAIN, HIGH, 1},
    {"SKELETON", Background::White, KEEP, KEEP, Fill::None,
     Outline::MonochromeAdaptiveThicknessInverted, BLACK, 1, 1, BlendMode::Normal, 0, 0, PLAIN,
     HIGH, 1},
    {"CONNECT THE DOTS", Background::Black, KEEP, KEEP, Fill::None, Outline::None, KEEP, KEEP, 1,
     BlendMode::Normal, 1, 0, PLAIN, LOW, 1},
}};

// "THICKNESS 1" grows with the edge's lightness, "THICKNESS 2" with its darkness.
constexpr std::array<OutlineModifier, RenderStyleCatalogue::NUM_OUTLINE_MODIFIERS> OUTLINE_MODS{{
    {"NO LINES", 1, Outline::None, KEEP, KEEP, KEEP},
    {"BLACK LINES", 1, Outline::Monochrome, BLACK, 1, KEEP},
    {"BLACK LINES\nTHICKNESS 1", 2, Outline::MonochromeAdaptiveThickness, BLACK, 1, KEEP},
    {"BLACK LINES\nTHICKNESS 2", 2, Outline::MonochromeAdaptiveThicknessInverted, BLACK, 1, KEEP},
    {"WHITE LINES", 1, Outline::Monochrome, WHITE, 1, KEEP},
    {"WHITE LINES\nTHICKNESS 1", 2, Outline::MonochromeAdaptiveThickness, WHITE, 1, KEEP},
    {"WHITE LINES\nTHICKNESS 2", 2, Outline::MonochromeAdaptiveThicknessInverted, WHITE, 1, KEEP},
    {"MULTICOLOR LINES", 1, Outline::Multicolor, KEEP, 1, KEEP},
    {"MULTICOLOR LINES\nTHICKNESS 1", 2, Outline::MulticolorAdaptiveThickness, KEEP, 1, KEEP},
    {"MULTICOLOR LINES\nTHICKNESS 2", 2, Outline::MulticolorAdaptiveThicknessInverted, KEEP, 1,
     KEEP},
    {"MULTICOLOR\nGRADIENT LINES", 2, Outline::MulticolorGradient, KEEP, 1, KEEP},
    {"SHOW DOTS", 1, KEEP, KEEP, KEEP, 1},
}};

// The opacity mixes put the plain photo under the layer; the light and shadow mixes keep the
// style's background.
constexpr std::array<MixModifier, RenderStyleCatalogue::NUM_MIX_MODIFIERS> MIX_MODS{{
    {"25% OPACITY", Background::Normal, 0.25, BlendMode::Normal},
    {"50% OPACITY", Background::Normal, 0.5, BlendMode::Normal},
    {"75% OPACITY", Background::Normal, 0.75, BlendMode::Normal},
    {"100% OPACITY", Background::Normal, 1, BlendMode::Normal},
    {"LIGHT MIX", KEEP, 0.33, BlendMode::Add},
    {"SHADOW MIX", KEEP, 0.5, BlendMode::Multiply},
    {"BLACK BACKGROUND", Background::Black, KEEP, KEEP},
    {"WHITE BACKGROUND", Background::White, KEEP, KEEP},
}};

// An empty optional leaves the field untouched, which is how a KEEP in a table row takes effect.
template <typename T, typename U>
void assignIf(T& field, const std::optional<U>& value) {
  if (value) field = *value;
}

// Rows that draw lines in one colour carry both colour and opacity, and the multicolour rows carry
// the opacity, so these lines never depend on what the base style left there. "SHOW DOTS" sets
// only the dots and keeps the style's own outline.
void applyOutlineModifier(const OutlineModifier& m, Dizor& d) {
  assignIf(d.renderLineStyle, m.lines);
  assignIf(d.renderLineColor, m.lineColor);
  assignIf(d.renderLineAlpha, m.lineAlpha);
  assignIf(d.renderShowDots, m.dots);
}

// The opacity replaces the style's own and is not multiplied with it: "50% OPACITY" on MILKY WAY,
// whose row has 0.75, gives 0.5 and not 0.375.
void applyMixModifier(const MixModifier& m, Dizor& d) {
  assignIf(d.renderOriginal, m.original);
  assignIf(d.renderGraphicsOpacity, m.opacity);
  assignIf(d.renderGraphicsBlendMode, m.blend);
}

// Upper case, with every run of spaces, line breaks, '_' and '-' as one space, trimmed.
std::string normalizedName(std::string_view s) {
  // A separator only sets the gap flag, and the space is written when the next ordinary character
  // arrives, so a trailing run adds nothing. For example, " milky--way " becomes "MILKY WAY".
  std::string out;
  bool gap = false;
  for (const char ch : s) {
    // The character functions are undefined for negative values other than EOF, which a plain char
    // above 127 can be.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isspace(c) != 0 || c == '_' || c == '-') {
      // Stays false while nothing has been written, which drops leading separators.
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(' ');
    gap = false;
    out.push_back(static_cast<char>(std::toupper(c)));
  }
  return out;
}

}  // namespace

// The spans point into constant tables with static storage, so callers may keep them for the life
// of the program.
std::span<const BaseRenderStyle> RenderStyleCatalogue::baseStyles() {
  return BASE_STYLES;
}

std::span<const OutlineModifier> RenderStyleCatalogue::outlineModifiers() {
  return OUTLINE_MODS;
}

std::span<const MixModifier> RenderStyleCatalogue::mixModifiers() {
  return MIX_MODS;
}

// Fields without an optional are written every time, which also undoes a modifier laid over them
// by an earlier apply. A kept field may still hold a modifier's value: after "WHITE LINES", going
// back to a style without lines leaves the line colour white, which does not show because no lines
// are drawn.
void RenderStyleCatalogue::applyBaseStyle(const BaseRenderStyle& s, Dizor& d) {
  d.renderOriginal = s.original;
  assignIf(d.renderOriginalDarkening, s.darkening);
  assignIf(d.renderOriginalLightOffset, s.lightOffset);
  d.renderFillType = s.fill;
  d.renderLineStyle = s.lines;
  assignIf(d.renderLineColor, s.lineColor);
  assignIf(d.renderLineAlpha, s.lineAlpha);
  d.renderGraphicsOpacity = s.opacity;
  d.renderGraphicsBlendMode = s.blend;
  d.renderShowDots = s.dots;
  d.renderIncircles = s.incircles;
  // Both flags are written for each shape, so at most one is 1 and a plain style clears both.
  d.renderStyleRounded = s.shape == RenderShape::Rounded ? 1 : 0;
  d.renderStyleFlintStone = s.shape == RenderShape::FlintStone ? 1 : 0;
}

// The blend mode is tested before the opacity, so an additive layer gets frame 5 whatever its
// opacity; LUX, at 0.25, shows 5 and not 4.
std::optional<int> RenderStyleCatalogue::mixIconFrame(const Dizor& d) {
  if (d.renderGraphicsBlendMode == BlendMode::Add) return 5;
  if (d.renderGraphicsBlendMode == BlendMode::Multiply) return 6;
  const double o = d.renderGraphicsOpacity;
  // The limits are upper bounds tested in rising order, so a value between two steps takes the
  // frame of the next higher one: 0.33 gives 3. The quarters are exact in binary, so the table's
  // own values meet their limits without rounding trouble.
  if (o <= 0.25) return 4;
  if (o <= 0.5) return 3;
  if (o <= 0.75) return 2;
  if (o <= 1) return 1;
  // Reached by an opacity above 1 or one that is not a number, since each comparison then fails.
  return std::nullopt;
}

RenderStyleOutcome RenderStyleCatalogue::apply(RenderStyleState& state, Dizor& dizor,
                                               int& finalRenderDirty) {
  // Stepping past either end goes round: 27 becomes 0 and -1 becomes 26. This is not a modulo, so
  // 40 also becomes 0. The wrapped value is stored back in the state, and the table lookup below
  // relies on it being in range.
  if (state.renderStyle > NUM_STYLES - 1) state.renderStyle = 0;
  if (state.renderStyle < 0) state.renderStyle = NUM_STYLES - 1;

  RenderStyleOutcome out;
  const BaseRenderStyle& base = BASE_STYLES[static_cast<size_t>(state.renderStyle)];
  // Must come before the modifiers, which overwrite some of these fields.
  applyBaseStyle(base, dizor);
  out.label = std::string(base.name);
  out.bannerFrame = base.frame;
  out.previewQuality = base.preview;

  // Set on every call, also when the label is cleared below, so the caller can always name the
  // current style. Two-line names keep their line break.
  out.renderStyleName = std::string(base.name);
  // Only a style change announces the style's name.
  if (!state.renderStylePressed) out.label.clear();
  // Cleared so that a later call caused by a modifier does not announce the style again. The two
  // modifier flags are only read here; setting and clearing them is left to the caller.
  state.renderStylePressed = false;

  // At most one modifier applies, the one pressed last, so the other's effect is dropped
  // while its counter keeps its place in the cycle.
  if (state.renderOutlineModPressed && state.renderOutlineMod >= 1 &&
      state.renderOutlineMod <= NUM_OUTLINE_MODIFIERS) {
    // Modifier values count from 1, because 0 means none, so value 12 is entry 11, "SHOW DOTS".
    const OutlineModifier& m = OUTLINE_MODS[static_cast<size_t>(state.renderOutlineMod - 1)];
    applyOutlineModifier(m, dizor);
    out.label = std::string(m.label);
    out.bannerFrame = m.frame;
  }
  // Read from the engine after the outline modifier, so the icon shows the lines actually drawn,
  // whether they come from the style or the modifier.
  out.outlineIconFrame = static_cast<int>(dizor.renderLineStyle) + 1;
  out.dotIconFrame = dizor.renderShowDots + 1;

  if (state.renderMixModPressed && state.renderMixMod >= 1 &&
      state.renderMixMod <= NUM_MIX_MODIFIERS) {
    // This block tests its own flag and does not look at the outline one, so having a single
    // modifier in force depends on the caller setting only one flag.
    const MixModifier& m = MIX_MODS[static_cast<size_t>(state.renderMixMod - 1)];
    applyMixModifier(m, dizor);
    out.label = std::string(m.label);
    out.bannerFrame = 1;
  }
  // Taken last, as the mix modifier may change both blend and opacity: SUN alone gives 5, but with
  // "25% OPACITY" its blend becomes normal and the frame 4.
  out.mixIconFrame = mixIconFrame(dizor);

  finalRenderDirty = 1;
  return out;
}

// Trims the text, then tries it as a number and otherwise as a name. Text made up entirely of a
// number is never looked up as a name.
Result<int> RenderStyleCatalogue::find(std::string_view numberOrName) {
  std::string_view text = numberOrName;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
    text.remove_suffix(1);
  }
  int number = 0;
  const char* end = text.data() + text.size();
  // The parse stops at the first character that is not part of the number, so "7" ends at the end
  // of the text while "7 up" does not and goes on to the name search. A number too large for int
  // still consumes its digits and is told apart by the error code.
  const auto [ptr, ec] = std::from_chars(text.data(), end, number);
  if (!text.empty() && ptr == end) {
    // Users count from 1 and the table from 0, so "27" gives 26; "0" and "28" fall through to the
    // error.
    if (ec == std::errc{} && number >= 1 && number <= NUM_STYLES) return number - 1;
  } else if (!text.empty()) {
    const std::string key = normalizedName(text);
    for (size_t i = 0; i < BASE_STYLES.size(); ++i) {
      // Both sides are normalised, so "stained-glass_white" matches the name with the line break
      // and gives index 3.
      if (normalizedName(BASE_STYLES[i].name) == key) return static_cast<int>(i);
    }
  }
  // Empty text, numbers out of range and unknown names all end here; the message quotes the input
  // as it was given, before trimming.
  return makeError("unknown render style \"" + std::string(numberOrName) +
                   "\": give a style number from 1 to " + std::to_string(NUM_STYLES) +
                   " or a style name such as \"" + std::string(FIRST_STYLE_NAME) + "\"");
}

}  // namespace vexelon
