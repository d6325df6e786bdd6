// A quadtree over the grayscale: a zone whose brightness varies is split into quarters, and the
// corners of the zones that are left are marked.
#include "generators/FractalDivGenerator.h"

#include <array>
#include <cmath>

namespace vexelon {

const BitmapData* FractalDivGenerator::_src = nullptr;
BitmapData* FractalDivGenerator::_dst = nullptr;
FractalDivGenerator::Zone FractalDivGenerator::_zone;

namespace {
constexpr uint32_t BLACK = 0xFF000000;
constexpr uint32_t WHITE_RGB = 0xFFFFFF;

// A zone's pixel edges: its real coordinates truncated, as for its corner marks. The quarters
// of a zone therefore cover exactly its pixels, each once.
int edge(double v) {
  return static_cast<int>(v);
}
}  // namespace

std::vector<uint32_t> FractalDivGenerator::apply(const BitmapData& src, Generator& scratch) {
  const int w = src.width();
  const int h = src.height();
  // Only an empty source (or no memory for the marker picture) fails here; it has no pixels.
  if (!scratch.ofscr0.recycleAndFill(w, h, src.transparent(), 0)) return {};
  _src = &src;
  _dst = &scratch.ofscr0;
  _zone = {0, 0, static_cast<double>(w), static_cast<double>(h)};
  _dst->fillRect({0, 0, w, h}, BLACK);
  divideCheck(0, 0, w, h);
  // Both pictures belong to the caller; nothing may reach them after this call.
  std::vector<uint32_t> marks = _dst->getVector();
  _src = nullptr;
  _dst = nullptr;
  return marks;
}

void FractalDivGenerator::divideCheck(double zoneX, double zoneY, double zoneWidth,
                                      double zoneHeight) {
  _zone = {zoneX, zoneY, zoneWidth, zoneHeight};
  if (zoneWidth <= MINIMUM_SIZE || zoneHeight <= MINIMUM_SIZE) {
    draw(_zone);
    return;
  }
  if (getStandardDeviation(_zone) > THRESHOLD) {
    const double hw = zoneWidth / 2;
    const double hh = zoneHeight / 2;
    divideCheck(zoneX, zoneY, hw, hh);
    divideCheck(zoneX + hw, zoneY, hw, hh);
    divideCheck(zoneX, zoneY + hh, hw, hh);
    divideCheck(zoneX + hw, zoneY + hh, hw, hh);
  } else {
    draw(_zone);
  }
}

double FractalDivGenerator::getStandardDeviation(const Zone& zone) {
  // The red-channel histogram of the zone's pixels, counted here rather than through the
  // picture's four-channel histogram: the counts are the same and only one channel is needed.
  std::array<uint32_t, 256> count{};
  const int x0 = edge(zone.x), x1 = edge(zone.x + zone.width);
  const int y0 = edge(zone.y), y1 = edge(zone.y + zone.height);
  const uint32_t* px = _src->pixels().data();
  const auto stride = static_cast<size_t>(_src->width());
  for (int y = y0; y < y1; ++y) {
    const uint32_t* row = px + static_cast<size_t>(y) * stride;
    for (int x = x0; x < x1; ++x) ++count[(row[x] >> 16) & 0xFF];
  }

  // Normalised by the real area, not by the pixels counted: a zone with fractional bounds can
  // count more or fewer pixels than its area.
  const double area = zone.width * zone.height;
  double sum = 0;
  for (size_t i = 0; i < 256; ++i) sum += static_cast<double>(i) * count[i];
  const double mean = sum / area;
  double squares = 0;
  for (size_t i = 0; i < 256; ++i) {
    const double d = static_cast<double>(i) - mean;
    squares += d * d * count[i];
  }
  return std::sqrt(squares / area);
}

void FractalDivGenerator::draw(const Zone& zone) {
  // Corners on the right or bottom border fall outside and are dropped by setPixel.
  const int left = edge(zone.x), right = edge(zone.x + zone.width);
  const int top = edge(zone.y), bottom = edge(zone.y + zone.height);
  _dst->setPixel(left, top, WHITE_RGB);
  _dst->setPixel(right, top, WHITE_RGB);
  _dst->setPixel(right, bottom, WHITE_RGB);
  _dst->setPixel(left, bottom, WHITE_RGB);
}

}  // namespace vexelon
