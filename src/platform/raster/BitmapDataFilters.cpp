// The fixed whole-picture filters. Each reads src (which may be this picture) and writes this
// picture; an opaque picture keeps alpha 255 whatever the filter computes.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "platform/raster/BitmapData.h"
#include "platform/raster/ParallelFor.h"
#include "platform/raster/PixelOps.h"

namespace vexelon {

namespace {

using pixel::ALPHA_MASK;

// A box of width `size` centred on each pixel, covering `size` pixels' worth: whole neighbours
// within reach and the two outermost ones in part (a 2-pixel box weighs 1/4, 1/2, 1/4), so even
// sizes do not shift the picture. Edges repeat the border pixel.
struct Box {
  explicit Box(double size)
      : reach(static_cast<int>(std::floor(size / 2 - 0.5))),
        edge(size / 2 - (reach + 0.5)),
        scale(1 / size) {}
  int reach;     // neighbours on each side with full weight
  double edge;   // weight of the next neighbour on each side
  double scale;  // 1 / size
};

// Pixels as four floats each.
constexpr int CH = 4;
// Up to this reach the box is summed tap by tap (exact, and fast for the small boxes the
// engine uses); beyond it a running sum, in doubles so that long lines do not drift.
constexpr int DIRECT_REACH = 4;

// out[k] = Σ weight·line[k], over the box's lines; the lines are rows or shifted copies of one.
void sumLines(const float* const* lines, const Box& box, float* __restrict out, size_t n) {
  const int taps = 2 * box.reach + 3;  // the edge neighbours first and last
  const auto edge = static_cast<float>(box.edge), scale = static_cast<float>(box.scale);
  const float* __restrict lo = lines[0];
  const float* __restrict hi = lines[taps - 1];
  for (size_t k = 0; k < n; ++k) out[k] = edge * (lo[k] + hi[k]);
  for (int t = 1; t < taps - 1; ++t) {
    const float* __restrict l = lines[t];
    for (size_t k = 0; k < n; ++k) out[k] += l[k];
  }
  for (size_t k = 0; k < n; ++k) out[k] *= scale;
}

void blurRow(const float* in, float* out, int w, const Box& box, std::vector<float>& ext) {
  const int pad = box.reach + 1;
  ext.resize(static_cast<size_t>(w + 2 * pad) * CH);
  for (int i = -pad; i < w + pad; ++i) {
    const float* p = in + static_cast<size_t>(std::clamp(i, 0, w - 1)) * CH;
    std::copy(p, p + CH, ext.begin() + static_cast<ptrdiff_t>(i + pad) * CH);
  }
  const float* e = ext.data() + static_cast<size_t>(pad) * CH;  // e[i·CH] is pixel i, i ≥ −pad
  if (box.reach <= DIRECT_REACH) {
    const float* lines[2 * DIRECT_REACH + 3];
    for (int i = -pad; i <= pad; ++i) lines[i + pad] = e + i * CH;
    sumLines(lines, box, out, static_cast<size_t>(w) * CH);
    return;
  }
  double sum[CH] = {0, 0, 0, 0};
  for (int i = -box.reach; i <= box.reach; ++i) {
    for (int c = 0; c < CH; ++c) sum[c] += e[i * CH + c];
  }
  for (int x = 0; x < w; ++x) {
    const float* lo = e + (x - box.reach - 1) * CH;
    const float* hi = e + (x + box.reach + 1) * CH;
    const float* drop = e + (x - box.reach) * CH;
    for (int c = 0; c < CH; ++c) {
      out[x * CH + c] = static_cast<float>((sum[c] + box.edge * (lo[c] + hi[c])) * box.scale);
      sum[c] += hi[c] - drop[c];
    }
  }
}

// Columns [x0, x1) of every row, all columns advancing together a row at a time.
void blurColumns(const float* in, float* out, int w, int h, int x0, int x1, const Box& box,
                 std::vector<double>& sum) {
  const size_t stride = static_cast<size_t>(w) * CH;
  const size_t n = static_cast<size_t>(x1 - x0) * CH;
  auto row = [&](int y) {
    return in + static_cast<size_t>(std::clamp(y, 0, h - 1)) * stride + x0 * CH;
  };
  if (box.reach <= DIRECT_REACH) {
    const float* lines[2 * DIRECT_REACH + 3];
    const int pad = box.reach + 1;
    for (int y = 0; y < h; ++y) {
      for (int i = -pad; i <= pad; ++i) lines[i + pad] = row(y + i);
      sumLines(lines, box, out + static_cast<size_t>(y) * stride + x0 * CH, n);
    }
    return;
  }
  sum.assign(n, 0);
  for (int i = -box.reach; i <= box.reach; ++i) {
    const float* r = row(i);
    for (size_t k = 0; k < n; ++k) sum[k] += r[k];
  }
  for (int y = 0; y < h; ++y) {
    const float* lo = row(y - box.reach - 1);
    const float* hi = row(y + box.reach + 1);
    const float* drop = row(y - box.reach);
    float* o = out + static_cast<size_t>(y) * stride + x0 * CH;
    for (size_t k = 0; k < n; ++k) {
      o[k] = static_cast<float>((sum[k] + box.edge * (lo[k] + hi[k])) * box.scale);
      sum[k] += hi[k] - drop[k];
    }
  }
}

bool sameSize(const BitmapData& a, const BitmapData& b) {
  assert(a.width() == b.width() && a.height() == b.height() && "filter source size differs");
  return a.width() == b.width() && a.height() == b.height();
}

}  // namespace

void BitmapData::applyColorMatrix(const BitmapData& src, const ColorMatrix& cm) {
  if (!sameSize(src, *this)) return;
  const auto& m = cm.m;
  const size_t n = _pixels.size();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = src._pixels[i];
    const double r = pixel::red(p), g = pixel::green(p), b = pixel::blue(p), a = pixel::alpha(p);
    const uint32_t nr = pixel::toChannel(m[0] * r + m[1] * g + m[2] * b + m[3] * a + m[4]);
    const uint32_t ng = pixel::toChannel(m[5] * r + m[6] * g + m[7] * b + m[8] * a + m[9]);
    const uint32_t nb = pixel::toChannel(m[10] * r + m[11] * g + m[12] * b + m[13] * a + m[14]);
    const uint32_t na =
        _transparent ? pixel::toChannel(m[15] * r + m[16] * g + m[17] * b + m[18] * a + m[19])
                     : 255;
    _pixels[i] = pixel::pack(na, nr, ng, nb);
  }
}

