#include "platform/vector/LayerPainter.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <new>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/vector/PathFlattening.h"

namespace vexelon {
namespace {

// Coverage sums of a run that pass 1 by no more than the rounding of their parts still tile.
constexpr float TILING_SLACK = 1e-4F;
// A stroke is drawn through tiles of the picture this many columns wide (and a strip high).
constexpr int64_t STROKE_TILE_COLUMNS = 4096;
// Fewer triangles in a run (one between two outlines, say) are painted sooner one at a time: a
// run painted by its edges resolves every pixel it touches at its end, inside or not.
constexpr size_t MIN_TILED_RUN = 8;

int64_t floorDiv(int64_t a, int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

int toInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

float channel(uint32_t rgb, int shift) {
  return static_cast<float>((rgb >> shift) & 0xFF) / 255.0F;
}

// An opacity as the 8-bit pictures keep it, so that a layer drawn here and one drawn into a
// picture first and laid on afterwards come out the same.
float opacity(double a) {
  return static_cast<float>(static_cast<int>(a * 65535 + 0.5) >> 8) / 255.0F;
}

// A colour along a two-stop gradient: τ at the picture's pixel centre (x + ½, y + ½) is
// ga·x + gb·y + gc. The colours mix unpremultiplied and are premultiplied afterwards.
struct Paint {
  bool gradient = false;
  float solid[4] = {0, 0, 0, 0};  // premultiplied
  double ga = 0, gb = 0, gc = 0;
  float c0[4] = {0, 0, 0, 0};  // r, g, b, a unpremultiplied
  float c1[4] = {0, 0, 0, 0};

  static Paint solidColor(uint32_t rgb, double alpha) {
    Paint p;
    const float a = opacity(alpha);
    p.solid[0] = channel(rgb, 16) * a;
    p.solid[1] = channel(rgb, 8) * a;
    p.solid[2] = channel(rgb, 0) * a;
    p.solid[3] = a;
    return p;
  }

  static Paint gradientFill(const GradientFill& g, const Matrix& inverse) {
    const double vx = g.end.x - g.start.x;
    const double vy = g.end.y - g.start.y;
    const double len2 = vx * vx + vy * vy;
    if (!(len2 > 0) || !std::isfinite(len2)) return solidColor(g.color1, g.alpha1);
    Paint p;
    p.gradient = true;
    p.ga = (vx * inverse.a + vy * inverse.b) / len2;
    p.gb = (vx * inverse.c + vy * inverse.d) / len2;
    p.gc = (vx * (inverse.tx - g.start.x) + vy * (inverse.ty - g.start.y)) / len2;
    p.gc += 0.5 * (p.ga + p.gb);
    const auto set = [](float* c, uint32_t rgb, double a) {
      c[0] = channel(rgb, 16);
      c[1] = channel(rgb, 8);
      c[2] = channel(rgb, 0);
      c[3] = opacity(a);
    };
    set(p.c0, g.color0, g.alpha0);
    set(p.c1, g.color1, g.alpha1);
    return p;
  }

  // τ clamped to [0, 1] at pixels x … x + count − 1 of row y, as floats, count at most PIECE:
  // in loops with no branch, which run several pixels at a time. A pixel's alpha is then
  // a = c0[3] + (c1[3] − c0[3])·τ and its premultiplied colour (c0 + (c1 − c0)·τ)·a.
  static constexpr int PIECE = 256;
  void along(int x, int y, int count, float* tau) const {
    double clamped[PIECE];
    const double row = gb * y;
    for (int i = 0; i < count; ++i) {
      double t = ga * (x + i) + row + gc;
      t = t > 0 ? t : 0;
      clamped[i] = t < 1 ? t : 1;
    }
    for (int i = 0; i < count; ++i) tau[i] = static_cast<float>(clamped[i]);
  }
};

float unit(uint32_t p, int shift) {
  return static_cast<float>((p >> shift) & 0xFF) * (1.0F / 255);
}

uint32_t level(float v) {
  return static_cast<uint32_t>(std::min(std::max(v, 0.0F), 1.0F) * 255 + 0.5F);
}

template <typename T>
bool tryResize(std::vector<T>& v, size_t n, T value) {
  try {
    if (v.size() < n) v.resize(n, value);
    return true;
  } catch (const std::bad_alloc&) {
    v = {};
    return false;
  }
}

// The running sums of cells [first, end] into sums (four channels a pixel, unpacked as
// TriangleTiling::unpack does), clearing the cells; s0 and s1 are the lanes' totals after end.
void prefixSums(ScanConverter::Weights* cells, int first, int end, int32_t* sums, uint64_t& s0,
                uint64_t& s1) {
#if defined(__SSE2__)
  __m128i run = _mm_setzero_si128();
  // A lane's high channel is its high half and the one its low channel borrowed if negative.
  const __m128i highs = _mm_set_epi32(-1, 0, -1, 0);
  for (int x = first; x <= end; ++x) {
    auto* cell = reinterpret_cast<__m128i*>(&cells[x]);
    run = _mm_add_epi64(run, _mm_loadu_si128(cell));
    _mm_storeu_si128(cell, _mm_setzero_si128());
    const __m128i borrow = _mm_and_si128(_mm_slli_si128(_mm_srai_epi32(run, 31), 4), highs);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * static_cast<size_t>(x)),
                     _mm_sub_epi32(run, borrow));
  }
  alignas(16) uint64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), run);
  s0 = lanes[0];
  s1 = lanes[1];
#else
  s0 = s1 = 0;
  for (int x = first; x <= end; ++x) {
    s0 += cells[x].v[0];
    s1 += cells[x].v[1];
    cells[x] = {};
    int32_t* q = sums + 4 * static_cast<size_t>(x);
    TriangleTiling::unpack(s0, q[0], q[1]);
    TriangleTiling::unpack(s1, q[2], q[3]);
  }
#endif
}

