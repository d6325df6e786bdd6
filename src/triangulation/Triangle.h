#pragma once

#include <cstdint>

#include "platform/vector/GraphicsCommand.h"
#include "triangulation/Site.h"

namespace vexelon {

// One output triangle. The render fields are reset at the start of every render and mean
// nothing before it.
struct Triangle {
  uint32_t colorMid = 0;
  int32_t colorMidFX = -1;
  uint32_t colorAB = 0;
  uint32_t colorBC = 0;
  uint32_t colorCA = 0;
  double renderOutlineThicknessAB = 0;
  double renderOutlineThicknessBC = 0;
  double renderOutlineThicknessCA = 0;
  double circleX = 0;
  double circleY = 0;
  double renderCircleRadius = 0;
  GraphicsSolidFill solidFill;
  GraphicsTrianglePath tpath;
  Site* sa = nullptr;
  Site* sb = nullptr;
  Site* sc = nullptr;
};

}  // namespace vexelon
