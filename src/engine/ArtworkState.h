#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/RenderCodes.h"
#include "platform/vector/Rasterizer.h"
#include "triangulation/Site.h"

namespace vexelon {

// The engine's render settings, as a style leaves them.
struct RenderSettings {
  Fill fillType = Fill::None;
  int incircles = 0;
  int styleRounded = 0;
  int styleFlintStone = 0;
  double graphicsOpacity = 1;
  int showDots = 0;
  Outline lineStyle = Outline::None;
  uint32_t lineColor = 0x000000;
  double lineAlpha = 0.25;
  Background original = Background::Black;
  double originalDarkening = 0.75;
  double originalLightOffset = 192;
  BlendMode graphicsBlendMode = BlendMode::Normal;

  bool operator==(const RenderSettings&) const = default;
};

// Everything of the engine that the user's editing made, for one photo: restoring it gives the
// same triangulation and the same picture, and the same results for every later edit. The photo
// and the buffers derived from it are not part of it.
struct ArtworkState {
  // The engine's pixel layers, in this order in `layers`.
  enum Layer { PROXY_MAP, RENDER_WHITE_DOTS, UI_WHITE_DOTS, UI_RED_DOTS, LAYER_COUNT };

  int width = 0;
  int height = 0;
  // In store order, which the sweep and the thinning depend on.
  std::vector<Site> sites;
  // The density control's saved full list, and whether the next density step saves it again.
  std::vector<Site> originalSites;
  int mustSaveSitesBeforeChangingDensity = 1;
  int boundsType = 1;
  RenderSettings render;
  std::array<std::vector<uint32_t>, LAYER_COUNT> layers;

  bool operator==(const ArtworkState&) const;
  // What the state holds in memory, roughly.
  size_t bytes() const;
};

bool operator==(const Site& a, const Site& b);

}  // namespace vexelon