// Four pixels' sums (red, green, blue, area each) resolved at once when every one is covered
// whole: its colour is Σ coverage × colour, computed as endTriangleRun computes it. False,
// writing nothing, when one is not.
bool wholePixels(const int32_t* sums, uint32_t* out) {
#if !defined(__SSE2__)
  (void)sums;
  (void)out;
  return false;
#else
  const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
  const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4));
  const __m128i s2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 8));
  const __m128i s3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 12));
  // Transposed: one channel of the four pixels in each.
  const __m128i t0 = _mm_unpacklo_epi32(s0, s1);  // r0 r1 g0 g1
  const __m128i t1 = _mm_unpacklo_epi32(s2, s3);  // r2 r3 g2 g3
  const __m128i t2 = _mm_unpackhi_epi32(s0, s1);  // b0 b1 a0 a1
  const __m128i t3 = _mm_unpackhi_epi32(s2, s3);  // b2 b3 a2 a3
  const __m128i area = _mm_unpackhi_epi64(t2, t3);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(area, _mm_set1_epi32(ScanConverter::ONE))) != 0xFFFF) {
    return false;
  }
  const __m128d scale = _mm_set1_pd(1.0 / ScanConverter::ONE / 255);
  const auto levels = [&](__m128i v) {
    const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(v), scale));
    const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE)), scale));
    __m128 c = _mm_movelh_ps(lo, hi);
    c = _mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), _mm_set1_ps(1));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(255)), _mm_set1_ps(0.5F)));
  };
  const __m128i red = levels(_mm_unpacklo_epi64(t0, t1));
  const __m128i green = levels(_mm_unpackhi_epi64(t0, t1));
  const __m128i blue = levels(_mm_unpacklo_epi64(t2, t3));
  const __m128i packed = _mm_or_si128(
      _mm_or_si128(_mm_set1_epi32(static_cast<int>(0xFF000000U)), _mm_slli_epi32(red, 16)),
      _mm_or_si128(_mm_slli_epi32(green, 8), blue));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
  return true;
#endif
}

}  // namespace

// Lays coverage × colour into the run's sums.
class LayerPainter::RunSink final : public CoverageSink {
 public:
  RunSink(LayerPainter& p, uint32_t rgb)
      : _p(p), _r(channel(rgb, 16)), _g(channel(rgb, 8)), _b(channel(rgb, 0)) {}

  // A pixel that a fill covers whole with nothing of the run on it yet is painted at once and
  // marked with a negative sum; later fills of the run lay over it.
  void row(int y, int x, int count, const float* coverage) override {
    const int yy = y - _p._strip.y;
    const int xx = x - _p._strip.x;
    const size_t at = static_cast<size_t>(yy) * _p._strip.width + xx;
    float* cover = &_p._runCover[at];
    float* s = &_p._runColor[at * 3];
    uint32_t* d = _p._direct != nullptr ? _p.directRow(yy) + xx : nullptr;
    float* l = _p._direct != nullptr ? nullptr : _p.pixel(xx, yy);
    const uint32_t packed = 0xFF000000U | level(_r) << 16 | level(_g) << 8 | level(_b);
    for (int i = 0; i < count; ++i) {
      const float a = coverage[i];
      if (a <= 0) continue;
      const float covered = cover[i];
      if (covered < 0 || (covered == 0 && a >= 1)) {
        cover[i] = -1;
        if (d != nullptr) {
          if (a >= 1) {
            d[i] = packed;
          } else {
            const float k = 1 - a;
            const uint32_t old = d[i];
            d[i] = 0xFF000000U | level(a * _r + k * unit(old, 16)) << 16 |
                   level(a * _g + k * unit(old, 8)) << 8 | level(a * _b + k * unit(old, 0));
          }
        } else {
          float* p = l + 4 * i;
          const float k = 1 - a;
          p[0] = a * _r + k * p[0];
          p[1] = a * _g + k * p[1];
          p[2] = a * _b + k * p[2];
          p[3] = a + k * p[3];
        }
        continue;
      }
      float* c = s + 3 * i;
      if (covered == 0) {
        c[0] = a * _r;
        c[1] = a * _g;
        c[2] = a * _b;
        cover[i] = a;
      } else if (covered + a <= 1 + TILING_SLACK) {
        c[0] += a * _r;
        c[1] += a * _g;
        c[2] += a * _b;
        cover[i] = covered + a;
      } else {
        const float k = 1 - a;
        c[0] = a * _r + k * c[0];
        c[1] = a * _g + k * c[1];
        c[2] = a * _b + k * c[2];
        cover[i] = a + k * covered;
      }
    }
    _p._runMin[yy] = std::min(_p._runMin[yy], xx);
    _p._runMax[yy] = std::max(_p._runMax[yy], xx + count);
  }

 private:
  LayerPainter& _p;
  float _r, _g, _b;
};

// Passes on what falls inside a rectangle.
class LayerPainter::CropSink final : public CoverageSink {
 public:
  CropSink(CoverageSink& to, const Rect& keep) : _to(to), _keep(keep) {}

  void row(int y, int x, int count, const float* coverage) override {
    if (y < _keep.y || y - _keep.y >= _keep.height) return;
    const int64_t x0 = std::max<int64_t>(x, _keep.x);
    const int64_t x1 = std::min<int64_t>(int64_t{x} + count, int64_t{_keep.x} + _keep.width);
    if (x0 < x1) {
      _to.row(y, static_cast<int>(x0), static_cast<int>(x1 - x0), coverage + (x0 - x));
    }
  }

 private:
  CoverageSink& _to;
  Rect _keep;
};

// Passes coverage on, and keeps it for a fill of the same shape to come while it stays small.
class LayerPainter::KeepSink final : public CoverageSink {
 public:
  KeepSink(LayerPainter& p, CoverageSink& to) : _p(p), _to(to) {
    _p._keptRows.clear();
    _p._keptCoverage.clear();
  }

  void row(int y, int x, int count, const float* coverage) override {
    if (kept && _p._keptCoverage.size() + static_cast<size_t>(count) <= MAX_KEPT_COVERAGE) {
      _p._keptRows.push_back({y, x, count});
      _p._keptCoverage.insert(_p._keptCoverage.end(), coverage, coverage + count);
    } else {
      kept = false;
    }
    _to.row(y, x, count, coverage);
  }

  bool kept = true;

 private:
  static constexpr size_t MAX_KEPT_COVERAGE = size_t{1} << 16;
  LayerPainter& _p;
  CoverageSink& _to;
};

// Lays coverage × paint over the layer.
class LayerPainter::OverSink final : public CoverageSink {
 public:
  OverSink(LayerPainter& p, const Paint& paint) : _p(p), _paint(paint) {}

