// Canny, "A Computational Approach to Edge Detection" (1986), in one pass per stage: a Sobel
// gradient, non-maximum suppression across four directions, and hysteresis tracking with an
// explicit stack. Neighbours are taken on the flat pixel index, so a pixel at the start or end of
// a row reads its horizontal neighbours from the adjacent rows; the processed range keeps every
// such read inside the buffer.
#include "generators/CannyEdgeFastGenerator.h"

#include <algorithm>
#include <cmath>

namespace vexelon {

namespace {

// The angle approximation's constants, as literal doubles so that every platform rounds alike.
constexpr double P = 0.7853981633974483;  // π/4
constexpr double K1 = 4.319689898685965;  // 11π/8
constexpr double K2 = 5.890486225480862;  // 15π/8
constexpr int32_t HIGH_THRESHOLD = 30;    // a suppressed strength above this starts an edge
constexpr int32_t LOW_THRESHOLD = 15;     // and one above this continues it
constexpr size_t TRACK_START_LENGTH = 512;
constexpr uint32_t MARKED = 0xFFFFFFFF;

// The piecewise linear angle in units of π/4, truncated and folded into four classes.
int ratioClass(int64_t gx, int64_t gy) {
  const auto x = static_cast<double>(gx);
  const auto y = static_cast<double>(gy);
  double v;
  if (gy >= 0) {
    v = gx >= 0 ? (K1 - (P * (x - y)) / (x + y)) / P : (K2 - (P * (x + y)) / (y - x)) / P;
  } else if (gx >= 0) {
    v = (-K1 + (P * (x + y)) / (x - y)) / P;
  } else {
    // Kept apart so that a fused multiply-add cannot change the sum's rounding.
    volatile double scaled = P * ((x - y) / (-y - x));
    v = (-K2 + scaled) / P;
  }
  // 0 / 0 at a zero gradient gives NaN, which counts as 0; otherwise |v| < 9.
  const int32_t t = std::isnan(v) ? 0 : static_cast<int32_t>(v);
  return t & 3;
}

// Off the lines |gx| = 3·|gy| and |gy| = 3·|gx| the formula's value lies at least 1/4080 away
// from a whole number for Sobel gradients, so integer comparisons give its class; on the lines
// only its own rounding can tell. Equal to ratioClass for every gradient (checked exhaustively
// by the tests).
inline int fastClass(int64_t gx, int64_t gy) {
  const int64_t ax = gx < 0 ? -gx : gx;
  const int64_t ay = gy < 0 ? -gy : gy;
  // Arithmetic rather than selects, which the compiler turns into branches: on a photo the
  // class changes from pixel to pixel and they would mispredict.
  const int horizontal = ax > 3 * ay;
  const int vertical = ay > 3 * ax;
  const int diagonal = 1 | (static_cast<int>((gx ^ gy) < 0) << 1);  // 1, or 3 for opposite signs
  int c = (diagonal & -static_cast<int>(!(horizontal | vertical))) | (2 & -vertical);
  if ((ax == 3 * ay) | (ay == 3 * ax)) [[unlikely]] {
    c = (gx | gy) == 0 ? 0 : ratioClass(gx, gy);
  }
  return c;
}

}  // namespace

int CannyEdgeFastGenerator::directionClass(int gx, int gy) {
  return fastClass(gx, gy);
}

void CannyEdgeFastGenerator::apply(const BitmapData& src, std::vector<uint32_t>& dst) {
  const int64_t w = src.width();
  const int64_t h = src.height();
  const int64_t n = w * h;
  _buf0.assign(static_cast<size_t>(n), 0);
  dst.assign(static_cast<size_t>(n), 0);
  _trk.resize(TRACK_START_LENGTH);

  // Indices lo < i < hi. The upper bound (w − 1)·(h − 1) rather than (h − 1)·w leaves out the
  // last row and the end of the row above it.
  const int64_t lo = w + 4;
  const int64_t hi = (w - 1) * (h - 1);
  if (hi - lo < 2) return;

  const uint32_t* px = src.pixels().data();
  int32_t* buf = _buf0.data();
  uint32_t* out = dst.data();

  // Gradient: strength into dst, class into _buf0.
  for (int64_t i = hi - 1; i > lo; --i) {
    const uint32_t* t = px + i - w;
    const uint32_t* m = px + i;
    const uint32_t* b = px + i + w;
    const int32_t tl = static_cast<int32_t>(t[-1] & 0xFF), tc = static_cast<int32_t>(t[0] & 0xFF),
                  tr = static_cast<int32_t>(t[1] & 0xFF);
    const int32_t ml = static_cast<int32_t>(m[-1] & 0xFF), mr = static_cast<int32_t>(m[1] & 0xFF);
    const int32_t bl = static_cast<int32_t>(b[-1] & 0xFF), bc = static_cast<int32_t>(b[0] & 0xFF),
                  br = static_cast<int32_t>(b[1] & 0xFF);
    const int32_t gx = (tr + 2 * mr + br) - (tl + 2 * ml + bl);
    const int32_t gy = (bl + 2 * bc + br) - (tl + 2 * tc + tr);
    // A float root is quicker and its integer part is still exact up to 2·1020²: below a whole
    // number k the root of k² − 1 stays at least 1/2886 short of k, more than half a float step
    // there, so it never rounds up to k (checked for every value once).
    const auto len = static_cast<int32_t>(std::sqrt(static_cast<float>(gx * gx + gy * gy)));
    out[i] = static_cast<uint32_t>(len >> 1);
    buf[i] = fastClass(gx, gy);
  }

  // Suppression: keep a pixel at least as strong as both neighbours across its edge. Strengths
  // are read from dst, so the class in _buf0 can be overwritten in place.
  const int64_t across[4] = {1, w + 1, w, w - 1};
  for (int64_t i = hi - 1; i > lo; --i) {
    const int64_t o = across[buf[i]];
    const auto s = static_cast<int32_t>(out[i]);
    const int32_t rival =
        std::max(static_cast<int32_t>(out[i - o]), static_cast<int32_t>(out[i + o]));
    // A mask, not a select: the compiler turns a select into a branch, which mispredicts on
    // busy pictures.
    buf[i] = s & -static_cast<int32_t>(s >= rival);
  }

  // Hysteresis: flood from every strong pixel through the weak ones, zeroing _buf0 as pixels are
  // taken so that none is pushed twice.
  const int64_t ring[8] = {1, w + 1, w, w - 1, -1, -w - 1, -w, -w + 1};
  size_t top = 0;
  auto push = [&](int64_t q) {
    if (top == _trk.size()) {
      _trk.push_back(static_cast<int32_t>(q));
    } else {
      _trk[top] = static_cast<int32_t>(q);
    }
    ++top;
  };
  for (int64_t i = hi - 1; i > lo; --i) {
    if (buf[i] <= HIGH_THRESHOLD) continue;
    buf[i] = 0;
    push(i);
    while (top > 0) {
      const int64_t q = _trk[--top];
      if (!(q + 1 > w && q + 1 < n - w)) continue;
      for (const int64_t d : ring) {
        if (buf[q + d] > LOW_THRESHOLD) {
          buf[q + d] = 0;
          push(q + d);
        }
      }
      out[q] = MARKED;
    }
  }
}

}  // namespace vexelon
