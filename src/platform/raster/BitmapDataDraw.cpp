// Drawing one picture into another through an affine matrix.
//
// Every destination pixel centre is mapped back into the source. Without smoothing the source
// pixel under it is taken (nearest). With smoothing, axis-aligned draws (the common case: fitting
// a photo to the screen, halving) are resampled separably, averaging each destination pixel's
// whole footprint when reducing (an area filter, so fine patterns turn into their mean instead of
// aliasing) and interpolating bilinearly when enlarging. Other matrices sample bilinearly, from an
// area-reduced copy of the source when the matrix shrinks by more than half.

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/raster/BitmapData.h"
#include "platform/raster/ParallelFor.h"
#include "platform/raster/PixelOps.h"

namespace vexelon {

namespace {

using pixel::ALPHA_MASK;

// A colour transform as four lookup tables, applied to sampled source pixels.
class ColorLut {
 public:
  explicit ColorLut(const ColorTransform* t) {
    if (t == nullptr) return;
    _active = true;
    for (int c = 0; c < 256; ++c) {
      _a[c] = static_cast<uint8_t>(pixel::toChannel(c * t->alphaMultiplier + t->alphaOffset));
      _r[c] = static_cast<uint8_t>(pixel::toChannel(c * t->redMultiplier + t->redOffset));
      _g[c] = static_cast<uint8_t>(pixel::toChannel(c * t->greenMultiplier + t->greenOffset));
      _b[c] = static_cast<uint8_t>(pixel::toChannel(c * t->blueMultiplier + t->blueOffset));
    }
  }
  bool active() const { return _active; }
  uint32_t apply(uint32_t p) const {
    if (!_active) return p;
    return pixel::pack(_a[pixel::alpha(p)], _r[pixel::red(p)], _g[pixel::green(p)],
                       _b[pixel::blue(p)]);
  }