  void row(int y, int x, int count, const float* coverage) override {
    const int yy = y - _p._strip.y;
    const int xx = x - _p._strip.x;
    float c[4] = {_paint.solid[0], _paint.solid[1], _paint.solid[2], _paint.solid[3]};
    if (_p._direct != nullptr) {
      uint32_t* d = _p.directRow(yy) + xx;
      // Every pixel is mixed and an uncovered one kept by a mask: with no branch, no unsigned
      // conversion and no conditional float operation (which may trap) in the way, the loop
      // runs several pixels at a time.
      for (int i = 0; i < count; ++i) {
        const float a = coverage[i];
        const float k = 1 - a * c[3];
        const uint32_t old = d[i];
        const uint32_t mixed = 0xFF000000U | toLevel(a * c[0] + k * toUnit(old >> 16)) << 16 |
                               toLevel(a * c[1] + k * toUnit(old >> 8)) << 8 |
                               toLevel(a * c[2] + k * toUnit(old));
        const uint32_t on = 0U - static_cast<uint32_t>(a > 0);
        d[i] = (mixed & on) | (old & ~on);
      }
      return;
    }
    float* l = _p.pixel(xx, yy);
    for (int i = 0; i < count; ++i, l += 4) {
      const float a = coverage[i];
      const float k = 1 - a * c[3];
      const uint32_t on = 0U - static_cast<uint32_t>(a > 0);
      for (int j = 0; j < 4; ++j) {
        const auto mixed = std::bit_cast<uint32_t>(a * c[j] + k * l[j]);
        l[j] = std::bit_cast<float>((mixed & on) | (std::bit_cast<uint32_t>(l[j]) & ~on));
      }
    }
    _p.touchLayer(yy, xx, xx + count);
  }

  // unit() and level() through signed conversions, which vector units have, level's clamp
  // taken on the integer (the same result for every v, NaN aside, and none comes here).
  static float toUnit(uint32_t v) {
    return static_cast<float>(static_cast<int>(v & 0xFF)) * (1.0F / 255);
  }
  static uint32_t toLevel(float v) {
    const int l = static_cast<int>(v * 255 + 0.5F);
    return static_cast<uint32_t>(l < 0 ? 0 : (l > 255 ? 255 : l));
  }

 private:
  LayerPainter& _p;
  const Paint& _paint;
};

// Lays coverage × a gradient's colours over the layer as OverSink does, a piece of the row at a
// time.
class LayerPainter::GradientSink final : public CoverageSink {
 public:
  GradientSink(LayerPainter& p, const Paint& paint)
      : _p(p),
        _g(paint),
        _step{paint.c1[0] - paint.c0[0], paint.c1[1] - paint.c0[1], paint.c1[2] - paint.c0[2],
              paint.c1[3] - paint.c0[3]} {}

  void row(int y, int x, int count, const float* coverage) override {
    const int yy = y - _p._strip.y;
    const int xx = x - _p._strip.x;
    const Paint& g = _g;
    const float* step = _step;
    float tau[Paint::PIECE];
    if (_p._direct != nullptr) {
      uint32_t* d = _p.directRow(yy) + xx;
      for (int from = 0; from < count; from += Paint::PIECE) {
        const int n = std::min(count - from, Paint::PIECE);
        g.along(x + from, y, n, tau);
        const float* cover = coverage + from;
        uint32_t* out = d + from;
        for (int i = 0; i < n; ++i) {
          const float a = cover[i];
          const float t = tau[i];
          const float alpha = g.c0[3] + step[3] * t;
          const float k = 1 - a * alpha;
          const uint32_t old = out[i];
          const uint32_t mixed =
              0xFF000000U |
              OverSink::toLevel(a * ((g.c0[0] + step[0] * t) * alpha) +
                                k * OverSink::toUnit(old >> 16))
                  << 16 |
              OverSink::toLevel(a * ((g.c0[1] + step[1] * t) * alpha) +
                                k * OverSink::toUnit(old >> 8))
                  << 8 |
              OverSink::toLevel(a * ((g.c0[2] + step[2] * t) * alpha) + k * OverSink::toUnit(old));
          const uint32_t on = 0U - static_cast<uint32_t>(a > 0);
          out[i] = (mixed & on) | (old & ~on);
        }
      }
      return;
    }
    float* l = _p.pixel(xx, yy);
    for (int from = 0; from < count; from += Paint::PIECE) {
      const int n = std::min(count - from, Paint::PIECE);
      g.along(x + from, y, n, tau);
      const float* cover = coverage + from;
      for (int i = 0; i < n; ++i, l += 4) {
        const float a = cover[i];
        const float t = tau[i];
        const float alpha = g.c0[3] + step[3] * t;
        const float k = 1 - a * alpha;
        const uint32_t on = 0U - static_cast<uint32_t>(a > 0);
        for (int j = 0; j < 4; ++j) {
          const float premultiplied = j < 3 ? (g.c0[j] + step[j] * t) * alpha : alpha;
          const auto mixed = std::bit_cast<uint32_t>(a * premultiplied + k * l[j]);
          l[j] = std::bit_cast<float>((mixed & on) | (std::bit_cast<uint32_t>(l[j]) & ~on));
        }
      }
    }
    _p.touchLayer(yy, xx, xx + count);
  }

 private:
  LayerPainter& _p;
  const Paint& _g;
  float _step[4];  // c1 − c0
};

