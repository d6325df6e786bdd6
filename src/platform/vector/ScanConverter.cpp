#include "platform/vector/ScanConverter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <string>

namespace vexelon {
namespace {

// ∫₀ᵘ clamp(v, 0, 1) dv: how much of a pixel column lies left of a point u past its left side,
// integrated along u.
double integralOfClamp(double u) {
  if (u <= 0) return 0;
  if (u <= 1) return 0.5 * u * u;
  return u - 0.5;
}

int toCell(double v) {
  // Coordinates are clamped far inside the int range before they get here.
  return static_cast<int>(v);
}

}  // namespace

Status ScanConverter::reset(const Rect& window, RenderQuality quality) {
  _window = window;
  _centres = quality == RenderQuality::Low;
  _sign = 1;
  const size_t stride = static_cast<size_t>(window.width) + 1;
  const size_t cells = stride * static_cast<size_t>(window.height);
  try {
    if (_acc.size() < cells || _stride != stride) {
      _acc.assign(cells, 0);
      _stride = stride;
    }
    if (_rowMin.size() < static_cast<size_t>(window.height)) {
      _rowMin.assign(window.height, INT_MAX);
      _rowMax.assign(window.height, -1);
    }
    if (_coverage.size() < stride) _coverage.assign(stride, 0);
  } catch (const std::bad_alloc&) {
    _acc = {};
    _stride = 0;
    return makeError("out of memory for coverage rows " + std::to_string(window.width) +
                     " pixels wide");
  }
  _rowLo = INT_MAX;
  _rowHi = -1;
  return Ok{};
}

void ScanConverter::line(Point a, Point b) {
  if (!(a.y != b.y)) return;  // horizontal edges cover nothing
  int32_t sign = _sign;
  // Both shapes sharing an edge walk it the same way round, so their parts cancel exactly.
  if (a.y > b.y) {
    std::swap(a, b);
    sign = -sign;
  }
  const double top = std::max(a.y, static_cast<double>(_window.y));
  const double bottom = std::min(b.y, static_cast<double>(_window.y + _window.height));
  if (!(top < bottom)) return;
  const double slope = (b.x - a.x) / (b.y - a.y);
  if (_centres) {
    // The rows whose centre lies in [a.y, b.y); the edge crosses it at xc and the pixels whose
    // centre is at or right of xc are inside.
    const int first = toCell(std::ceil(top - 0.5));
    const int end = toCell(std::ceil(bottom - 0.5));
    for (int r = first; r < end; ++r) {
      const double yc = r + 0.5;
      if (yc < a.y || yc >= b.y) continue;
      const double xc = a.x + (yc - a.y) * slope;
      const double cell = std::ceil(xc - 0.5) - _window.x;
      if (cell >= _window.width) continue;
      add(r - _window.y, cell < 0 ? 0 : toCell(cell), sign * ONE);
    }
    return;
  }
  const int first = toCell(std::floor(top));
  const int end = toCell(std::ceil(bottom));
  for (int r = first; r < end; ++r) {
    const double ya = std::max(a.y, static_cast<double>(r));
    const double yb = std::min(b.y, static_cast<double>(r + 1));
    const double xa = ya == a.y ? a.x : a.x + (ya - a.y) * slope;
    const double xb = yb == b.y ? b.x : a.x + (yb - a.y) * slope;
    areaPiece(r - _window.y, xa, xb, yb - ya, sign);
  }
}

// The part of an edge inside one row, from xa at its top to xb at its bottom, dy high. Pixel p
// gains d·G(p + 1), G(t) being the mean over the piece of clamp(t − x, 0, 1); cell p holds the
// rounded total at p minus the one at p − 1, so the prefix sums are the rounded totals.
void ScanConverter::areaPiece(int row, double xa, double xb, double dy, int32_t sign) {
  const double d = dy * ONE;
  const auto full = static_cast<int32_t>(d + 0.5);
  const double xl = std::min(xa, xb);
  const double xr = std::max(xa, xb);
  const double lo = std::floor(xl);
  const double hi = std::floor(xr);
  const double left = _window.x;
  if (hi < left) {
    add(row, 0, sign * full);
    return;
  }
  if (lo >= left + _window.width) return;
  if (lo == hi) {
    const auto part = static_cast<int32_t>(d * (lo + 1 - 0.5 * (xa + xb)) + 0.5);
    const int cell = toCell(lo - left);
    add(row, cell, sign * part);
    add(row, cell + 1, sign * (full - part));
    return;
  }
  const double span = xr - xl;
  const double firstP = std::max(lo, left);
  const double lastP = std::min(hi + 1, left + _window.width - 1);
  int32_t prev = 0;
  for (double p = firstP; p <= lastP; ++p) {
    int32_t total = full;
    if (p <= hi) {
      const double t = p + 1;
      const double g = (integralOfClamp(t - xl) - integralOfClamp(t - xr)) / span;
      total = static_cast<int32_t>(d * g + 0.5);
    }
    add(row, toCell(p - left), sign * (total - prev));
    prev = total;
  }
}

void ScanConverter::sweep(FillRule rule, CoverageSink& sink) {
  constexpr float SCALE = 1.0F / ONE;
  const auto coverageOf = [rule](int32_t v) {
    uint32_t m = v < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(v)) : static_cast<uint32_t>(v);
    if (rule == FillRule::EvenOdd) {
      m &= 2 * ONE - 1;
      if (m > static_cast<uint32_t>(ONE)) m = 2 * ONE - m;
    } else if (m > static_cast<uint32_t>(ONE)) {
      m = ONE;
    }
    return static_cast<float>(m) * SCALE;
  };
  for (int r = _rowLo; r <= _rowHi; ++r) {
    const int c0 = _rowMin[r];
    const int c1 = _rowMax[r];
    if (c0 > c1) continue;
    int32_t* acc = &_acc[static_cast<size_t>(r) * _stride];
    float* out = _coverage.data();
    int32_t running = 0;
    for (int c = c0; c <= c1; ++c) {
      running += acc[c];
      acc[c] = 0;
      out[c - c0] = coverageOf(running);
    }
    int end = c1 + 1;
    if (running != 0) {
      // The shape goes on past the window's right side.
      const float v = coverageOf(running);
      for (int c = end; c < _window.width; ++c) out[c - c0] = v;
      end = _window.width;
    }
    _rowMin[r] = INT_MAX;
    _rowMax[r] = -1;
    sink.row(_window.y + r, _window.x + c0, end - c0, out);
  }
  _rowLo = INT_MAX;
  _rowHi = -1;
}

}  // namespace vexelon
