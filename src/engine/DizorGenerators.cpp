// The site generators: maps of the grayscale's analyses, geometric compositions, and the
// thinning that caps and varies the density of the result.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/Dizor.h"
#include "generators/CannyEdgeFastGenerator.h"
#include "generators/FractalDivGenerator.h"
#include "generators/IsolineGenerator.h"
#include "generators/ThresholdGenerator.h"
#include "platform/base/Random.h"

namespace vexelon {

namespace {

// Edge buffers mark their pixels 0xFFFFFFFF (or a strength), so anything above these passes.
constexpr uint32_t EDGE_THRESHOLD = 240;
constexpr uint32_t ISOLINE_THRESHOLD = 16;

// Rows and columns this close to the grayscale's border hold no analysis result.
constexpr int MAP_MARGIN = 5;
constexpr int MAP_MARGIN_BOTTOM = 2;

// The least distance between lines and between points of a line composition.
constexpr double LINE_MIN_STEP = 4;

constexpr double TWO_PI = 2 * std::numbers::pi;

int lineStep(double coord, double spacing) {
  return static_cast<int>(coord + LINE_MIN_STEP + spacing * Random::next());
}

double finiteOrZero(double v) {
  return std::isfinite(v) ? v : 0;
}

// The point jitter and clamping of the line compositions.
struct LineOffer {
  double tx, ty;
  int w, h;

  int jitterX(int px) const { return jitter(px, tx, w); }
  int jitterY(int py) const { return jitter(py, ty, h); }
  static int jitter(int p, double t, int size) {
    const double v = p - t / 2 + t * Random::next();
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(size - 1)));
  }
};

// Spacing between lines and between points of a line, never under the least step.
double lineSpacing(int size, int div) {
  return std::max(LINE_MIN_STEP, static_cast<double>(size) / div - LINE_MIN_STEP);
}

}  // namespace

// --- map generators ---

void Dizor::generatorCannyEdges() {
  _canny.apply(_grayscale, _edgeBuf);
  mapSites(_edgeBuf, EDGE_THRESHOLD, _grayscale.width(), _grayscale.height());
}

void Dizor::generatorCannyEdgesSquared(int squarification) {
  _canny.apply(_grayscale, _edgeBuf);
  mapSitesSquare(_edgeBuf, EDGE_THRESHOLD, _grayscale.width(), _grayscale.height(), squarification);
}

void Dizor::generatorIsolines(int poster) {
  _edgeBuf = IsolineGenerator::apply(_grayscale, poster, _generator);
  mapSites(_edgeBuf, ISOLINE_THRESHOLD, _grayscale.width(), _grayscale.height());
}

void Dizor::generatorFractalDiv() {
  _edgeBuf = FractalDivGenerator::apply(_grayscale, _generator);
  mapSites(_edgeBuf, EDGE_THRESHOLD, _grayscale.width(), _grayscale.height());
}

void Dizor::generatorThresholdScan(double slice) {
  const double t = _otsuThreshold * slice;
  // Truncated like the unsigned conversion it stands for; nonsense slices give the extremes.
  uint32_t threshold = 0;
  if (t >= 4294967295.0) {
    threshold = UINT32_MAX;
  } else if (t > 0) {
    threshold = static_cast<uint32_t>(t);
  }
  _edgeBuf = ThresholdGenerator::apply(_grayscale, threshold, _generator);
  mapSites(_edgeBuf, EDGE_THRESHOLD, _grayscale.width(), _grayscale.height());
}

void Dizor::mapSites(const std::vector<uint32_t>& edgeBuf, uint32_t threshold, int w, int h) {
  if (w < 1 || h < 1 || edgeBuf.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) return;
  // Bottom-right to top-left: the last candidate of a cluster in reading order wins the spot.
  for (int y = h - MAP_MARGIN_BOTTOM; y >= MAP_MARGIN; --y) {
    const uint32_t* row = edgeBuf.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int x = w - MAP_MARGIN; x >= MAP_MARGIN; --x) {
      if ((row[x] & 0xFF) > threshold) {
        checkAvailabilityAddSite(std::clamp(2 * x, 0, _w - 1), std::clamp(2 * y, 0, _h - 1));
      }
    }
  }
}

void Dizor::mapSitesSquare(const std::vector<uint32_t>& edgeBuf, uint32_t threshold, int w, int h,
                           int squarification) {
  if (w < 1 || h < 1 || edgeBuf.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) return;
  // Beyond 30 every cell is the whole picture anyway; a negative size means no cells.
  const int q = std::clamp(squarification, 0, 30);
  for (int y = h - MAP_MARGIN_BOTTOM; y >= MAP_MARGIN; --y) {
    const uint32_t* row = edgeBuf.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    const int gy = 1 + (((y - 1) >> q) << q);
    for (int x = w - MAP_MARGIN; x >= MAP_MARGIN; --x) {
      if ((row[x] & 0xFF) > threshold) {
        const int gx = 1 + (((x - 1) >> q) << q);
        checkAvailabilityAddSite(std::clamp(2 * gx, 0, _w - 1), std::clamp(2 * gy, 0, _h - 1));
      }
    }
  }
}