void LayerPlan::make(const VectorScene& drawing, const Matrix& transform) {
  m = transform;
  penScale = std::sqrt(std::abs(transform.a * transform.d - transform.b * transform.c));
  inverse = transform;
  inverse.invert();
  fillBoxes.resize(drawing.fills.size());
  corners.resize(drawing.fills.size());
  for (size_t i = 0; i < drawing.fills.size(); ++i) {
    const VectorScene::Fill& f = drawing.fills[i];
    fillBoxes[i] = fillBox(drawing, f);
    // Once, not in every strip the triangle reaches.
    if (f.triangle) {
      for (size_t k = 0; k < 3; ++k) corners[i][k] = flatten::device(m, f.corners[k]);
    }
  }
  strokeBoxes.resize(drawing.strokes.size());
  for (size_t i = 0; i < drawing.strokes.size(); ++i)
    strokeBoxes[i] = strokeBox(drawing, drawing.strokes[i]);

  // Each item's rows, and the run of opaque fills it belongs to: anything else ends a run.
  const auto& order = drawing.order;
  runIds.resize(order.size());
  itemRows.resize(order.size());
  uint32_t run = 0;
  bool previousTriangle = false;
  for (size_t i = 0; i < order.size(); ++i) {
    const VectorScene::Item& item = order[i];
    Box box{};
    if (!item.fill) {
      box = strokeBoxes[item.index];
      ++run;
    } else {
      const VectorScene::Fill& f = drawing.fills[item.index];
      box = fillBoxes[item.index];
      // Triangles and other fills sum in runs of their own: what follows a run of triangles
      // (their incircles, say) lies over it.
      if (!f.opaque() || (i > 0 && f.triangle != previousTriangle)) ++run;
      previousTriangle = f.triangle;
      runIds[i] = run;
      for (uint32_t k = 0; k < f.strokeCount; ++k) {
        const Box& sb = strokeBoxes[f.firstStroke + k];
        box.y0 = std::min(box.y0, sb.y0);
        box.y1 = std::max(box.y1, sb.y1);
      }
      if (f.strokeCount != 0 || !f.opaque()) ++run;
    }
    itemRows[i] = {box.y0, box.y1};
  }
  tile(drawing);
}

void LayerPlan::tile(const VectorScene& drawing) {
  const size_t n = drawing.fills.size();
  tiled.assign(n, 0);
  edgeStart.assign(n + 1, 0);
  edges.clear();
  const auto flush = [&] {
    if (_run.empty()) return;
    if (_run.size() >= MIN_TILED_RUN && _tiling.build(_run, edges, _counts)) {
      for (size_t k = 0; k < _runFills.size(); ++k) {
        tiled[_runFills[k]] = 1;
        edgeStart[_runFills[k] + 1] = _counts[k];
      }
    }
    _run.clear();
    _runFills.clear();
  };
  uint32_t openRun = UINT32_MAX;
  for (size_t i = 0; i < drawing.order.size(); ++i) {
    const VectorScene::Item& item = drawing.order[i];
    const bool triangle = item.fill && drawing.fills[item.index].triangle;
    if (!triangle || runIds[i] != openRun) flush();
    if (!triangle) {
      openRun = UINT32_MAX;
      continue;
    }
    openRun = runIds[i];
    _run.push_back({corners[item.index], drawing.fills[item.index].color});
    _runFills.push_back(item.index);
  }
  flush();
  for (size_t i = 0; i < n; ++i) edgeStart[i + 1] += edgeStart[i];
}

void LayerPainter::prepare(const VectorScene& scene, const Matrix& transform,
                           RenderQuality quality) {
  _ownPlan.make(scene, transform);
  prepare(scene, _ownPlan, quality);
}

void LayerPainter::prepare(const VectorScene& scene, const LayerPlan& plan, RenderQuality quality) {
  _scene = &scene;
  _plan = &plan;
  _quality = quality;
}

void LayerPainter::divide(int firstRow, int rows, int rowsPerStrip) {
  _firstRow = firstRow;
  _lastRow = firstRow + rows;
  _rowsPerStrip = rowsPerStrip;
  _firstStrip = floorDiv(firstRow, rowsPerStrip);
  const auto strips =
      static_cast<size_t>(floorDiv(int64_t{_lastRow} - 1, rowsPerStrip) - _firstStrip + 1);
  _stripStarts.assign(strips + 1, 0);
  const auto stripOf = [&](float y) {
    const double s =
        std::floor(static_cast<double>(y) / rowsPerStrip) - static_cast<double>(_firstStrip);
    return static_cast<size_t>(std::clamp(s, 0.0, static_cast<double>(strips - 1)));
  };
  const auto reaches = [&](const std::pair<float, float>& r) {
    return r.second >= static_cast<float>(firstRow) &&
           r.first <= static_cast<float>(firstRow + rows);
  };
  // Counted first, then placed, in recording order within each strip.
  for (const auto& r : _plan->itemRows) {
    if (!reaches(r)) continue;
    for (size_t s = stripOf(r.first); s <= stripOf(r.second); ++s) ++_stripStarts[s + 1];
  }
  for (size_t s = 0; s < strips; ++s) _stripStarts[s + 1] += _stripStarts[s];
  _stripItems.resize(_stripStarts[strips]);
  _stripFill.assign(_stripStarts.begin(), _stripStarts.end() - 1);
  for (size_t i = 0; i < _plan->itemRows.size(); ++i) {
    if (!reaches(_plan->itemRows[i])) continue;
    for (size_t s = stripOf(_plan->itemRows[i].first); s <= stripOf(_plan->itemRows[i].second);
         ++s) {
      _stripItems[_stripFill[s]++] = static_cast<uint32_t>(i);
    }
  }
}

Rect LayerPainter::strip(size_t s, int x, int width) const {
  const int64_t top = (_firstStrip + static_cast<int64_t>(s)) * _rowsPerStrip;
  const int64_t y0 = std::max<int64_t>(top, _firstRow);
  const int64_t y1 = std::min<int64_t>(top + _rowsPerStrip, _lastRow);
  return {x, static_cast<int>(y0), width, static_cast<int>(y1 - y0)};
}

