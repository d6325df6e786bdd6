#pragma once

namespace vexelon {

// The render settings' codes. Their numbers are the codes the styles were made with, so they
// stay put; a number without a name draws nothing of its kind.

// What the triangles are filled with. Code 3 draws no fill.
enum class Fill {
  None = 0,
  Normal = 1,
  Gradient = 2,
  CircularSaturation = 4,
  CircularRandomDisappear = 5,
  LinearRandomDisappear = 6,
  Toon = 7,
  SuperPop = 8,
};

// How the triangles are outlined.
enum class Outline {
  None = 0,
  Monochrome = 1,
  MonochromeAdaptiveThickness = 2,
  MonochromeAdaptiveThicknessInverted = 3,
  Multicolor = 4,
  MulticolorAdaptiveThickness = 5,
  MulticolorAdaptiveThicknessInverted = 6,
  MulticolorGradient = 7,
};

// What lies under the triangle layer.
enum class Background {
  Black = 0,
  Keep = 1,  // the target as it was
  Dark = 2,
  Normal = 3,
  Light = 4,
  White = 5,
};

}  // namespace vexelon