// --- compositions ---

void Dizor::generatorCompositionCircles(int numCircles, int numSlices) {
  if (_colorBuff.empty()) return;  // no photo yet
  const double hw = _w >> 1;
  const double hh = _h >> 1;
  const double radius = std::sqrt(hw * hw + hh * hh);
  const double cx = _w / 2.0;
  const double cy = _h / 2.0;
  checkAvailabilityAddSite(_w >> 1, _h >> 1);
  // Without rings or slices the steps would never reach the end.
  if (numCircles < 1 || numSlices < 1) return;
  const double dr = (radius - 2) / numCircles;
  const double da = TWO_PI / numSlices;
  for (double r = 2; r < radius;) {
    r += dr;
    const double a0 = TWO_PI * Random::next();
    for (double a = a0; a < a0 + TWO_PI;) {
      a += da;
      const int x = static_cast<int>(cx + r * std::cos(a));
      const int y = static_cast<int>(cy + r * std::sin(a));
      if (x > 0 && x < _w - 1 && y > 0 && y < _h - 1) checkAvailabilityAddSite(x, y);
    }
  }
}

void Dizor::generatorCompositionRandom(uint32_t numPoints) {
  if (_colorBuff.empty()) return;
  for (uint32_t i = 0; i < numPoints; ++i) {
    const int x = static_cast<int>(_w * Random::next());
    const int y = static_cast<int>(_h * Random::next());
    checkAvailabilityAddSite(x, y);
  }
}

void Dizor::generatorCompositionLinesV(int divX, int divY, double turbulenceX, double turbulenceY) {
  if (divX < 1 || divY < 1 || _colorBuff.empty()) return;
  const double s1 = lineSpacing(_w, divX);
  const double s2 = lineSpacing(_h, divY);
  const LineOffer o{finiteOrZero(turbulenceX), finiteOrZero(turbulenceY), _w, _h};
  for (int x = 0; x < _w; x = lineStep(x, s1)) {
    for (int y = 0; y < _h; y = lineStep(y, s2)) {
      const int jx = o.jitterX(x);
      checkAvailabilityAddSite(jx, o.jitterY(y));
    }
    checkAvailabilityAddSite(o.jitterX(x), _h - 1);
  }
  for (int y = 0; y < _h; y = lineStep(y, s2)) checkAvailabilityAddSite(_w - 1, o.jitterY(y));
}

void Dizor::generatorCompositionLinesH(int divX, int divY, double turbulenceX, double turbulenceY) {
  if (divX < 1 || divY < 1 || _colorBuff.empty()) return;
  const double s1 = lineSpacing(_w, divX);
  const double s2 = lineSpacing(_h, divY);
  const LineOffer o{finiteOrZero(turbulenceX), finiteOrZero(turbulenceY), _w, _h};
  for (int y = 0; y < _h; y = lineStep(y, s1)) {
    for (int x = 0; x < _w; x = lineStep(x, s2)) {
      const int jx = o.jitterX(x);
      checkAvailabilityAddSite(jx, o.jitterY(y));
    }
    checkAvailabilityAddSite(_w - 1, o.jitterY(y));
  }
  for (int x = 0; x < _w; x = lineStep(x, s2)) checkAvailabilityAddSite(o.jitterX(x), _h - 1);
}

// --- thinning ---

int Dizor::simplify(uint32_t limit) {
  const size_t n = _originalSites.size();
  if (n < limit) return 0;
  clearProxys();
  _sites.clear();
  const double step = static_cast<double>(n) / limit;
  // Which sites a fractional stride keeps is part of the picture.
  // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter)
  for (double i = static_cast<double>(n) - step; i > step; i -= step) {
    Site* s = _originalSites[static_cast<size_t>(i)];
    _sites.push_back(s);
    occupyProxySpot(s->x, s->y);
  }
  return 1;
}

void Dizor::capSites(uint32_t limit) {
  _originalSites = _sites;
  _mustSaveSitesBeforeChangingDensity = simplify(limit);
  if (_mustSaveSitesBeforeChangingDensity == 1) {
    addBounds();
  }
  // The records the previous saved list alone held are in no list any more.
  _sitePool.reclaimUnlisted(_sites, _originalSites, sitesInRadius);
}

void Dizor::capSitesSaveOriginal(double density) {
  if (_mustSaveSitesBeforeChangingDensity == 1) {
    _originalSites = _sites;
    _mustSaveSitesBeforeChangingDensity = 0;
  }
  if (density < 1) {
    const double limit = static_cast<double>(_originalSites.size()) * std::max(density, 0.0);
    simplify(static_cast<uint32_t>(limit));
    addBounds();
    _mustSaveSitesBeforeChangingDensity = 0;
  } else {
    // Back to the full list, stamped and drawn again like every listed site.
    _sites = _originalSites;
    clearProxys();
    for (const Site* s : _sites) occupyProxySpot(s->x, s->y);
  }
  // A replaced saved list, and border sites the previous step added, may be in no list now.
  _sitePool.reclaimUnlisted(_sites, _originalSites, sitesInRadius);
}

}  // namespace vexelon