 private:
  bool _active = false;
  std::array<uint8_t, 256> _a{}, _r{}, _g{}, _b{};
};

inline void composite(uint32_t& dst, uint32_t src, const ColorLut& lut, uint32_t force) {
  dst = pixel::blendOver(dst, lut.apply(src)) | force;
}

// Narrows [lo, hi) to the columns x whose value base + step·x may lie in [0, limit); the caller
// still tests each pixel, so the bounds only need to be generous.
void narrow(double base, double step, double limit, int& lo, int& hi) {
  if (step == 0) {
    if (!(base >= 0 && base < limit)) hi = lo;
    return;
  }
  double t1 = -base / step;
  double t2 = (limit - base) / step;
  if (t1 > t2) std::swap(t1, t2);
  t1 = std::clamp(t1, -1e9, 1e9);
  t2 = std::clamp(t2, -1e9, 1e9);
  lo = std::max(lo, static_cast<int>(std::floor(t1)) - 1);
  hi = std::min(hi, static_cast<int>(std::ceil(t2)) + 2);
}

// Four 8-bit channels spread into 16-bit lanes of a 64-bit word (blue, red, green, alpha).
constexpr uint64_t LANES16 = 0x00FF00FF00FF00FFull;
constexpr uint64_t HALF16 = 0x0080008000800080ull;
inline uint64_t spread16(uint32_t p) {
  return (p & 0x00FF00FFu) | (static_cast<uint64_t>(p & 0xFF00FF00u) << 24);
}
inline uint32_t gather16(uint64_t v) {
  return static_cast<uint32_t>(v & 0x00FF00FFu) | static_cast<uint32_t>((v >> 24) & 0xFF00FF00u);
}

// Bilinear mix with weights in 1/256: exact when fx = fy = 0. Right for any four pixels of equal
// alpha; unequal alphas need the premultiplied mix below.
inline uint32_t mixEqualAlpha(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx,
                              uint32_t fy) {
  const uint64_t top = ((spread16(p00) * (256 - fx) + spread16(p01) * fx + HALF16) >> 8) & LANES16;
  const uint64_t bot = ((spread16(p10) * (256 - fx) + spread16(p11) * fx + HALF16) >> 8) & LANES16;
  return gather16(((top * (256 - fy) + bot * fy + HALF16) >> 8) & LANES16);
}

// Colours weighted by their alpha so that transparent pixels do not bleed their colour in.
uint32_t mixPremultiplied(const std::array<uint32_t, 4>& p, const std::array<uint32_t, 4>& w) {
  uint64_t a = 0, r = 0, g = 0, b = 0;
  for (int i = 0; i < 4; ++i) {
    const uint64_t wa = static_cast<uint64_t>(w[i]) * pixel::alpha(p[i]);
    a += wa;
    r += wa * pixel::red(p[i]);
    g += wa * pixel::green(p[i]);
    b += wa * pixel::blue(p[i]);
  }
  if (a == 0) return 0;
  const uint64_t half = a / 2;
  return pixel::pack(static_cast<uint32_t>((a + 32768) >> 16),
                     static_cast<uint32_t>((r + half) / a), static_cast<uint32_t>((g + half) / a),
                     static_cast<uint32_t>((b + half) / a));
}

// A source as the bilinear sampler sees it: possibly a reduced copy, whose coverage limits are
// those of the full-size source expressed in the copy's pixels.
struct SampleSource {
  const uint32_t* px;
  int w, h;
  double limitX, limitY;
};

inline uint32_t sampleBilinear(const SampleSource& s, double u, double v) {
  const double sx = std::clamp(u - 0.5, 0.0, static_cast<double>(s.w - 1));
  const double sy = std::clamp(v - 0.5, 0.0, static_cast<double>(s.h - 1));
  int x0 = static_cast<int>(sx);
  int y0 = static_cast<int>(sy);
  uint32_t fx = static_cast<uint32_t>((sx - x0) * 256 + 0.5);
  uint32_t fy = static_cast<uint32_t>((sy - y0) * 256 + 0.5);
  if (fx == 256) ++x0, fx = 0;
  if (fy == 256) ++y0, fy = 0;
  const int x1 = std::min(x0 + 1, s.w - 1);
  const int y1 = std::min(y0 + 1, s.h - 1);
  const uint32_t* r0 = s.px + static_cast<size_t>(y0) * s.w;
  const uint32_t* r1 = s.px + static_cast<size_t>(y1) * s.w;
  const uint32_t p00 = r0[x0], p01 = r0[x1], p10 = r1[x0], p11 = r1[x1];
  if ((((p00 ^ p01) | (p00 ^ p10) | (p00 ^ p11)) & ALPHA_MASK) == 0) {
    return mixEqualAlpha(p00, p01, p10, p11, fx, fy);
  }
  return mixPremultiplied({p00, p01, p10, p11},
                          {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy});
}

// Source taps of one axis for a run of destination indices: weights in 1/65536 summing to 65536.
struct Taps {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<int> offset;
  std::vector<uint32_t> weight;

  void add(int start, const std::vector<double>& w) {
    // Fixed-point weights that sum exactly to one, the rounding slack given to the largest.
    first.push_back(start);
    count.push_back(static_cast<int>(w.size()));
    offset.push_back(static_cast<int>(weight.size()));
    int64_t sum = 0;
    size_t biggest = 0;
    for (size_t i = 0; i < w.size(); ++i) {
      const auto q = static_cast<uint32_t>(std::lround(w[i] * 65536));
      weight.push_back(q);
      sum += q;
      if (w[i] > w[biggest]) biggest = i;
    }
    weight[offset.back() + biggest] += static_cast<uint32_t>(65536 - sum);
  }
};

// Destination index x covers source coordinates [scale·x + shift, scale·(x + 1) + shift).
Taps makeTaps(double scale, double shift, int d0, int d1, int srcLen) {
  Taps taps;
  std::vector<double> w;
  for (int x = d0; x < d1; ++x) {
    w.clear();
    const double ua = scale * x + shift, ub = scale * (x + 1) + shift;
    if (std::abs(scale) > 1) {
      // Reduction: the mean over the footprint.
      const double lo = std::max(std::min(ua, ub), 0.0);
      const double hi = std::min(std::max(ua, ub), static_cast<double>(srcLen));
      if (hi > lo) {
        const int i0 = static_cast<int>(std::floor(lo));
        const int i1 = std::min(static_cast<int>(std::ceil(hi)), srcLen);
        for (int i = i0; i < i1; ++i) {
          w.push_back((std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i))) / (hi - lo));
        }
        taps.add(i0, w);
        continue;
      }
    }
    // Enlargement (or a footprint outside the source): bilinear about the pixel centre.
    const double c =
        std::clamp((ua + ub) / 2 - 0.5, 0.0, static_cast<double>(std::max(srcLen - 1, 0)));
    const int i0 = static_cast<int>(c);
    const double f = c - i0;
    if (f * 65536 < 0.5 || i0 + 1 >= srcLen) {
      taps.add(i0, {1.0});
    } else if ((1 - f) * 65536 < 0.5) {
      taps.add(i0 + 1, {1.0});
    } else {
      taps.add(i0, {1 - f, f});
    }
  }
  return taps;
}