void BitmapData::applyConvolution(const BitmapData& src, const ConvolutionKernel& k) {
  if (!sameSize(src, *this)) return;
  const bool validKernel =
      k.columns >= 1 && k.rows >= 1 && k.matrix.size() == static_cast<size_t>(k.columns) * k.rows;
  assert(validKernel && "kernel size does not match its matrix");
  if (!validKernel || empty()) return;

  // A zero divisor would divide by nothing; like the runtime's filter we then use 1.
  const double divisor = k.divisor == 0 ? 1 : k.divisor;
  const int w = _width, h = _height;
  const int cx = k.columns / 2, cy = k.rows / 2;
  // Every source row as floats, widened by the kernel's reach with copies of its end pixels,
  // so that each kernel tap is one pass over a whole row. The alpha slot stays unused.
  const int lineW = w + k.columns - 1;
  const size_t lineLen = static_cast<size_t>(lineW) * CH;
  std::vector<float> lines;
  std::vector<uint8_t> alphas;
  if (!pixel::tryResize(lines, lineLen * h) ||
      !pixel::tryResize(alphas, static_cast<size_t>(w) * h)) {
    return;
  }
  for (int y = 0; y < h; ++y) {
    const uint32_t* in = src._pixels.data() + static_cast<size_t>(y) * w;
    float* line = lines.data() + y * lineLen;
    for (int i = 0; i < lineW; ++i) {
      const uint32_t p = in[std::clamp(i - cx, 0, w - 1)];
      line[i * CH] = static_cast<float>(pixel::red(p));
      line[i * CH + 1] = static_cast<float>(pixel::green(p));
      line[i * CH + 2] = static_cast<float>(pixel::blue(p));
      line[i * CH + 3] = 0;
    }
    for (int x = 0; x < w; ++x)
      alphas[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(pixel::alpha(in[x]));
  }
  struct Tap {
    int dx, dy;
    float w;
  };
  std::vector<Tap> taps;
  for (int j = 0; j < k.rows; ++j) {
    for (int i = 0; i < k.columns; ++i) {
      const double wt = k.matrix[static_cast<size_t>(j) * k.columns + i];
      if (wt != 0) taps.push_back({i, j - cy, static_cast<float>(wt)});
    }
  }
  const int64_t work = static_cast<int64_t>(taps.size()) * w * h * CH;
  const int workers = parallelWorkers(work, h);
  std::vector<std::vector<float>> acc(static_cast<size_t>(workers),
                                      std::vector<float>(static_cast<size_t>(w) * CH));
  const uint32_t force = _transparent ? 0 : ALPHA_MASK;
  const bool exactDivide = divisor == 1;
  parallelFor(h, workers, [&](int worker, int y) {
    float* __restrict sum = acc[static_cast<size_t>(worker)].data();
    const size_t n = static_cast<size_t>(w) * CH;
    std::fill(sum, sum + n, 0.0f);
    for (const Tap& t : taps) {
      const float* __restrict line =
          lines.data() + std::clamp(y + t.dy, 0, h - 1) * lineLen + static_cast<size_t>(t.dx) * CH;
      const float wt = t.w;
      for (size_t i = 0; i < n; ++i) sum[i] += wt * line[i];
    }
    uint32_t* out = _pixels.data() + static_cast<size_t>(y) * w;
    const uint8_t* alpha = alphas.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      const float* s3 = sum + static_cast<size_t>(x) * CH;
      auto channel = [&](float v) {
        return pixel::toChannel((exactDivide ? v : static_cast<double>(v) / divisor) + k.bias);
      };
      out[x] = pixel::pack(alpha[x], channel(s3[0]), channel(s3[1]), channel(s3[2])) | force;
    }
  });
}

