#include "platform/vector/ScanConverter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <string>

namespace vexelon {
namespace {

// ∫₀ᵘ clamp(v, 0, 1) dv: how much of a pixel column lies left of a point u past its left side,
// integrated along u. Without branches: the pieces' cells are not predictable.
double integralOfClamp(double u) {
  const double v = std::min(std::max(u, 0.0), 1.0);
  return 0.5 * v * v + std::max(u - 1, 0.0);
}

// Less than this many units of coverage is rounding, not area.
constexpr int32_t NOISE = 16;

int toCell(double v) {
  // Coordinates are clamped far inside the int range before they get here.
  return static_cast<int>(v);
}

struct Cells {
  int first, last;
};

// std::floor for coordinates (clamped far inside the int range), but for the sign of a zero,
// which nothing here tells apart; baseline x86-64 has no rounding instruction.
double floorOf(double v) {
  const auto t = static_cast<double>(static_cast<int64_t>(v));
  return t > v ? t - 1 : t;
}

// The part of an edge inside one row, from xa at its top to xb at its bottom, dy high. Pixel p
// gains d·G(p + 1), G(t) being the mean over the piece of clamp(t − x, 0, 1); cell p holds the
// rounded total at p minus the one at p − 1, so the prefix sums are the rounded totals. Cell
// `width` is scratch past the window. Returns the cells it touched, none when first > last.
// add(cell, units) lays the units into the cell (with the edge's sign or weights).
template <typename Add>
Cells areaPiece(Add&& add, double left, double right, double xa, double xb, double dy) {
  const double d = dy * ScanConverter::ONE;
  const auto full = static_cast<int32_t>(d + 0.5);
  const double xl = std::min(xa, xb);
  const double xr = std::max(xa, xb);
  const double lo = floorOf(xl);
  const double hi = floorOf(xr);
  if (hi < left) {
    add(0, full);  // everything left of the window carries into its first pixel
    return {0, 0};
  }
  if (lo >= right) return {0, -1};
  if (lo == hi) {
    const auto part = static_cast<int32_t>(d * (lo + 1 - 0.5 * (xa + xb)) + 0.5);
    const int cell = toCell(lo - left);
    add(cell, part);
    add(cell + 1, full - part);
    return {cell, cell + 1};
  }
  const double inverseSpan = 1 / (xr - xl);
  const double firstP = std::max(lo, left);
  const int first = toCell(firstP - left);
  const int last = toCell(std::min(hi, right - 1) - left);
  int32_t prev = 0;
  double t = firstP + 1;
  // Before the last cell the piece lies wholly right of t, where the second integral is 0.
  for (int c = first; c < last; ++c, t += 1) {
    const double g = integralOfClamp(t - xl) * inverseSpan;
    const auto total = static_cast<int32_t>(d * g + 0.5);
    add(c, total - prev);
    prev = total;
  }
  const double g = (integralOfClamp(t - xl) - integralOfClamp(t - xr)) * inverseSpan;
  const auto total = static_cast<int32_t>(d * g + 0.5);
  add(last, total - prev);
  // The cell after the piece completes its height exactly.
  add(last + 1, full - total);
  return {first, last + 1};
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
      _weighted.assign(cells, Weights{});
      _stride = stride;
    }
    if (_rowMin.size() < static_cast<size_t>(window.height)) {
      _rowMin.assign(window.height, INT_MAX);
      _rowMax.assign(window.height, -1);
    }
    if (_coverage.size() < stride) _coverage.assign(stride, 0);
  } catch (const std::bad_alloc&) {
    _acc = {};
    _weighted = {};
    _stride = 0;
    return makeError("out of memory for coverage rows " + std::to_string(window.width) +
                     " pixels wide");
  }
  _rowLo = INT_MAX;
  _rowHi = -1;
  return Ok{};
}

void ScanConverter::line(Point a, Point b) {
  int32_t* acc = _acc.data();
  walk(a, b, _sign, [acc](size_t at, int32_t units) { acc[at] += units; });
}

void ScanConverter::line(Point a, Point b, const Weights& w) {
  uint64_t* acc = &_weighted.data()->v[0];
  const uint64_t w0 = w.v[0], w1 = w.v[1];
  walk(a, b, 1, [acc, w0, w1](size_t at, int32_t units) {
    const auto u = static_cast<uint64_t>(int64_t{units});
    // Two multiplications of the integer unit: vector ones would cost more on baseline x86-64.
    uint64_t m0 = u * w0, m1 = u * w1;
    asm("" : "+r"(m0), "+r"(m1));
    acc[2 * at] += m0;
    acc[2 * at + 1] += m1;
  });
}

template <typename Add>
void ScanConverter::walk(Point a, Point b, int32_t sign, Add&& add) {
  if (!(a.y != b.y)) return;  // horizontal edges cover nothing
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
      const int c = cell < 0 ? 0 : toCell(cell);
      add(static_cast<size_t>(r - _window.y) * _stride + c, sign * ONE);
      track(r - _window.y, c, c);
    }
    return;
  }
  const int first = toCell(std::floor(top));
  const int end = toCell(std::ceil(bottom));
  const double left = _window.x;
  const double right = left + _window.width;
  size_t row = static_cast<size_t>(first - _window.y) * _stride;
  const double y0 = std::max(a.y, static_cast<double>(first));
  // Each row starts where the one above ended.
  double xa = y0 == a.y ? a.x : a.x + (y0 - a.y) * slope;
  double ya = y0;
  for (int r = first; r < end; ++r, row += _stride) {
    const double yb = std::min(b.y, static_cast<double>(r + 1));
    const double xb = yb == b.y ? b.x : a.x + (yb - a.y) * slope;
    const auto put = [&](int cell, int32_t units) { add(row + cell, sign * units); };
    const Cells c = areaPiece(put, left, right, xa, xb, yb - ya);
    if (c.first <= c.last) {
      const int rr = r - _window.y;
      _rowMin[rr] = std::min(_rowMin[rr], c.first);
      _rowMax[rr] = std::max(_rowMax[rr], c.last);
    }
    xa = xb;
    ya = yb;
  }
  _rowLo = std::min(_rowLo, first - _window.y);
  _rowHi = std::max(_rowHi, end - 1 - _window.y);
}

void ScanConverter::sweep(FillRule rule, CoverageSink& sink) {
  constexpr float SCALE = 1.0F / ONE;
  const auto coverageOf = [rule](int32_t v) {
    int32_t m = std::abs(v);
    if (rule == FillRule::EvenOdd) {
      m &= 2 * ONE - 1;
      m = std::min(m, 2 * ONE - m);
    } else {
      m = std::min(m, ONE);
    }
    // The rounding of the edges' parts leaves a few units where nothing is covered.
    m = m < NOISE ? 0 : m;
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
    int end = std::min(c1 + 1, _window.width);
    if (c1 < _window.width && coverageOf(running) != 0) {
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
