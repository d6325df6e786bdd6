// The engine's picture buffers and its store of sites.
#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <tuple>

#include "engine/Dizor.h"
#include "engine/ProxySpot.h"
#include "generators/Effects.h"
#include "generators/OtsuThreshold.h"

namespace vexelon {

namespace {
constexpr uint32_t WHITE_DOT = 0xFFFFFFFF;
constexpr uint32_t RED_DOT = 0xFFFF0033;
constexpr uint32_t NO_DOT = 0x00000000;
constexpr uint32_t GUM_FEEDBACK = 0xFF0033;
constexpr int TAP_BLOCK_RADIUS_SQUARED = 8 * 8;
constexpr int TAP_REMOVE_RADIUS_SQUARED = 6 * 6;

int64_t squaredDistance(int ox, int oy, const Site* s) {
  const int64_t dx = ox - s->x;
  const int64_t dy = oy - s->y;
  return dx * dx + dy * dy;
}
}  // namespace

Dizor::Dizor() : _proxySpotOn(ProxySpot::on()), _proxySpotOff(ProxySpot::off()) {}

Dizor::~Dizor() {
  if (_latest == this) _latest = nullptr;
}

double Dizor::fitScale(int w, int h, int sw, int sh) {
  if ((sw >= sh && w < h) || (sw <= sh && w > h)) std::swap(sw, sh);
  return static_cast<double>(w) / h >= static_cast<double>(sw) / sh ? static_cast<double>(sw) / w
                                                                    : static_cast<double>(sh) / h;
}

std::pair<int64_t, int64_t> Dizor::fittedSize(int w, int h, int sw, int sh) {
  const double s = fitScale(w, h, sw, sh);
  return {static_cast<int64_t>(std::floor(w * s + 0.5)),
          static_cast<int64_t>(std::floor(h * s + 0.5))};
}

Result<double> Dizor::eat(const BitmapData& food, int sw, int sh) {
  const int w = food.width();
  const int h = food.height();
  if (w < 1 || h < 1 || sw < 1 || sh < 1) {
    return makeError("cannot fit a " + std::to_string(w) + " x " + std::to_string(h) +
                     " picture to a " + std::to_string(sw) + " x " + std::to_string(sh) +
                     " screen");
  }
  const auto [nw, nh] = fittedSize(w, h, sw, sh);
  const double s = fitScale(w, h, sw, sh);
  // Every buffer below is derived from these sizes; refuse before touching any of them. A thin
  // photo shrinks to nothing across; say so in the photo's own size, which the user knows.
  if (nw < 2 || nh < 2) {
    return makeError("the photo is too thin to work on: its " + std::to_string(w) + " x " +
                     std::to_string(h) + " pixels would fit the screen as " + std::to_string(nw) +
                     " x " + std::to_string(nh));
  }
  if (Status size = BitmapData::checkSize(nw, nh); !size) return size.error();
  const int w2 = static_cast<int>(nw);
  const int h2 = static_cast<int>(nh);

  // Everything is built aside first and put in place only once all of it exists, so that a
  // failure leaves the engine with its old, consistent buffers. A picture whose size already
  // matches is kept and refilled at the end rather than made again.
  const auto fresh = [&](const BitmapData& current, int bw, int bh, bool transparent,
                         uint32_t fill) -> Result<BitmapData> {
    if (!current.empty() && current.width() == bw && current.height() == bh &&
        current.transparent() == transparent) {
      return BitmapData{};
    }
    return BitmapData::create(bw, bh, transparent, fill);
  };
  BitmapData screen;
  BitmapData proxyMap;
  BitmapData renderWhiteDots;
  BitmapData uiWhiteDots;
  BitmapData uiRedDots;
  BitmapData original;
  BitmapData grayscale;
  std::vector<uint32_t> colorBuff;
  try {
    for (auto [into, current, transparent, fill] :
         {std::tuple{&screen, &bitmapData, false, 0x000000u},
          std::tuple{&proxyMap, &_proxyMap, false, 0u},
          std::tuple{&renderWhiteDots, &_renderWhiteDots, true, NO_DOT},
          std::tuple{&uiWhiteDots, &_uiWhiteDots, true, NO_DOT},
          std::tuple{&uiRedDots, &_uiRedDots, true, NO_DOT}}) {
      Result<BitmapData> made = fresh(*current, w2, h2, transparent, fill);
      if (!made) return made.error();
      *into = std::move(made).value();
    }
    Result<BitmapData> made = BitmapData::create(w2, h2, false, 0x000000);
    if (!made) return made.error();
    original = std::move(made).value();
    Matrix m;
    m.scale(s, s);
    original.draw(food, m, nullptr, true);
    colorBuff = original.getVector();

    // The grayscale is the lightly blurred original, halved with smoothing, then desaturated.
    Result<BitmapData> blurred = BitmapData::create(w2, h2, false, 0x000000);
    if (!blurred) return blurred.error();
    blurred->applyBoxBlur(original, 2, 2, 3);
    made = BitmapData::create(w2 >> 1, h2 >> 1, false);
    if (!made) return made.error();
    grayscale = std::move(made).value();
    Matrix half;
    half.scale(0.5, 0.5);
    grayscale.draw(*blurred, half, nullptr, true);
    grayscale.applyColorMatrix(grayscale, Effects::GRAYSCALE);
  } catch (const std::exception&) {
    // Out of memory or of threads inside a filter.
    return makeError("not enough memory to work on a " + std::to_string(w2) + " x " +
                     std::to_string(h2) + " picture");
  }

  // Nothing below can fail.
  const auto place = [](BitmapData& current, BitmapData& made, uint32_t fill) {
    if (made.empty()) {
      current.fill(fill);
    } else {
      current = std::move(made);
    }
  };
  _w = w2;
  _h = h2;
  place(bitmapData, screen, 0x000000);
  place(_proxyMap, proxyMap, 0);
  place(_renderWhiteDots, renderWhiteDots, NO_DOT);
  place(_uiWhiteDots, uiWhiteDots, NO_DOT);
  place(_uiRedDots, uiRedDots, NO_DOT);
  originalScreenSizeBmd = std::move(original);
  _colorBuff = std::move(colorBuff);
  _grayscale = std::move(grayscale);
  _otsuThreshold = OtsuThreshold::apply(_grayscale);

  clearSites();
  // The saved full list belongs to the previous photo: the next density step must save this
  // photo's sites instead of restoring sites that may lie outside the new picture.
  _mustSaveSitesBeforeChangingDensity = 1;
  return s;
}

void Dizor::stamp(const BitmapData& spot, int px, int py) {
  stampInto(_proxyMap, _renderWhiteDots, spot, px, py);
}

void Dizor::stampInto(BitmapData& map, const BitmapData& dotLayer, const BitmapData& spot, int px,
                      int py) const {
  // Replaces the square's pixels, clipped: no blending.
  const int x0 = px - ProxySpot::OFFSET;
  const int y0 = py - ProxySpot::OFFSET;
  const int xa = std::max(0, -x0);
  const int ya = std::max(0, -y0);
  const int xb = std::min(spot.width(), _w - x0);
  const int yb = std::min(spot.height(), _h - y0);
  const std::span<const uint32_t> src = spot.pixels();
  const std::span<uint32_t> dst = map.pixels();
  const std::span<const uint32_t> dots = dotLayer.pixels();
  for (int y = ya; y < yb; ++y) {
    for (int x = xa; x < xb; ++x) {
      const size_t at = static_cast<size_t>(y0 + y) * _w + (x0 + x);
      dst[at] = src[static_cast<size_t>(y) * spot.width() + x];
      // The square also overwrites what neighbours' stamps wrote, which frees part of their
      // areas (wanted); but a listed site's own pixel stays occupied, or a later placement
      // could land exactly on it and give the sweep two sites at one position.
      if ((dst[at] & 0xFFFFFF) == 0 && dots[at] != 0) dst[at] = ProxySpot::OCCUPIED;
    }
  }
}

void Dizor::occupyProxySpot(int px, int py) {
  stamp(_proxySpotOn, px, py);
  drawSmallDot32(_renderWhiteDots, px, py, WHITE_DOT);
  drawSmallDot32(_uiRedDots, px, py, RED_DOT);
  drawSmallDot32(_uiWhiteDots, px, py, WHITE_DOT);
}

void Dizor::addSite(int px, int py) {
  Site* s = _sitePool.take();
  _sites.push_back(s);
  s->x = px;
  s->y = py;
  s->color = _colorBuff[static_cast<size_t>(py) * _w + px];
  occupyProxySpot(px, py);
  _mustSaveSitesBeforeChangingDensity = 1;
}

int Dizor::checkAvailabilityAddSite(int px, int py) {
  if (hasSiteFast(px, py) != 0) return 0;
  addSite(px, py);
  return 1;
}

uint32_t Dizor::hasSiteFast(int px, int py) const {
  return _proxyMap.getPixel(px, py);
}

int Dizor::drawSite(int px, int py) {
  if (px < 0 || py < 0 || px > _w - 1 || py > _h - 1) return 0;
  if (hasSiteFast(px, py) != 0) return 0;
  addSite(px, py);
  return 1;
}

void Dizor::removeSiteAt(size_t index) {
  Site* s = _sites[index];
  // The dot goes first: it marks the site as listed for the stamp.
  drawSmallDot32(_renderWhiteDots, s->x, s->y, NO_DOT);
  stamp(_proxySpotOff, s->x, s->y);
  drawBigDot(bitmapData, s->x, s->y, GUM_FEEDBACK);
  drawSmallDot32(_uiRedDots, s->x, s->y, NO_DOT);
  drawSmallDot32(_uiWhiteDots, s->x, s->y, NO_DOT);
  _sites.erase(_sites.begin() + static_cast<std::ptrdiff_t>(index));
  _sitePool.give(s);
  _mustSaveSitesBeforeChangingDensity = 1;
}

void Dizor::gumSites(int ox, int oy, int radiusSquared) {
  for (size_t i = _sites.size(); i-- > 0;) {
    if (squaredDistance(ox, oy, _sites[i]) < radiusSquared) removeSiteAt(i);
  }
}

const std::vector<Site*>& Dizor::getSitesInRadius(int ox, int oy, int radiusSquared) {
  sitesInRadius.clear();
  for (size_t i = _sites.size(); i-- > 0;) {
    if (squaredDistance(ox, oy, _sites[i]) < radiusSquared) sitesInRadius.push_back(_sites[i]);
  }
  return sitesInRadius;
}

void Dizor::toggleSite(int px, int py) {
  if (px < 0 || py < 0 || px > _w - 1 || py > _h - 1) return;
  const bool near = std::any_of(_sites.rbegin(), _sites.rend(), [&](const Site* s) {
    return squaredDistance(px, py, s) < TAP_BLOCK_RADIUS_SQUARED;
  });
  if (near) {
    gumSites(px, py, TAP_REMOVE_RADIUS_SQUARED);
    return;
  }
  // Nothing within 8 pixels, so the proxy map need not be consulted.
  addSite(px, py);
}

void Dizor::addBounds() {
  const auto place = [this](int x, int y) {
    if (hasSiteFast(x, y) == 0) addSite(x, y);
  };
  if (boundsType > 0) {
    place(0, 0);
    place(_w - 1, _h - 1);
    place(_w - 1, 0);
    place(0, _h - 1);
  }
  if (boundsType > 1) {
    place(_w >> 1, 0);
    place(_w >> 1, _h - 1);
    place(0, _h >> 1);
    place(_w - 1, _h >> 1);
  }
}

void Dizor::clearSites() {
  if (_sites.empty()) return;
  for (Site* s : _sites) _sitePool.give(s);
  _sites.clear();
  clearProxys();
  _mustSaveSitesBeforeChangingDensity = 1;
}

void Dizor::clearProxys() {
  _proxyMap.fill(0);
  _renderWhiteDots.fill(NO_DOT);
  _uiWhiteDots.fill(NO_DOT);
  _uiRedDots.fill(NO_DOT);
}

void Dizor::drawSmallDot32(BitmapData& dst, int px, int py, uint32_t c) {
  dst.setPixel32(px, py, c);
}

void Dizor::drawBigDot(BitmapData& dst, int px, int py, uint32_t c) {
  dst.setPixel(px, py - 1, c);
  dst.setPixel(px, py + 1, c);
  dst.setPixel(px - 1, py, c);
  dst.setPixel(px + 1, py, c);
}

void Dizor::addUIWhiteDots() {
  bitmapData.copyPixels(_uiWhiteDots, _uiWhiteDots.rect(), 0, 0, true);
}

void Dizor::addUIRedDots() {
  bitmapData.copyPixels(_uiRedDots, _uiRedDots.rect(), 0, 0, true);
}

// --- a stroke before its release ---

Status Dizor::beginTrial(StrokeTrial& trial) const {
  trial.added.clear();
  trial.removed.clear();
  trial.dotsSeen = 0;
  try {
    trial.occupancy = _proxyMap.clone();
    trial.dots = _renderWhiteDots.clone();
  } catch (const std::bad_alloc&) {
    return makeError("no memory to follow the stroke");
  }
  return Ok{};
}

void Dizor::trialPen(StrokeTrial& trial, int px, int py) const {
  // drawSite and addSite, on the trial's copies.
  if (px < 0 || py < 0 || px > _w - 1 || py > _h - 1) return;
  if (trial.occupancy.getPixel(px, py) != 0) return;
  trial.added.push_back({_colorBuff[static_cast<size_t>(py) * _w + px], px, py});
  stampInto(trial.occupancy, trial.dots, _proxySpotOn, px, py);
  drawSmallDot32(trial.dots, px, py, WHITE_DOT);
}

void Dizor::trialGum(StrokeTrial& trial, int ox, int oy, int radiusSquared) const {
  for (const Site* s : _sites) {
    if (squaredDistance(ox, oy, s) < radiusSquared) trial.removed.insert(s);
  }
}

}  // namespace vexelon