void BitmapData::applyBoxBlur(const BitmapData& src, double blurX, double blurY, int quality) {
  // The runtime's blur takes sizes up to 255 and at most 15 passes; so do we.
  constexpr double MAX_BLUR = 255;
  constexpr int MAX_QUALITY = 15;
  quality = std::min(quality, MAX_QUALITY);
  if (!sameSize(src, *this) || empty()) return;
  const bool doX = blurX > 1, doY = blurY > 1;
  if (quality <= 0 || (!doX && !doY)) {
    if (&src != this) copyPixels(src, src.rect(), 0, 0, false);
    return;
  }
  // Horizontal and vertical boxes commute, so all horizontal passes are done first, a row at a
  // time, and then all vertical ones, a narrow band of columns at a time: each stays in cache.
  // A transparent picture is blurred premultiplied, so that transparent pixels lend no colour.
  const int w = _width, h = _height;
  const size_t n = _pixels.size();
  const Box boxX(doX ? std::min(blurX, MAX_BLUR) : 1), boxY(doY ? std::min(blurY, MAX_BLUR) : 1);
  const int64_t work = static_cast<int64_t>(n) * CH * quality * 4;
  std::vector<float> mid;
  if (!pixel::tryResize(mid, n * CH)) return;

  const int rowWorkers = parallelWorkers(work, h);
  struct RowScratch {
    std::vector<float> a, b, ext;
  };
  std::vector<RowScratch> rows(static_cast<size_t>(rowWorkers));
  for (RowScratch& r : rows) {
    r.a.resize(static_cast<size_t>(w) * CH);
    r.b.resize(static_cast<size_t>(w) * CH);
  }
  parallelFor(h, rowWorkers, [&](int worker, int y) {
    RowScratch& r = rows[static_cast<size_t>(worker)];
    const uint32_t* in = src._pixels.data() + static_cast<size_t>(y) * w;
    float* cur = r.a.data();
    float* next = r.b.data();
    for (int x = 0; x < w; ++x) {
      const uint32_t p = in[x];
      const float a = _transparent ? static_cast<float>(pixel::alpha(p)) : 255.0f;
      const float k = a / 255.0f;
      float* q = cur + static_cast<size_t>(x) * CH;
      q[0] = static_cast<float>(pixel::red(p)) * k;
      q[1] = static_cast<float>(pixel::green(p)) * k;
      q[2] = static_cast<float>(pixel::blue(p)) * k;
      q[3] = a;
    }
    for (int pass = 0; doX && pass < quality; ++pass) {
      blurRow(cur, next, w, boxX, r.ext);
      std::swap(cur, next);
    }
    std::copy(cur, cur + static_cast<size_t>(w) * CH,
              mid.begin() + static_cast<ptrdiff_t>(y) * w * CH);
  });

  constexpr int BAND = 16;  // columns: 16 × 4 floats × the height, twice, fits in L2
  const int bands = (w + BAND - 1) / BAND;
  const int bandWorkers = parallelWorkers(work, bands);
  struct BandScratch {
    std::vector<float> a, b;
    std::vector<double> sum;
  };
  std::vector<BandScratch> bandScratch(static_cast<size_t>(bandWorkers));
  for (BandScratch& b : bandScratch) {
    b.a.resize(static_cast<size_t>(BAND) * CH * h);
    b.b.resize(static_cast<size_t>(BAND) * CH * h);
  }
  parallelFor(bands, bandWorkers, [&](int worker, int band) {
    BandScratch& b = bandScratch[static_cast<size_t>(worker)];
    const int x0 = band * BAND, bw = std::min(w - x0, BAND);
    const size_t rowLen = static_cast<size_t>(bw) * CH;
    float* cur = b.a.data();
    float* next = b.b.data();
    for (int y = 0; y < h; ++y) {
      const float* from = mid.data() + (static_cast<size_t>(y) * w + x0) * CH;
      std::copy(from, from + rowLen, cur + y * rowLen);
    }
    for (int pass = 0; doY && pass < quality; ++pass) {
      blurColumns(cur, next, bw, h, 0, bw, boxY, b.sum);
      std::swap(cur, next);
    }
    for (int y = 0; y < h; ++y) {
      uint32_t* out = _pixels.data() + static_cast<size_t>(y) * w + x0;
      const float* q = cur + y * rowLen;
      for (int x = 0; x < bw; ++x, q += CH) {
        if (!_transparent) {
          out[x] = pixel::pack(255, pixel::toChannel(q[0]), pixel::toChannel(q[1]),
                               pixel::toChannel(q[2]));
          continue;
        }
        const uint32_t a = pixel::toChannel(q[3]);
        const double k = a == 0 ? 0 : 255.0 / q[3];
        out[x] = a == 0 ? 0
                        : pixel::pack(a, pixel::toChannel(q[0] * k), pixel::toChannel(q[1] * k),
                                      pixel::toChannel(q[2] * k));
      }
    }
  });
}

