#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/RenderCodes.h"
#include "platform/base/Result.h"
#include "platform/vector/Rasterizer.h"

namespace vexelon {

class Dizor;

// Which style the user has chosen and which control was pressed last; the shell owns it.
struct RenderStyleState {
  int renderStyle = 0;       // base style index; wrapped to 0–26 by apply
  int renderMixMod = 0;      // 0 = none, 1–8
  int renderOutlineMod = 0;  // 0 = none, 1–12
  bool renderStylePressed = false;
  bool renderMixModPressed = false;
  bool renderOutlineModPressed = false;
};

enum class RenderShape { Plain, Rounded, FlintStone };

// One named style. An empty optional is a setting the style leaves as it was, because none of
// its passes reads it.
struct BaseRenderStyle {
  std::string_view name;  // "\n" breaks the two-line names
  Background original;
  std::optional<double> darkening;
  std::optional<double> lightOffset;
  Fill fill;
  Outline lines;
  std::optional<uint32_t> lineColor;
  std::optional<double> lineAlpha;
  double opacity;
  BlendMode blend;
  int dots;
  int incircles;
  RenderShape shape;
  RenderQuality preview;
  int frame;  // tooltip banner frame: 2 for a two-line name
};

struct OutlineModifier {
  std::string_view label;
  int frame;
  std::optional<Outline> lines;
  std::optional<uint32_t> lineColor;
  std::optional<double> lineAlpha;
  std::optional<int> dots;
};

struct MixModifier {
  std::string_view label;  // always shown in banner frame 1
  std::optional<Background> original;
  std::optional<double> opacity;
  std::optional<BlendMode> blend;
};

// What the render-style panel shows after a change.
struct RenderStyleOutcome {
  std::string label;  // empty: announce nothing
  int bannerFrame = 1;
  RenderQuality previewQuality = RenderQuality::High;
  std::string renderStyleName;
  int outlineIconFrame = 1;  // renderLineStyle + 1
  int dotIconFrame = 1;      // renderShowDots + 1
  // 1–4 normal at 100 %, 75 %, 50 %, 25 %; 5 add; 6 multiply. Empty: leave the icon as it is
  // (a normal opacity above 1 has no frame).
  std::optional<int> mixIconFrame;
};

// The 27 named styles and the two modifier cycles that vary them.
class RenderStyleCatalogue {
 public:
  static constexpr int NUM_STYLES = 27;
  static constexpr int NUM_OUTLINE_MODIFIERS = 12;
  static constexpr int NUM_MIX_MODIFIERS = 8;
  static constexpr std::string_view FIRST_STYLE_NAME = "ZOZAZOVOVAD";

  static std::span<const BaseRenderStyle> baseStyles();
  // Modifier value v (1 to the count) is entry v − 1.
  static std::span<const OutlineModifier> outlineModifiers();
  static std::span<const MixModifier> mixModifiers();

  // Wraps the style index, writes the base style and at most the modifier pressed last into
  // the engine's render settings, clears renderStylePressed and marks the full-size picture
  // out of date. The caller then renders the preview at the outcome's quality and shows the
  // label, the style number and the icons.
  static RenderStyleOutcome apply(RenderStyleState& state, Dizor& dizor, int& finalRenderDirty);

  static void applyBaseStyle(const BaseRenderStyle& style, Dizor& dizor);
  static std::optional<int> mixIconFrame(const Dizor& dizor);

  // The style index (0–26) for a user's style number "1"–"27" or a name in any case, a space
  // standing for the line break of the two-line names.
  static Result<int> find(std::string_view numberOrName);
};

}  // namespace vexelon
