#include "platform/vector/SeamCloser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/vector/ScenePainter.h"

namespace vexelon {
namespace {

// cairo's rows of 8-bit pixels are padded to 4 bytes.
int maskStride(int width) {
  return (width + 3) & ~3;
}

// How far up and left of a pixel corner the union is sampled, in target pixels: far below what
// a pixel's coverage can resolve, far above cairo's 1/256 pixel precision.
constexpr double CORNER_SHIFT = 1.0 / 32;
// Far outside any picture, and row and column numbers stay well inside an int.
constexpr double MAX_COORD = 4'000'000;

// Marks the mask samples inside the triangle: sample (i, j) lies at (ox + i, oy + j), and a
// sample on an edge counts as inside.
void markTriangle(std::array<Point, 3> v, uint8_t* mask, int w, int h, int stride, double ox,
                  double oy) {
  std::sort(v.begin(), v.end(), [](Point p, Point q) { return p.y < q.y; });
  const Point a = v[0], b = v[1], c = v[2];
  // A flat triangle covers nothing, not even the samples on its line.
  if ((b.x - a.x) * (c.y - a.y) == (b.y - a.y) * (c.x - a.x)) return;
  const int j0 = std::max(0, static_cast<int>(std::ceil(a.y - oy)));
  const int j1 = std::min(h - 1, static_cast<int>(std::floor(c.y - oy)));
  // x along the long side a → c and along the two short ones, per unit of y.
  const double slopeAC = (c.x - a.x) / (c.y - a.y);
  const double slopeAB = b.y > a.y ? (b.x - a.x) / (b.y - a.y) : 0;
  const double slopeBC = c.y > b.y ? (c.x - b.x) / (c.y - b.y) : 0;
  for (int j = j0; j <= j1; ++j) {
    const double y = oy + j;
    const double x0 = a.x + slopeAC * (y - a.y);
    // Above b the short side is a → b, below it b → c; at b's height either gives b.x, or the
    // whole flat side when one is horizontal.
    double x1;
    double x2;
    if (y < b.y) {
      x1 = x2 = a.x + slopeAB * (y - a.y);
    } else if (y > b.y || c.y > b.y) {
      x1 = x2 = b.x + slopeBC * (y - b.y);
      if (y == b.y && b.y == a.y) x2 = a.x;
    } else {
      x1 = b.x;
      x2 = c.x;
    }
    const double left = std::min({x0, x1, x2});
    const double right = std::max({x0, x1, x2});
    const int i0 = std::max(0, static_cast<int>(std::ceil(left - ox)));
    const int i1 = std::min(w - 1, static_cast<int>(std::floor(right - ox)));
    if (i1 >= i0) std::memset(mask + static_cast<size_t>(j) * stride + i0, 255, i1 - i0 + 1);
  }
}

}  // namespace

Status SeamCloser::close(const VectorScene& scene, const Matrix& transform, uint32_t* layer,
                         int layerWidth, const Rect& r) {
  if (scene.opaqueFills < 2 || r.width <= 0 || r.height <= 0) return Ok{};
  // One sample per pixel corner: sample (i, j) lies just up and left of the corner (i, j) of r.
  const int mw = r.width + 1;
  const int mh = r.height + 1;
  const int stride = maskStride(mw);
  thread_local std::vector<uint8_t> mask;
  try {
    mask.assign(static_cast<size_t>(stride) * mh, 0);
  } catch (const std::bad_alloc&) {
    mask = {};
    return makeError("out of memory closing the seams of the vector layer");
  }
  // Triangles, the common case, are marked here; cairo marks whatever else is opaque.
  const double ox = r.x - CORNER_SHIFT;
  const double oy = r.y - CORNER_SHIFT;
  bool others = false;
  for (const VectorScene::Fill& f : scene.fills) {
    if (f.triangle) {
      std::array<Point, 3> v;
      for (int k = 0; k < 3; ++k) {
        const Point p = transform.transformPoint(f.corners[k]);
        v[k] = {std::clamp(p.x, -MAX_COORD, MAX_COORD), std::clamp(p.y, -MAX_COORD, MAX_COORD)};
      }
      markTriangle(v, mask.data(), mw, mh, stride, ox, oy);
    } else {
      others = others || f.opaque();
    }
  }
  if (others) {
    Status s = ScenePainter::paintOpaqueMask(scene, transform, mask.data(), mw, mh, stride,
                                             ox - 0.5, oy - 0.5);
    if (!s) return s;
  }
  // Beyond the picture's left and top edges nothing is drawn: take the union to go on there as
  // it does just inside, so that the first column and row get the same test as the last ones.
  if (r.x == 0) {
    for (int j = 0; j < mh; ++j)
      mask[static_cast<size_t>(j) * stride] = mask[static_cast<size_t>(j) * stride + 1];
  }
  if (r.y == 0) std::copy_n(&mask[stride], mw, mask.data());

  // c · 255 / a, rounded, as c · RECIPROCAL[a] >> 16.
  static const std::array<uint32_t, 256> RECIPROCAL = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t a = 1; a < 256; ++a) t[a] = (255U << 16) / a;
    return t;
  }();
  for (int y = 0; y < r.height; ++y) {
    uint32_t* row = layer + static_cast<size_t>(r.y + y) * layerWidth + r.x;
    const uint8_t* top = &mask[static_cast<size_t>(y) * stride];
    const uint8_t* bottom = top + stride;
    for (int x = 0; x < r.width; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      if (a == 0 || a == 255) continue;
      if ((top[x] & top[x + 1] & bottom[x] & bottom[x + 1]) == 0) continue;
      const uint32_t k = RECIPROCAL[a];
      const auto opaque = [k](uint32_t c) {
        return std::min<uint32_t>((c * k + 0x8000) >> 16, 255);
      };
      row[x] = 0xFF000000U | opaque((p >> 16) & 0xFF) << 16 | opaque((p >> 8) & 0xFF) << 8 |
               opaque(p & 0xFF);
    }
  }
  return Ok{};
}

}  // namespace vexelon
