// The fixed whole-picture filters. Each reads src (which may be this picture) and writes this
// picture; an opaque picture keeps alpha 255 whatever the filter computes.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "platform/raster/BitmapData.h"
#include "platform/raster/PixelOps.h"

namespace vexelon {

namespace {

using pixel::ALPHA_MASK;

// One pass of a box of width `size` over a line, edge-clamped. The box is centred on the pixel
// and covers `size` pixels' worth: whole neighbours within reach, the two outermost ones in part
// (a 2-pixel box weighs 1/4, 1/2, 1/4), so even sizes do not shift the picture.
class BoxLine {
 public:
  explicit BoxLine(double size) : _size(size) {
    const double radius = size / 2;
    _reach = static_cast<int>(std::floor(radius - 0.5));
    _edge = radius - (_reach + 0.5);
  }

  // Blurs `n` values spaced by `stride` in place; `tmp` must hold n values.
  void run(float* v, int n, size_t stride, std::vector<double>& tmp) const {
    auto at = [&](int i) -> double {
      return v[static_cast<size_t>(std::clamp(i, 0, n - 1)) * stride];
    };
    tmp.resize(static_cast<size_t>(n));
    double sum = 0;
    for (int i = -_reach; i <= _reach; ++i) sum += at(i);
    for (int x = 0; x < n; ++x) {
      tmp[static_cast<size_t>(x)] =
          (sum + _edge * (at(x - _reach - 1) + at(x + _reach + 1))) / _size;
      sum += at(x + _reach + 1) - at(x - _reach);
    }
    for (int x = 0; x < n; ++x)
      v[static_cast<size_t>(x) * stride] = static_cast<float>(tmp[static_cast<size_t>(x)]);
  }

 private:
  double _size;
  int _reach;    // neighbours on each side with full weight
  double _edge;  // weight of the next neighbour on each side
};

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
  BitmapData copy;
  const BitmapData& in = (&src == this) ? (copy = clone()) : src;

  // A zero divisor would divide by nothing; like the runtime's filter we then use 1.
  const double divisor = k.divisor == 0 ? 1 : k.divisor;
  const int cx = k.columns / 2, cy = k.rows / 2;
  struct Tap {
    int dx, dy;
    double w;
  };
  std::vector<Tap> taps;
  for (int j = 0; j < k.rows; ++j) {
    for (int i = 0; i < k.columns; ++i) {
      const double w = k.matrix[static_cast<size_t>(j) * k.columns + i];
      if (w != 0) taps.push_back({i - cx, j - cy, w});
    }
  }
  // Clamped indices for every offset the kernel reaches: edges repeat the nearest pixel.
  std::vector<int> col(static_cast<size_t>(_width + k.columns));
  for (int x = 0; x < _width + k.columns; ++x) col[x] = std::clamp(x - cx, 0, _width - 1);
  std::vector<const uint32_t*> row(static_cast<size_t>(_height + k.rows));
  for (int y = 0; y < _height + k.rows; ++y) {
    row[y] = in._pixels.data() + static_cast<size_t>(std::clamp(y - cy, 0, _height - 1)) * _width;
  }
  const uint32_t force = _transparent ? 0 : ALPHA_MASK;
  for (int y = 0; y < _height; ++y) {
    uint32_t* out = _pixels.data() + static_cast<size_t>(y) * _width;
    const uint32_t* own = in._pixels.data() + static_cast<size_t>(y) * _width;
    for (int x = 0; x < _width; ++x) {
      double r = 0, g = 0, b = 0;
      for (const Tap& t : taps) {
        const uint32_t p = row[y + cy + t.dy][col[x + cx + t.dx]];
        r += t.w * pixel::red(p);
        g += t.w * pixel::green(p);
        b += t.w * pixel::blue(p);
      }
      out[x] = pixel::pack(pixel::alpha(own[x]), pixel::toChannel(r / divisor + k.bias),
                           pixel::toChannel(g / divisor + k.bias),
                           pixel::toChannel(b / divisor + k.bias)) |
               force;
    }
  }
}

void BitmapData::applyBoxBlur(const BitmapData& src, double blurX, double blurY, int quality) {
  if (!sameSize(src, *this) || empty()) return;
  const bool doX = blurX > 1, doY = blurY > 1;
  if (quality <= 0 || (!doX && !doY)) {
    if (&src != this) copyPixels(src, src.rect(), 0, 0, false);
    return;
  }
  // Channel planes; a transparent picture is blurred premultiplied so that transparent pixels
  // lend no colour.
  const size_t n = _pixels.size();
  const int channels = _transparent ? 4 : 3;
  std::vector<float> planes(n * channels);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = src._pixels[i];
    const float a = _transparent ? static_cast<float>(pixel::alpha(p)) / 255.0f : 1.0f;
    planes[i] = static_cast<float>(pixel::red(p)) * a;
    planes[n + i] = static_cast<float>(pixel::green(p)) * a;
    planes[2 * n + i] = static_cast<float>(pixel::blue(p)) * a;
    if (_transparent) planes[3 * n + i] = static_cast<float>(pixel::alpha(p));
  }
  const BoxLine lineX(blurX), lineY(blurY);
  std::vector<double> tmp;
  for (int pass = 0; pass < quality; ++pass) {
    for (int c = 0; c < channels; ++c) {
      float* plane = planes.data() + n * c;
      if (doX) {
        for (int y = 0; y < _height; ++y) {
          lineX.run(plane + static_cast<size_t>(y) * _width, _width, 1, tmp);
        }
      }
      if (doY) {
        for (int x = 0; x < _width; ++x) lineY.run(plane + x, _height, _width, tmp);
      }
    }
  }
  for (size_t i = 0; i < n; ++i) {
    if (!_transparent) {
      _pixels[i] = pixel::pack(255, pixel::toChannel(planes[i]), pixel::toChannel(planes[n + i]),
                               pixel::toChannel(planes[2 * n + i]));
      continue;
    }
    const uint32_t a = pixel::toChannel(planes[3 * n + i]);
    if (a == 0) {
      _pixels[i] = 0;
      continue;
    }
    const double scale = 255.0 / planes[3 * n + i];
    _pixels[i] =
        pixel::pack(a, pixel::toChannel(planes[i] * scale), pixel::toChannel(planes[n + i] * scale),
                    pixel::toChannel(planes[2 * n + i] * scale));
  }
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