namespace {

struct BoxBuilder {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void add(Point p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
};

}  // namespace

LayerPlan::Box LayerPlan::fillBox(const VectorScene& scene, const VectorScene::Fill& f) const {
  BoxBuilder b;
  const auto addContour = [&](const VectorScene::Contour& c, const auto& segments) {
    if (c.radius > 0) {
      for (const double sx : {-1.0, 1.0}) {
        for (const double sy : {-1.0, 1.0}) {
          b.add(flatten::device(m, {c.start.x + sx * c.radius, c.start.y + sy * c.radius}));
        }
      }
      return;
    }
    b.add(flatten::device(m, c.start));
    for (uint32_t k = 0; k < c.count; ++k) {
      const VectorScene::Segment& s = segments[c.first + k];
      if (s.curve) b.add(flatten::device(m, {s.cx, s.cy}));
      b.add(flatten::device(m, {s.x, s.y}));
    }
  };
  if (f.triangle) {
    for (const Point p : f.corners) b.add(flatten::device(m, p));
  } else {
    for (uint32_t c = 0; c < f.contourCount; ++c) {
      addContour(scene.contours[f.firstContour + c], scene.fillSegments);
    }
  }
  constexpr double MARGIN = 1;
  return {static_cast<float>(b.x0 - MARGIN), static_cast<float>(b.y0 - MARGIN),
          static_cast<float>(b.x1 + MARGIN), static_cast<float>(b.y1 + MARGIN)};
}

LayerPlan::Box LayerPlan::strokeBox(const VectorScene& scene, const VectorScene::Stroke& st) const {
  BoxBuilder b;
  const VectorScene::Contour& c = st.path;
  if (c.radius > 0) {
    for (const double sx : {-1.0, 1.0}) {
      for (const double sy : {-1.0, 1.0}) {
        b.add(flatten::device(m, {c.start.x + sx * c.radius, c.start.y + sy * c.radius}));
      }
    }
  } else {
    b.add(flatten::device(m, c.start));
    for (uint32_t k = 0; k < c.count; ++k) {
      const VectorScene::Segment& s = scene.strokeSegments[c.first + k];
      if (s.curve) b.add(flatten::device(m, {s.cx, s.cy}));
      b.add(flatten::device(m, {s.x, s.y}));
    }
    if (st.closing == VectorScene::Closing::Line) b.add(flatten::device(m, st.closeTo));
  }
  const LineStyle& ls = scene.styles[st.style];
  const double width = ls.thickness == 0                     ? 1
                       : ls.scaleMode == LineScaleMode::None ? ls.thickness
                                                             : ls.thickness * penScale;
  const double margin = width / 2 + 2;
  return {static_cast<float>(b.x0 - margin), static_cast<float>(b.y0 - margin),
          static_cast<float>(b.x1 + margin), static_cast<float>(b.y1 + margin)};
}

bool LayerPainter::visible(const Box& b) const {
  return b.y1 >= static_cast<float>(_strip.y) &&
         b.y0 <= static_cast<float>(_strip.y + _strip.height) &&
         b.x1 >= static_cast<float>(_strip.x) &&
         b.x0 <= static_cast<float>(_strip.x + _strip.width);
}

Status LayerPainter::ensure(const Rect& strip) {
  const size_t pixels = static_cast<size_t>(strip.width) * strip.height;
  const bool resized = _strip.width != strip.width;
  _strip = strip;
  if (resized) {
    // Rows of another width: start from clear buffers.
    _layer.clear();
    _runCover.clear();
    _runColor.clear();
    _slotOf.clear();
  }
  if ((_direct == nullptr && !tryResize(_layer, pixels * 4, 0.0F)) ||
      !tryResize(_runCover, pixels, 0.0F) || !tryResize(_runColor, pixels * 3, 0.0F) ||
      !tryResize(_slotOf, pixels, 0U) || !tryResize(_slots, pixels, Sums{}) ||
      !tryResize(_slotPixels, pixels, uint64_t{0}) ||
      !tryResize(_rowSums, static_cast<size_t>(strip.width) * 4, 0) ||
      !tryResize(_layerMin, static_cast<size_t>(strip.height), INT_MAX) ||
      !tryResize(_layerMax, static_cast<size_t>(strip.height), 0) ||
      !tryResize(_runMin, static_cast<size_t>(strip.height), INT_MAX) ||
      !tryResize(_runMax, static_cast<size_t>(strip.height), 0)) {
    _strip = {};
    return makeError("out of memory for a vector layer of " + std::to_string(strip.width) + " x " +
                     std::to_string(strip.height) + " pixels");
  }
  for (int y = 0; y < strip.height; ++y) {
    _layerMin[y] = _runMin[y] = INT_MAX;
    _layerMax[y] = _runMax[y] = 0;
  }
  return Ok{};
}

void LayerPainter::touchLayer(int y, int x0, int x1) {
  _layerMin[y] = std::min(_layerMin[y], x0);
  _layerMax[y] = std::max(_layerMax[y], x1);
}

void LayerPainter::clearTouched() {
  for (int y = 0; y < _strip.height; ++y) {
    if (_layerMin[y] < _layerMax[y]) {
      std::fill(pixel(_layerMin[y], y), pixel(_layerMax[y], y), 0.0F);
    }
    _layerMin[y] = INT_MAX;
    _layerMax[y] = 0;
  }
}

void LayerPainter::flattenContour(const VectorScene::Contour& c,
                                  const std::vector<VectorScene::Segment>& segments) {
  _points.clear();
  if (c.radius > 0) {
    flatten::circle(_plan->m, c.start, c.radius, _points);
    return;
  }
  Point pen = flatten::device(_plan->m, c.start);
  _points.push_back(pen);
  for (uint32_t k = 0; k < c.count; ++k) {
    const VectorScene::Segment& seg = segments[c.first + k];
    const Point to = flatten::device(_plan->m, {seg.x, seg.y});
    if (seg.curve) {
      flatten::quadratic(pen, flatten::device(_plan->m, {seg.cx, seg.cy}), to, _points);
    } else {
      _points.push_back(to);
    }
    pen = to;
  }
}

void LayerPainter::polygonEdges(const std::vector<Point>& pts) {
  if (pts.size() < 2) return;
  for (size_t i = 1; i < pts.size(); ++i) _converter.line(pts[i - 1], pts[i]);
  _converter.line(pts.back(), pts.front());
}

void LayerPainter::coverFill(const VectorScene::Fill& f, CoverageSink& sink) {
  if (!_converter.reset(_strip, _quality)) return;
  if (f.triangle) {
    const Point a = flatten::device(_plan->m, f.corners[0]);
    const Point b = flatten::device(_plan->m, f.corners[1]);
    const Point c = flatten::device(_plan->m, f.corners[2]);
    // Turned so that its coverage counts positive, whichever way round it was given.
    const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    _converter.setSign(cross > 0 ? -1 : 1);
    _converter.line(a, b);
    _converter.line(b, c);
    _converter.line(c, a);
    _converter.sweep(FillRule::NonZero, sink);
    return;
  }
  for (uint32_t k = 0; k < f.contourCount; ++k) {
    const VectorScene::Contour& c = _scene->contours[f.firstContour + k];
    flattenContour(c, _scene->fillSegments);
    polygonEdges(_points);
  }
  _converter.sweep(FillRule::EvenOdd, sink);
}

void LayerPainter::triangleRun(const VectorScene::Fill& f, const std::array<Point, 3>& corners) {
  _runOpen = true;
  _trianglesOpen = true;
  // The converter has the strip's window already (see paint) and is left clear by drain.
  const Point a = corners[0];
  const Point b = corners[1];
  const Point c = corners[2];
  const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  _converter.setSign(cross > 0 ? -1 : 1);
  _converter.line(a, b);
  _converter.line(b, c);
  _converter.line(c, a);
  const uint32_t red = (f.color >> 16) & 0xFF, green = (f.color >> 8) & 0xFF, blue = f.color & 0xFF;
  // Inside the triangle (its coverage whole up to the rounding of its edges) its colour goes
  // straight on; only the pixels its edges cross are summed, and resolved when the run ends.
  constexpr int32_t NOISE = 16;
  constexpr int32_t WHOLE = ScanConverter::ONE - NOISE;
  constexpr double SCALE = 1.0 / ScanConverter::ONE / 255;
  const uint32_t packed = 0xFF000000U | f.color;
  const float inside[3] = {
      static_cast<float>(static_cast<int32_t>(red << ScanConverter::ONE_BITS) * SCALE),
      static_cast<float>(static_cast<int32_t>(green << ScanConverter::ONE_BITS) * SCALE),
      static_cast<float>(static_cast<int32_t>(blue << ScanConverter::ONE_BITS) * SCALE)};
  const int width = _strip.width;
  _converter.drain([&](int row, int first, int last, int32_t* cells) {
    uint32_t* slots = &_slotOf[static_cast<size_t>(row) * width];
    uint32_t* d = _direct != nullptr ? directRow(row) : nullptr;
    float* l = _direct != nullptr ? nullptr : pixel(0, row);
    int32_t running = 0;
    const auto put = [&](int x) {
      if (running > WHOLE) {
        if (d != nullptr) {
          d[x] = packed;
        } else {
          float* q = l + 4 * static_cast<size_t>(x);
          q[0] = inside[0];
          q[1] = inside[1];
          q[2] = inside[2];
          q[3] = 1;
        }
        return;
      }
      if (running < NOISE) return;
      uint32_t& slot = slots[x];
      if (slot == 0) {
        _slots[_slotCount] = {};
        _slotPixels[_slotCount] =
            uint64_t{static_cast<uint32_t>(row)} << 32 | static_cast<uint32_t>(x);
        slot = static_cast<uint32_t>(++_slotCount);
      }
      Sums& p = _slots[slot - 1];
      const auto v = static_cast<uint32_t>(running);
      p.red += v * red;  // modulo 2^32: the sums that count fit, so they come out exact
      p.green += v * green;
      p.blue += v * blue;
      p.area += v;
    };
    const int end = std::min(last, width - 1);
    for (int x = first; x <= end; ++x) {
      running += cells[x];
      cells[x] = 0;
      put(x);
    }
    cells[last] = 0;  // the scratch cell past the window, if it is that
    // The triangle goes on past the window's right side.
    if (running >= NOISE) {
      for (int x = end + 1; x < width; ++x) put(x);
    }
    if (d == nullptr) touchLayer(row, first, running >= NOISE ? width : end + 1);
  });
}

void LayerPainter::endTriangleRun() {
  _trianglesOpen = false;
  constexpr double SCALE = 1.0 / ScanConverter::ONE;
  constexpr int32_t NOISE = 16;
  const int width = _strip.width;
  for (size_t i = 0; i < _slotCount; ++i) {
    const uint64_t at = _slotPixels[i];
    const auto y = static_cast<int>(at >> 32);
    const auto x = static_cast<int>(at & 0xFFFFFFFFU);
    _slotOf[static_cast<size_t>(y) * width + x] = 0;
    const Sums& sum = _slots[i];
    const auto area = static_cast<int32_t>(sum.area);
    const uint32_t s0 = sum.red, s1 = sum.green, s2 = sum.blue;
    if (area < NOISE) continue;
    uint32_t* d = _direct != nullptr ? directRow(y) : nullptr;
    if (area == ScanConverter::ONE && d != nullptr &&
        ((s0 | s1 | s2) & (ScanConverter::ONE - 1)) == 0) {
      // Tiled by triangles of one colour: that colour as it is.
      constexpr int BITS = ScanConverter::ONE_BITS;
      d[x] = 0xFF000000U | (s0 >> BITS) << 16 | (s1 >> BITS) << 8 | s2 >> BITS;
      continue;
    }
    double covered = area * SCALE;
    double scale = SCALE / 255;
    if (covered > 1) {
      scale /= covered;
      covered = 1;
    }
    const auto keep = static_cast<float>(1 - covered);
    const float c[3] = {static_cast<float>(static_cast<int32_t>(s0) * scale),
                        static_cast<float>(static_cast<int32_t>(s1) * scale),
                        static_cast<float>(static_cast<int32_t>(s2) * scale)};
    if (d != nullptr) {
      const uint32_t old = d[x];
      d[x] = 0xFF000000U | level(c[0] + keep * unit(old, 16)) << 16 |
             level(c[1] + keep * unit(old, 8)) << 8 | level(c[2] + keep * unit(old, 0));
    } else {
      float* l = pixel(x, y);
      for (int k = 0; k < 3; ++k) l[k] = c[k] + keep * l[k];
      l[3] = static_cast<float>(covered) + keep * l[3];
      touchLayer(y, x, x + 1);
    }
  }
  _slotCount = 0;
}

void LayerPainter::tiledRun(uint32_t index) {
  _runOpen = true;
  _tiledOpen = true;
  // The converter has the strip's window already (see paint) and is left clear by the drain.
  const TriangleTiling::Edge* e = _plan->edges.data();
  for (uint32_t k = _plan->edgeStart[index]; k < _plan->edgeStart[index + 1]; ++k) {
    _converter.line(e[k].a, e[k].b, e[k].w);
  }
}

void LayerPainter::endTiledRun() {
  _tiledOpen = false;
  constexpr int32_t ONE = ScanConverter::ONE;
  constexpr int BITS = ScanConverter::ONE_BITS;
  constexpr double SCALE = 1.0 / ONE;
  // As in endTriangleRun: less than this is the rounding of the edges' parts, not area.
  constexpr int32_t NOISE = 16;
  const int width = _strip.width;
  uint32_t* const direct = _direct;
  _converter.drainWeighted([&](int row, int first, int last, ScanConverter::Weights* cells) {
    uint32_t* d = direct != nullptr ? directRow(row) : nullptr;
    float* l = direct != nullptr ? nullptr : pixel(0, row);
    // Σ coverage × colour of the run's triangles, as the sums of endTriangleRun have them.
    const auto put = [d, l](int x, const int32_t* sum) {
      const int32_t red = sum[0], green = sum[1], blue = sum[2], area = sum[3];
      if (area < NOISE) return;
      if (area == ONE && d != nullptr &&
          ((static_cast<uint32_t>(red) | static_cast<uint32_t>(green) |
            static_cast<uint32_t>(blue)) &
           (ONE - 1)) == 0) {
        // Tiled by triangles of one colour: that colour as it is.
        d[x] = 0xFF000000U | static_cast<uint32_t>(red >> BITS & 0xFF) << 16 |
               static_cast<uint32_t>(green >> BITS & 0xFF) << 8 |
               static_cast<uint32_t>(blue >> BITS & 0xFF);
        return;
      }
      double covered = area * SCALE;
      double scale = SCALE / 255;
      if (covered > 1) {
        scale /= covered;
        covered = 1;
      }
      const float c[3] = {static_cast<float>(red * scale), static_cast<float>(green * scale),
                          static_cast<float>(blue * scale)};
      if (d != nullptr) {
        if (covered == 1) {
          // Nothing of what was under shows: keep × under is 0 for every under.
          d[x] = 0xFF000000U | level(c[0]) << 16 | level(c[1]) << 8 | level(c[2]);
          return;
        }
        const auto keep = static_cast<float>(1 - covered);
        const uint32_t old = d[x];
        d[x] = 0xFF000000U | level(c[0] + keep * unit(old, 16)) << 16 |
               level(c[1] + keep * unit(old, 8)) << 8 | level(c[2] + keep * unit(old, 0));
      } else {
        const auto keep = static_cast<float>(1 - covered);
        float* q = l + 4 * static_cast<size_t>(x);
        for (int k = 0; k < 3; ++k) q[k] = c[k] + keep * q[k];
        q[3] = static_cast<float>(covered) + keep * q[3];
      }
    };
    uint64_t s0 = 0, s1 = 0;
    const int end = std::min(last, width - 1);
    int32_t sum[4] = {0, 0, 0, 0};
    if (d == nullptr) {
      for (int x = first; x <= end; ++x) {
        s0 += cells[x].v[0];
        s1 += cells[x].v[1];
        cells[x] = {};
        TriangleTiling::unpack(s0, sum[0], sum[1]);
        TriangleTiling::unpack(s1, sum[2], sum[3]);
        put(x, sum);
      }
    } else {
      // The sums first, then the pixels a few at a time where nothing of what was under shows.
      int32_t* sums = _rowSums.data();
      prefixSums(cells, first, end, sums, s0, s1);
      int x = first;
      for (; x + 4 <= end + 1; x += 4) {
        if (!wholePixels(sums + 4 * static_cast<size_t>(x), d + x)) {
          for (int k = x; k < x + 4; ++k) put(k, sums + 4 * static_cast<size_t>(k));
        }
      }
      for (; x <= end; ++x) put(x, sums + 4 * static_cast<size_t>(x));
    }
    cells[last] = {};  // the scratch cell past the window, if it is that
    // The run goes on past the window's right side.
    TriangleTiling::unpack(s0, sum[0], sum[1]);
    TriangleTiling::unpack(s1, sum[2], sum[3]);
    const bool on = sum[3] >= NOISE;
    if (on) {
      for (int x = end + 1; x < width; ++x) put(x, sum);
    }
    if (d == nullptr) touchLayer(row, first, on ? width : end + 1);
  });
}

void LayerPainter::fillRun(uint32_t index) {
  const VectorScene::Fill& f = _scene->fills[index];
  if (f.triangle) {
    triangleRun(f, _plan->corners[index]);
    return;
  }
  _runOpen = true;
  RunSink sink(*this, f.color);
  coverFill(f, sink);
}

void LayerPainter::fillOver(const VectorScene::Fill& f) {
  const Paint paint = f.gradient ? Paint::gradientFill(f.gradientFill, _plan->inverse)
                                 : Paint::solidColor(f.color, f.alpha);
  OverSink over(*this, paint);
  GradientSink shaded(*this, paint);
  CoverageSink& sink = paint.gradient ? static_cast<CoverageSink&>(shaded) : over;
  if (_keptFill != nullptr && sameShape(*_keptFill, f)) {
    const float* coverage = _keptCoverage.data();
    for (const auto& [y, x, count] : _keptRows) {
      sink.row(y, x, count, coverage);
      coverage += count;
    }
    return;
  }
  KeepSink keep(*this, sink);
  coverFill(f, keep);
  _keptFill = keep.kept ? &f : nullptr;
}

// The same contours, point for point: the same coverage.
bool LayerPainter::sameShape(const VectorScene::Fill& f, const VectorScene::Fill& g) const {
  const auto same = [](Point p, Point q) { return p.x == q.x && p.y == q.y; };
  if (f.triangle != g.triangle || f.contourCount != g.contourCount) return false;
  if (f.triangle) {
    for (size_t k = 0; k < 3; ++k) {
      if (!same(f.corners[k], g.corners[k])) return false;
    }
  }
  for (uint32_t c = 0; c < f.contourCount; ++c) {
    const VectorScene::Contour& a = _scene->contours[f.firstContour + c];
    const VectorScene::Contour& b = _scene->contours[g.firstContour + c];
    if (!same(a.start, b.start) || a.radius != b.radius || a.count != b.count) return false;
    for (uint32_t k = 0; k < a.count; ++k) {
      const VectorScene::Segment& s = _scene->fillSegments[a.first + k];
      const VectorScene::Segment& t = _scene->fillSegments[b.first + k];
      if (s.curve != t.curve || s.x != t.x || s.y != t.y ||
          (s.curve && (s.cx != t.cx || s.cy != t.cy))) {
        return false;
      }
    }
  }
  return true;
}

void LayerPainter::endRun() {
  if (!_runOpen) return;
  _runOpen = false;
  if (_tiledOpen) {
    endTiledRun();
    return;
  }
  if (_trianglesOpen) {
    endTriangleRun();
    return;
  }
  for (int y = 0; y < _strip.height; ++y) {
    const int x0 = _runMin[y];
    const int x1 = _runMax[y];
    if (x0 >= x1) continue;
    const size_t at = static_cast<size_t>(y) * _strip.width;
    float* cover = &_runCover[at];
    const float* color = &_runColor[at * 3];
    if (_direct != nullptr) {
      uint32_t* d = directRow(y);
      for (int x = x0; x < x1; ++x) {
        float covered = cover[x];
        if (covered <= 0) continue;
        const float* s = color + 3 * x;
        float scale = 1;
        if (covered > 1) {
          scale = 1 / covered;
          covered = 1;
        }
        const float keep = 1 - covered;
        const uint32_t old = d[x];
        d[x] = 0xFF000000U | level(s[0] * scale + keep * unit(old, 16)) << 16 |
               level(s[1] * scale + keep * unit(old, 8)) << 8 |
               level(s[2] * scale + keep * unit(old, 0));
      }
    } else {
      for (int x = x0; x < x1; ++x) {
        float covered = cover[x];
        if (covered <= 0) continue;
        const float* s = color + 3 * x;
        float scale = 1;
        if (covered > 1) {
          scale = 1 / covered;
          covered = 1;
        }
        const float keep = 1 - covered;
        float* l = pixel(x, y);
        l[0] = s[0] * scale + keep * l[0];
        l[1] = s[1] * scale + keep * l[1];
        l[2] = s[2] * scale + keep * l[2];
        l[3] = covered + keep * l[3];
      }
      touchLayer(y, x0, x1);
    }
    std::fill(cover + x0, cover + x1, 0.0F);
    _runMin[y] = INT_MAX;
    _runMax[y] = 0;
  }
}

void LayerPainter::stroke(const VectorScene::Stroke& st, const Box& box) {
  const LineStyle& ls = _scene->styles[st.style];
  if (ls.gradient ? (ls.gradientFill.alpha0 <= 0 && ls.gradientFill.alpha1 <= 0) : ls.alpha <= 0) {
    return;
  }
  const VectorScene::Contour& c = st.path;
  flattenContour(c, _scene->strokeSegments);
  bool closed = true;  // a circle
  if (c.radius <= 0) {
    if (st.closing == VectorScene::Closing::Line) {
      _points.push_back(flatten::device(_plan->m, st.closeTo));
    }
    closed = st.closing == VectorScene::Closing::Join;
  }
  StrokePen pen;
  pen.width = ls.thickness == 0                     ? 1
              : ls.scaleMode == LineScaleMode::None ? ls.thickness
                                                    : ls.thickness * _plan->penScale;
  if (!(pen.width > 0)) return;
  pen.caps = ls.caps;
  pen.quality = _quality;
  const Paint paint = ls.gradient ? Paint::gradientFill(ls.gradientFill, _plan->inverse)
                                  : Paint::solidColor(ls.color, ls.alpha);
  OverSink over(*this, paint);
  GradientSink shaded(*this, paint);
  // What a stroke covers depends on the rectangle it is clipped to: it is drawn through tiles
  // of a grid fixed in the picture, the strip's rows whole, and only the strip's pixels are
  // kept, so that the picture does not depend on where it is cut.
  CropSink sink(paint.gradient ? static_cast<CoverageSink&>(shaded) : over, _strip);
  const int64_t top = floorDiv(_strip.y, _rowsPerStrip) * _rowsPerStrip;
  const double x0 = std::max<double>(std::floor(box.x0), _strip.x);
  const double x1 =
      std::min<double>(std::ceil(box.x1), static_cast<double>(_strip.x) + _strip.width);
  if (!(x0 < x1)) return;
  const int64_t first = floorDiv(static_cast<int64_t>(x0), STROKE_TILE_COLUMNS);
  const int64_t last = floorDiv(static_cast<int64_t>(x1) - 1, STROKE_TILE_COLUMNS);
  for (int64_t t = first; t <= last; ++t) {
    const int64_t left = t * STROKE_TILE_COLUMNS;
    const Rect tile{toInt(left), toInt(top), toInt(left + STROKE_TILE_COLUMNS) - toInt(left),
                    toInt(top + _rowsPerStrip) - toInt(top)};
    _strokes.cover(_points, closed, pen, tile, sink);
  }
}

Status LayerPainter::paint(const Rect& strip, uint32_t* direct, int stride) {
  _direct = direct;
  _directStride = stride;
  if (Status s = ensure(strip); !s) return s;
  if (Status s = _converter.reset(strip, _quality); !s) return s;
  _runOpen = false;
  _keptFill = nullptr;
  const VectorScene& sc = *_scene;
  const auto band = static_cast<size_t>(floorDiv(strip.y, _rowsPerStrip) - _firstStrip);
  const size_t first = band < _stripStarts.size() - 1 ? _stripStarts[band] : 0;
  const size_t end = band < _stripStarts.size() - 1 ? _stripStarts[band + 1] : 0;
  for (size_t n = first; n < end; ++n) {
    const VectorScene::Item& item = sc.order[_stripItems[n]];
    if (!item.fill) {
      endRun();
      const Box& box = _plan->strokeBoxes[item.index];
      if (visible(box)) stroke(sc.strokes[item.index], box);
      continue;
    }
    const VectorScene::Fill& f = sc.fills[item.index];
    if (f.opaque()) {
      // Fills of one run may lie in this strip with what ended the run elsewhere in between:
      // the picture must not depend on where it is cut.
      if (_runOpen && _plan->runIds[_stripItems[n]] != _openRun) endRun();
      _openRun = _plan->runIds[_stripItems[n]];
      if (_plan->tiled[item.index] != 0) {
        // Its shared edges carry its neighbours' colours too: walked wherever they lie.
        tiledRun(item.index);
      } else if (visible(_plan->fillBoxes[item.index])) {
        fillRun(item.index);
      }
    } else {
      endRun();
      if ((f.gradient || f.alpha > 0) && visible(_plan->fillBoxes[item.index])) fillOver(f);
    }
    if (f.strokeCount == 0) continue;
    endRun();
    for (uint32_t k = 0; k < f.strokeCount; ++k) {
      const Box& box = _plan->strokeBoxes[f.firstStroke + k];
      if (visible(box)) stroke(sc.strokes[f.firstStroke + k], box);
    }
  }
  endRun();
  return Ok{};
}

}  // namespace vexelon