uint32_t BitmapData::threshold(const BitmapData& src, ThresholdOperation op,
                               uint32_t thresholdValue, uint32_t color, uint32_t mask,
                               bool copySource) {
  if (!sameSize(src, *this)) return 0;
  const uint32_t t = thresholdValue & mask;
  const uint32_t force = _transparent ? 0 : ALPHA_MASK;
  auto passes = [op, t](uint32_t v) {
    switch (op) {
      case ThresholdOperation::Less:
        return v < t;
      case ThresholdOperation::LessOrEqual:
        return v <= t;
      case ThresholdOperation::Greater:
        return v > t;
      case ThresholdOperation::GreaterOrEqual:
        return v >= t;
      case ThresholdOperation::Equal:
        return v == t;
      case ThresholdOperation::NotEqual:
        return v != t;
    }
    return false;
  };
  uint32_t count = 0;
  const size_t n = _pixels.size();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = src._pixels[i];
    if (passes(p & mask)) {
      _pixels[i] = color | force;
      ++count;
    } else if (copySource) {
      _pixels[i] = p | force;
    }
  }
  return count;
}

void BitmapData::paletteMap(const BitmapData& src, std::span<const uint32_t> red,
                            std::span<const uint32_t> green, std::span<const uint32_t> blue,
                            std::span<const uint32_t> alpha) {
  if (!sameSize(src, *this)) return;
  auto usable = [](std::span<const uint32_t> table) {
    assert((table.empty() || table.size() >= 256) && "palette table needs 256 entries");
    return table.size() >= 256;
  };
  const bool useR = usable(red), useG = usable(green), useB = usable(blue), useA = usable(alpha);
  const uint32_t force = _transparent ? 0 : ALPHA_MASK;
  const size_t n = _pixels.size();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = src._pixels[i];
    const uint32_t r = pixel::red(p), g = pixel::green(p), b = pixel::blue(p), a = pixel::alpha(p);
    // Unsigned arithmetic: the sum wraps, and carries cross channel boundaries on purpose.
    const uint32_t v = (useR ? red[r] : r << 16) + (useG ? green[g] : g << 8) +
                       (useB ? blue[b] : b) + (useA ? alpha[a] : a << 24);
    _pixels[i] = v | force;
  }
}

}  // namespace vexelon
