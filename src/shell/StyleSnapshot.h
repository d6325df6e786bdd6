#pragma once

#include <string>

#include "platform/base/Random.h"
#include "platform/vector/Rasterizer.h"
#include "renderers/RenderStyleCatalogue.h"

namespace vexelon {

// The shell's part of an edit step: the style choice as the last render read it, and the random
// numbers that render drew from, so that the same picture can be drawn again.
struct StyleSnapshot {
  RenderStyleState state;
  std::string name;
  RenderQuality previewQuality = RenderQuality::High;
  Random::State random;

  // The random numbers are no choice of the user's: a new render alone makes no step.
  bool operator==(const StyleSnapshot& o) const {
    return state.renderStyle == o.state.renderStyle && state.renderMixMod == o.state.renderMixMod &&
           state.renderOutlineMod == o.state.renderOutlineMod &&
           state.renderStylePressed == o.state.renderStylePressed &&
           state.renderMixModPressed == o.state.renderMixModPressed &&
           state.renderOutlineModPressed == o.state.renderOutlineModPressed && name == o.name &&
           previewQuality == o.previewQuality;
  }
};

}  // namespace vexelon