// Blue and red, green and alpha in 32-bit lanes: room for an 8-bit value times a 16-bit weight.
inline uint64_t lanesBR(uint32_t p) {
  return (p & 0xFFu) | (static_cast<uint64_t>(p & 0xFF0000u) << 16);
}
inline uint64_t lanesGA(uint32_t p) {
  return ((p >> 8) & 0xFFu) | (static_cast<uint64_t>(p & 0xFF000000u) << 8);
}
constexpr uint64_t HALF32 = 0x0000800000008000ull;
inline uint32_t fromLanes(uint64_t br, uint64_t ga) {
  br = (br + HALF32) >> 16;
  ga = (ga + HALF32) >> 16;
  return pixel::pack(static_cast<uint32_t>(ga >> 32) & 0xFF, static_cast<uint32_t>(br >> 32) & 0xFF,
                     static_cast<uint32_t>(ga) & 0xFF, static_cast<uint32_t>(br) & 0xFF);
}

struct Premul {
  float a, r, g, b;
};

// Destination rows are made in strips: each strip's source rows are first combined vertically
// (long contiguous runs, cheap), then each resulting row is filtered horizontally.
constexpr int STRIP_ROWS = 16;

// Resamples src separably onto the destination rectangle [dx0, dx1) × [dy0, dy1), where
// destination x covers source columns [sx·x + tx, sx·(x + 1) + tx), and likewise for y; each
// axis averages the footprint when reducing and interpolates when enlarging. Hands every
// finished row, unpremultiplied, to sink(y, pixels); rows may arrive from several threads.
template <typename Sink>
void resample(const BitmapData& src, double sx, double tx, int dx0, int dx1, double sy, double ty,
              int dy0, int dy1, const Sink& sink) {
  const int sw = src.width(), sh = src.height();
  const std::span<const uint32_t> px = src.pixels();
  Taps hx = makeTaps(sx, tx, dx0, dx1, sw);
  const Taps vy = makeTaps(sy, ty, dy0, dy1, sh);
  const int colBegin = *std::min_element(hx.first.begin(), hx.first.end());
  int colEnd = 0;
  int64_t hTaps = 0, vTaps = 0;
  for (size_t i = 0; i < hx.first.size(); ++i) {
    colEnd = std::max(colEnd, hx.first[i] + hx.count[i]);
    hx.first[i] -= colBegin;  // columns of the intermediate rows from here on
    hTaps += hx.count[i];
  }
  for (int c : vy.count) vTaps += c;
  const size_t cols = static_cast<size_t>(colEnd - colBegin);
  const size_t mw = static_cast<size_t>(dx1 - dx0);
  const int outH = dy1 - dy0;
  const int strips = (outH + STRIP_ROWS - 1) / STRIP_ROWS;
  const int workers = parallelWorkers(vTaps * static_cast<int64_t>(cols) + hTaps * outH, strips);
  const bool opaque = !src.transparent();

  // Scratch per thread, allocated here so that no thread has to.
  struct Scratch {
    std::vector<uint32_t> acc, mid, out;
    std::vector<Premul> midP;
  };
  std::vector<Scratch> scratch(static_cast<size_t>(workers));
  for (Scratch& sc : scratch) {
    sc.out.resize(mw);
    if (opaque) {
      sc.acc.resize(cols * 4);
      sc.mid.resize(cols);
    } else {
      sc.midP.resize(cols);
    }
  }

  parallelFor(strips, workers, [&](int worker, int strip) {
    Scratch& sc = scratch[static_cast<size_t>(worker)];
    const int j0 = strip * STRIP_ROWS, j1 = std::min(j0 + STRIP_ROWS, outH);
    for (int j = j0; j < j1; ++j) {
      const uint32_t* vw = vy.weight.data() + vy.offset[j];
      const uint32_t* row0 = px.data() + static_cast<size_t>(vy.first[j]) * sw + colBegin;
      if (opaque) {
        // Vertical: byte-wise sums of whole rows, weights in 1/65536.
        if (vy.count[j] == 1) {
          std::copy(row0, row0 + cols, sc.mid.begin());
        } else {
          std::fill(sc.acc.begin(), sc.acc.end(), 0);
          for (int k = 0; k < vy.count[j]; ++k) {
            const auto* b = reinterpret_cast<const uint8_t*>(row0 + static_cast<size_t>(k) * sw);
            const uint32_t w = vw[k];
            uint32_t* acc = sc.acc.data();
            for (size_t i = 0; i < cols * 4; ++i) acc[i] += w * b[i];
          }
          auto* m = reinterpret_cast<uint8_t*>(sc.mid.data());
          for (size_t i = 0; i < cols * 4; ++i) {
            m[i] = static_cast<uint8_t>((sc.acc[i] + 32768) >> 16);
          }
        }
        // Horizontal, two channels to a 64-bit word.
        for (size_t x = 0; x < mw; ++x) {
          const uint32_t* p = sc.mid.data() + hx.first[x];
          const uint32_t* w = hx.weight.data() + hx.offset[x];
          uint64_t br = 0, ga = 0;
          for (int k = 0, n = hx.count[x]; k < n; ++k) {
            br += lanesBR(p[k]) * w[k];
            ga += lanesGA(p[k]) * w[k];
          }
          sc.out[x] = fromLanes(br, ga);
        }
      } else {
        // Premultiplied, so that transparent pixels weigh nothing.
        std::fill(sc.midP.begin(), sc.midP.end(), Premul{0, 0, 0, 0});
        for (int k = 0; k < vy.count[j]; ++k) {
          const uint32_t* r = row0 + static_cast<size_t>(k) * sw;
          const auto w = static_cast<float>(vw[k]);
          for (size_t i = 0; i < cols; ++i) {
            const uint32_t p = r[i];
            const float wa = w * static_cast<float>(pixel::alpha(p));
            Premul& m = sc.midP[i];
            m.a += wa;
            m.r += wa * static_cast<float>(pixel::red(p));
            m.g += wa * static_cast<float>(pixel::green(p));
            m.b += wa * static_cast<float>(pixel::blue(p));
          }
        }
        for (size_t x = 0; x < mw; ++x) {
          const Premul* p = sc.midP.data() + hx.first[x];
          const uint32_t* w = hx.weight.data() + hx.offset[x];
          double a = 0, r = 0, g = 0, b = 0;
          for (int k = 0, n = hx.count[x]; k < n; ++k) {
            a += static_cast<double>(w[k]) * p[k].a;
            r += static_cast<double>(w[k]) * p[k].r;
            g += static_cast<double>(w[k]) * p[k].g;
            b += static_cast<double>(w[k]) * p[k].b;
          }
          sc.out[x] = a > 0 ? pixel::pack(pixel::toChannel(a / (65536.0 * 65536.0)),
                                          pixel::toChannel(r / a), pixel::toChannel(g / a),
                                          pixel::toChannel(b / a))
                            : 0;
        }
      }
      sink(dy0 + j, sc.out.data());
    }
  });
}

