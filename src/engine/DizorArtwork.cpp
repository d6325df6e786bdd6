// The engine's artwork state taken out and put back, for the edit history.
#include <algorithm>
#include <string>

#include "engine/ArtworkDelta.h"
#include "engine/ArtworkState.h"
#include "engine/Dizor.h"

namespace vexelon {

namespace {
// Copies the records themselves, not the pointers, so the result stays valid when the pool takes
// those records back and reuses them.
std::vector<Site> siteValues(const std::vector<Site*>& list) {
  std::vector<Site> values;
  values.reserve(list.size());
  for (const Site* s : list) values.push_back(*s);
  return values;
}
}  // namespace

const BitmapData& Dizor::artworkLayer(int layer) const {
  switch (layer) {
    case ArtworkState::PROXY_MAP:
      return _proxyMap;
    case ArtworkState::RENDER_WHITE_DOTS:
      return _renderWhiteDots;
    case ArtworkState::UI_WHITE_DOTS:
      return _uiWhiteDots;
    default:
      return _uiRedDots;
  }
}

// With `layers` false the pixel copies are skipped. Such a state is refused by the one-argument
// restoreArtwork, which wants a full layer of pixels for each index.
ArtworkState Dizor::captureArtwork(bool layers) const {
  ArtworkState s;
  s.width = _w;
  s.height = _h;
  s.sites = siteValues(_sites);
  s.originalSites = siteValues(_originalSites);
  s.mustSaveSitesBeforeChangingDensity = _mustSaveSitesBeforeChangingDensity;
  s.boundsType = boundsType;
  // The values are positional, so their order must follow the fields of RenderSettings;
  // restoreScalars reads the same fields back by name.
  s.render = {renderFillType,         renderIncircles,         renderStyleRounded,
              renderStyleFlintStone,  renderGraphicsOpacity,   renderShowDots,
              renderLineStyle,        renderLineColor,         renderLineAlpha,
              renderOriginal,         renderOriginalDarkening, renderOriginalLightOffset,
              renderGraphicsBlendMode};
  for (int l = 0; layers && l < ArtworkState::LAYER_COUNT; ++l) {
    const std::span<const uint32_t> px = artworkLayer(l).pixels();
    s.layers[l].assign(px.begin(), px.end());
  }
  return s;
}

void Dizor::restoreScalars(const ArtworkState& s) {
  // Every record goes back to the pool and the lists are made anew from the values: the two
  // lists may share records, and a record the gum gave back may still be in the saved list.
  _sites.clear();
  _originalSites.clear();
  // This list points at pool records too, and would otherwise refer to sites about to be
  // reclaimed.
  sitesInRadius.clear();
  _sitePool.reclaimUnlisted();
  const auto fill = [this](std::vector<Site*>& list, const std::vector<Site>& values) {
    list.reserve(values.size());
    // A site held by both lists comes back as two separate records with equal values.
    for (const Site& v : values) {
      Site* r = _sitePool.take();
      *r = v;
      list.push_back(r);
    }
  };
  fill(_sites, s.sites);
  fill(_originalSites, s.originalSites);
  // This belongs with the lists: at 1 the next capSitesSaveOriginal overwrites the saved list with
  // the current sites, at 0 it thins the saved list as it stands.
  _mustSaveSitesBeforeChangingDensity = s.mustSaveSitesBeforeChangingDensity;
  boundsType = s.boundsType;
  const RenderSettings& r = s.render;
  renderFillType = r.fillType;
  renderIncircles = r.incircles;
  renderStyleRounded = r.styleRounded;
  renderStyleFlintStone = r.styleFlintStone;
  renderGraphicsOpacity = r.graphicsOpacity;
  renderShowDots = r.showDots;
  renderLineStyle = r.lineStyle;
  renderLineColor = r.lineColor;
  renderLineAlpha = r.lineAlpha;
  renderOriginal = r.original;
  renderOriginalDarkening = r.originalDarkening;
  renderOriginalLightOffset = r.originalLightOffset;
  renderGraphicsBlendMode = r.graphicsBlendMode;
}

// All checks come before the first change, so an error leaves the engine as it was.
Status Dizor::restoreArtwork(const ArtworkState& s) {
  const size_t pixels = static_cast<size_t>(_w) * static_cast<size_t>(_h);
  bool fits = s.width == _w && s.height == _h;
  for (const std::vector<uint32_t>& layer : s.layers) fits = fits && layer.size() == pixels;
  if (!fits) {
    return makeError("the artwork is " + std::to_string(s.width) + " x " +
                     std::to_string(s.height) + " pixels, the picture " + std::to_string(_w) +
                     " x " + std::to_string(_h));
  }
  // The saved list is checked as well, since a later density step can make its sites current and
  // stamp them. In a picture 100 wide, x may be 0 to 99.
  for (const std::vector<Site>* list : {&s.sites, &s.originalSites}) {
    const bool inside = std::all_of(list->begin(), list->end(), [this](const Site& v) {
      return v.x >= 0 && v.y >= 0 && v.x < _w && v.y < _h;
    });
    if (!inside) return makeError("the artwork has a site outside the picture");
  }
  restoreScalars(s);
  // The layers are copied, not restamped from the sites: stamps overwrite their neighbours, so the
  // proxy map depends on the order of past additions and removals.
  for (int l = 0; l < ArtworkState::LAYER_COUNT; ++l) {
    std::copy(s.layers[l].begin(), s.layers[l].end(), artworkLayer(l).pixels().begin());
  }
  return Ok{};
}

// Nothing is checked here. The state must match the picture's size, and the runs must cover every
// pixel that differs from it, because pixels outside them keep their present value.
void Dizor::restoreArtwork(const ArtworkState& s, const ArtworkDelta& changed) {
  restoreScalars(s);
  for (const ArtworkDelta::Run& run : changed.runs()) {
    // Offsets count pixels row by row: in a picture 100 wide, a run at 250 of length 3 restores
    // columns 50 to 52 of row 2.
    const auto from = s.layers[run.layer].begin() + static_cast<std::ptrdiff_t>(run.at);
    std::copy(from, from + static_cast<std::ptrdiff_t>(run.length),
              artworkLayer(static_cast<int>(run.layer)).pixels().begin() +
                  static_cast<std::ptrdiff_t>(run.at));
  }
}

}  // namespace vexelon