bool plainCopy(const Matrix& m, const ColorLut& lut) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && !lut.active() &&
         m.tx == std::floor(m.tx) && m.ty == std::floor(m.ty) && std::abs(m.tx) < 1e9 &&
         std::abs(m.ty) < 1e9;
}

// Row y of the whole draw samples at the same coordinates whatever window it falls in: the
// window's rows and columns are numbered as the whole picture's before anything is computed.
void drawNearest(BitmapData& dst, const BitmapData& src, const Matrix& inv, const ColorLut& lut,
                 int originX, int originY, int rowWorkers) {
  const uint32_t force = dst.transparent() ? 0 : ALPHA_MASK;
  const int sw = src.width(), sh = src.height();
  const std::span<const uint32_t> in = src.pixels();
  const std::span<uint32_t> pixels = dst.pixels();
  const int width = dst.width();
  const int64_t x0 = originX;
  const int64_t x1 = x0 + width;
  // A shift by whole pixels (the backgrounds laid under every render) takes each source row
  // straight across: the same pixels as below, with no coordinate worked out per pixel.
  const bool whole = inv.a == 1 && inv.b == 0 && inv.c == 0 && inv.d == 1 &&
                     std::abs(inv.tx) < 1e9 && std::abs(inv.ty) < 1e9 &&
                     inv.tx == std::floor(inv.tx) && inv.ty == std::floor(inv.ty);
  if (whole) {
    const auto dx = static_cast<int64_t>(inv.tx);
    const auto dy = static_cast<int64_t>(inv.ty);
    const int64_t lo = std::max<int64_t>(x0, -dx);
    const int64_t hi = std::min<int64_t>(x1, sw - dx);
    parallelFor(dst.height(), rowWorkers, [&](int, int row) {
      const int64_t v = int64_t{originY} + row + dy;
      if (v < 0 || v >= sh) return;
      const uint32_t* from = in.data() + static_cast<size_t>(v) * sw;
      uint32_t* out = pixels.data() + static_cast<size_t>(row) * width;
      for (int64_t x = lo; x < hi; ++x) {
        composite(out[x - x0], from[x + dx], lut, force);
      }
    });
    return;
  }
  parallelFor(dst.height(), rowWorkers, [&](int, int row) {
    const double y = static_cast<double>(int64_t{originY} + row);
    const double u0 = inv.a * 0.5 + inv.c * (y + 0.5) + inv.tx;
    const double v0 = inv.b * 0.5 + inv.d * (y + 0.5) + inv.ty;
    int lo = static_cast<int>(std::clamp<int64_t>(x0, INT_MIN, INT_MAX));
    int hi = static_cast<int>(std::clamp<int64_t>(x1, INT_MIN, INT_MAX));
    narrow(u0, inv.a, sw, lo, hi);
    narrow(v0, inv.b, sh, lo, hi);
    lo = static_cast<int>(std::max<int64_t>(lo, x0));
    hi = static_cast<int>(std::min<int64_t>(hi, x1));
    uint32_t* out = pixels.data() + static_cast<size_t>(row) * width;
    for (int x = lo; x < hi; ++x) {
      const double u = u0 + inv.a * x, v = v0 + inv.b * x;
      if (!(u >= 0 && v >= 0 && u < sw && v < sh)) continue;
      const uint32_t p = in[static_cast<size_t>(v) * sw + static_cast<size_t>(u)];
      composite(out[x - x0], p, lut, force);
    }
  });
}

}  // namespace

void BitmapData::drawWindow(const BitmapData& src, const Matrix& matrix,
                            const ColorTransform* colorTransform, int originX, int originY) {
  if (src.empty() || empty()) return;
  if (&src == this) {
    const BitmapData copy = clone();
    drawWindow(copy, matrix, colorTransform, originX, originY);
    return;
  }
  const ColorLut lut(colorTransform);
  if (plainCopy(matrix, lut)) {
    const auto shift = [](double t, int origin) {
      return static_cast<int>(
          std::clamp<int64_t>(static_cast<int64_t>(t) - origin, INT_MIN, INT_MAX));
    };
    copyPixels(src, src.rect(), shift(matrix.tx, originX), shift(matrix.ty, originY), true);
    return;
  }
  Matrix inv = matrix;
  if (!inv.invert()) return;
  drawNearest(*this, src, inv, lut, originX, originY,
              parallelWorkers(static_cast<int64_t>(_width) * _height * 4, _height));
}

void BitmapData::draw(const BitmapData& src, const Matrix& matrix,
                      const ColorTransform* colorTransform, bool smoothing) {
  if (src.empty() || empty()) return;
  if (&src == this) {
    const BitmapData copy = clone();
    draw(copy, matrix, colorTransform, smoothing);
    return;
  }
  const ColorLut lut(colorTransform);
  const uint32_t force = _transparent ? 0 : ALPHA_MASK;
  const int sw = src._width, sh = src._height;

  // Whole-pixel translations are plain copies, with or without smoothing.
  if (plainCopy(matrix, lut)) {
    copyPixels(src, src.rect(), static_cast<int>(matrix.tx), static_cast<int>(matrix.ty), true);
    return;
  }

  Matrix inv = matrix;
  if (!inv.invert()) return;
  const double axisTolerance = 1e-9 * (std::abs(inv.a) + std::abs(inv.d));
  const bool axisAligned = std::abs(inv.b) <= axisTolerance && std::abs(inv.c) <= axisTolerance;

  // Rows are independent; large draws share them out.
  const int rowWorkers = parallelWorkers(static_cast<int64_t>(_width) * _height * 4, _height);
  if (!smoothing) {
    drawNearest(*this, src, inv, lut, 0, 0, rowWorkers);
    return;
  }

  if (axisAligned) {
    // Destination pixels whose centres fall inside the source: one rectangle.
    auto covered = [](double scale, double shift, int len, int limit, int& d0, int& d1) {
      d0 = len;
      d1 = 0;
      for (int i = 0; i < len; ++i) {
        const double u = scale * (i + 0.5) + shift;
        if (u >= 0 && u < limit) {
          d0 = std::min(d0, i);
          d1 = i + 1;
        }
      }
    };
    int dx0, dx1, dy0, dy1;
    covered(inv.a, inv.tx, _width, sw, dx0, dx1);
    covered(inv.d, inv.ty, _height, sh, dy0, dy1);
    if (dx0 >= dx1 || dy0 >= dy1) return;
    const size_t bw = static_cast<size_t>(dx1 - dx0);
    resample(src, inv.a, inv.tx, dx0, dx1, inv.d, inv.ty, dy0, dy1,
             [&](int y, const uint32_t* row) {
               uint32_t* out = _pixels.data() + static_cast<size_t>(y) * _width + dx0;
               for (size_t x = 0; x < bw; ++x) composite(out[x], row[x], lut, force);
             });
    return;
  }

  // Other matrices: bilinear. Shrinking by more than half, the source is first reduced by the
  // area filter to about the drawn size, so that bilinear sampling meets no detail finer than a
  // pixel.
  const double scaleX = std::hypot(matrix.a, matrix.b);
  const double scaleY = std::hypot(matrix.c, matrix.d);
  const double fx = scaleX < 0.5 ? 1 / scaleX : 1;
  const double fy = scaleY < 0.5 ? 1 / scaleY : 1;
  std::vector<uint32_t> reduced;
  SampleSource s{src._pixels.data(), sw, sh, static_cast<double>(sw), static_cast<double>(sh)};
  if (fx > 1 || fy > 1) {
    const int rw = std::max(1, static_cast<int>(std::ceil(sw / fx)));
    const int rh = std::max(1, static_cast<int>(std::ceil(sh / fy)));
    if (!pixel::tryResize(reduced, static_cast<size_t>(rw) * rh)) return;
    resample(src, fx, 0, 0, rw, fy, 0, 0, rh, [&](int y, const uint32_t* row) {
      std::copy(row, row + rw, reduced.begin() + static_cast<ptrdiff_t>(y) * rw);
    });
    s = {reduced.data(), rw, rh, sw / fx, sh / fy};
    // The reduced copy's pixel (i, j) stands for source (fx·i, fy·j).
    inv.a /= fx;
    inv.c /= fx;
    inv.tx /= fx;
    inv.b /= fy;
    inv.d /= fy;
    inv.ty /= fy;
  }
  parallelFor(_height, rowWorkers, [&](int, int y) {
    const double u0 = inv.a * 0.5 + inv.c * (y + 0.5) + inv.tx;
    const double v0 = inv.b * 0.5 + inv.d * (y + 0.5) + inv.ty;
    int lo = 0, hi = _width;
    narrow(u0, inv.a, s.limitX, lo, hi);
    narrow(v0, inv.b, s.limitY, lo, hi);
    uint32_t* out = _pixels.data() + static_cast<size_t>(y) * _width;
    for (int x = lo; x < hi; ++x) {
      const double u = u0 + inv.a * x, v = v0 + inv.b * x;
      if (!(u >= 0 && v >= 0 && u < s.limitX && v < s.limitY)) continue;
      composite(out[x], sampleBilinear(s, u, v), lut, force);
    }
  });
}

}  // namespace vexelon
