#include "platform/raster/BitmapData.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

namespace vexelon {

namespace {

constexpr uint32_t ALPHA_MASK = 0xFF000000u;

inline uint32_t chA(uint32_t p) {
  return p >> 24;
}
inline uint32_t chR(uint32_t p) {
  return (p >> 16) & 0xFF;
}
inline uint32_t chG(uint32_t p) {
  return (p >> 8) & 0xFF;
}
inline uint32_t chB(uint32_t p) {
  return p & 0xFF;
}
inline uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Unpremultiplied source-over: the result's colour is the alpha-weighted mean of both.
inline uint32_t blendOver(uint32_t dst, uint32_t src) {
  const uint32_t sa = chA(src);
  if (sa == 255) return src;
  if (sa == 0) return dst;
  const uint32_t da = chA(dst);
  const uint32_t dw = da * (255 - sa);  // destination weight, scaled by 255
  const uint32_t outA255 = sa * 255 + dw;
  if (outA255 == 0) return 0;
  const uint32_t half = outA255 / 2;
  const uint32_t r = (chR(src) * sa * 255 + chR(dst) * dw + half) / outA255;
  const uint32_t g = (chG(src) * sa * 255 + chG(dst) * dw + half) / outA255;
  const uint32_t b = (chB(src) * sa * 255 + chB(dst) * dw + half) / outA255;
  return pack((outA255 + 127) / 255, r, g, b);
}

// Intersects r with [0,w)×[0,h); the result may be empty (width or height ≤ 0).
Rect clipRect(const Rect& r, int w, int h) {
  const int64_t x0 = std::max<int64_t>(r.x, 0);
  const int64_t y0 = std::max<int64_t>(r.y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{r.x} + r.width, w);
  const int64_t y1 = std::min<int64_t>(int64_t{r.y} + r.height, h);
  if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
          static_cast<int>(y1 - y0)};
}

}  // namespace

Status BitmapData::checkSize(int64_t width, int64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width < 1 || height < 1) {
    return makeError("picture size " + size + " is invalid: both sides must be at least 1 pixel");
  }
  // Each side is compared first so that the product cannot overflow.
  if (width > MAX_PIXELS || height > MAX_PIXELS || width * height > MAX_PIXELS) {
    return makeError("picture size " + size + " is too large: the limit is " +
                     std::to_string(MAX_PIXELS) + " pixels");
  }
  return Ok{};
}

Result<BitmapData> BitmapData::create(int width, int height, bool transparent, uint32_t fillColor) {
  if (Status s = checkSize(width, height); !s) return s.error();
  BitmapData bmp;
  bmp._width = width;
  bmp._height = height;
  bmp._transparent = transparent;
  bmp._pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height),
                     transparent ? fillColor : (fillColor | ALPHA_MASK));
  return bmp;
}

BitmapData BitmapData::clone() const {
  BitmapData bmp;
  bmp._width = _width;
  bmp._height = _height;
  bmp._transparent = _transparent;
  bmp._pixels = _pixels;
  return bmp;
}

Status BitmapData::recycle(int width, int height, bool transparent) {
  if (!empty() && width == _width && height == _height && transparent == _transparent) {
    return Ok{};
  }
  Result<BitmapData> fresh = create(width, height, transparent, DEFAULT_FILL);
  if (!fresh) return fresh.error();
  *this = std::move(fresh).value();
  return Ok{};
}

Status BitmapData::recycleAndFill(int width, int height, bool transparent, uint32_t fillColor) {
  if (!empty() && width == _width && height == _height && transparent == _transparent) {
    fill(fillColor);
    return Ok{};
  }
  Result<BitmapData> fresh = create(width, height, transparent, fillColor);
  if (!fresh) return fresh.error();
  *this = std::move(fresh).value();
  return Ok{};
}

void BitmapData::dispose() {
  _pixels = {};
  _width = 0;
  _height = 0;
}

uint32_t BitmapData::getPixel32(int x, int y) const {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
  return _pixels[static_cast<size_t>(y) * _width + x];
}

void BitmapData::setPixel32(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  _pixels[static_cast<size_t>(y) * _width + x] = _transparent ? argb : (argb | ALPHA_MASK);
}

void BitmapData::setPixel(int x, int y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  uint32_t& p = _pixels[static_cast<size_t>(y) * _width + x];
  p = (p & ALPHA_MASK) | (rgb & 0xFFFFFF);
}

void BitmapData::fillRect(const Rect& r, uint32_t argb) {
  const Rect c = clipRect(r, _width, _height);
  if (c.width <= 0) return;
  const uint32_t v = _transparent ? argb : (argb | ALPHA_MASK);
  for (int y = c.y; y < c.y + c.height; ++y) {
    uint32_t* row = _pixels.data() + static_cast<size_t>(y) * _width;
    std::fill(row + c.x, row + c.x + c.width, v);
  }
}

void BitmapData::copyPixels(const BitmapData& src, const Rect& srcRect, int dx, int dy,
                            bool mergeAlpha) {
  if (&src == this) {
    const BitmapData copy = clone();
    copyPixels(copy, srcRect, dx, dy, mergeAlpha);
    return;
  }
  // Clip against the source, then move the destination by what was cut away.
  Rect s = clipRect(srcRect, src._width, src._height);
  if (s.width <= 0) return;
  int64_t tx = int64_t{dx} + (s.x - srcRect.x);
  int64_t ty = int64_t{dy} + (s.y - srcRect.y);
  const int64_t x0 = std::max<int64_t>(tx, 0);
  const int64_t y0 = std::max<int64_t>(ty, 0);
  const int64_t x1 = std::min<int64_t>(tx + s.width, _width);
  const int64_t y1 = std::min<int64_t>(ty + s.height, _height);
  if (x1 <= x0 || y1 <= y0) return;
  const int sx0 = static_cast<int>(s.x + (x0 - tx));
  const int sy0 = static_cast<int>(s.y + (y0 - ty));
  const int w = static_cast<int>(x1 - x0);
  const int h = static_cast<int>(y1 - y0);
  const uint32_t force = _transparent ? 0 : ALPHA_MASK;
  for (int j = 0; j < h; ++j) {
    const uint32_t* in = src._pixels.data() + static_cast<size_t>(sy0 + j) * src._width + sx0;
    uint32_t* out = _pixels.data() + static_cast<size_t>(y0 + j) * _width + x0;
    if (!mergeAlpha || !src._transparent) {
      if (force == 0) {
        std::copy(in, in + w, out);
      } else {
        for (int i = 0; i < w; ++i) out[i] = in[i] | force;
      }
    } else {
      for (int i = 0; i < w; ++i) out[i] = blendOver(out[i], in[i]) | force;
    }
  }
}

void BitmapData::draw(const BitmapData& src, const Matrix& matrix,
                      const ColorTransform* colorTransform, bool smoothing) {
  if (src.empty() || empty()) return;
  Matrix inv = matrix;
  if (!inv.invert()) return;
  const uint32_t force = _transparent ? 0 : ALPHA_MASK;
  const int sw = src._width, sh = src._height;
  auto transformColor = [colorTransform](uint32_t p) {
    if (colorTransform == nullptr) return p;
    const ColorTransform& t = *colorTransform;
    auto ch = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return pack(ch(chA(p) * t.alphaMultiplier + t.alphaOffset),
                ch(chR(p) * t.redMultiplier + t.redOffset),
                ch(chG(p) * t.greenMultiplier + t.greenOffset),
                ch(chB(p) * t.blueMultiplier + t.blueOffset));
  };
  for (int y = 0; y < _height; ++y) {
    uint32_t* out = _pixels.data() + static_cast<size_t>(y) * _width;
    for (int x = 0; x < _width; ++x) {
      const Point q = inv.transformPoint({x + 0.5, y + 0.5});
      if (!(q.x >= 0 && q.y >= 0 && q.x < sw && q.y < sh)) continue;
      uint32_t p;
      if (!smoothing) {
        p = src._pixels[static_cast<size_t>(q.y) * sw + static_cast<size_t>(q.x)];
      } else {
        const double fx = std::max(q.x - 0.5, 0.0), fy = std::max(q.y - 0.5, 0.0);
        const int x0 = std::min(static_cast<int>(fx), sw - 1);
        const int y0 = std::min(static_cast<int>(fy), sh - 1);
        const int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
        const double wx = fx - x0, wy = fy - y0;
        const uint32_t p00 = src._pixels[static_cast<size_t>(y0) * sw + x0];
        const uint32_t p01 = src._pixels[static_cast<size_t>(y0) * sw + x1];
        const uint32_t p10 = src._pixels[static_cast<size_t>(y1) * sw + x0];
        const uint32_t p11 = src._pixels[static_cast<size_t>(y1) * sw + x1];
        auto lerp = [&](int shift) {
          auto c = [shift](uint32_t v) { return static_cast<double>((v >> shift) & 0xFF); };
          const double top = c(p00) + (c(p01) - c(p00)) * wx;
          const double bot = c(p10) + (c(p11) - c(p10)) * wx;
          return static_cast<uint32_t>(std::lround(top + (bot - top) * wy));
        };
        p = pack(lerp(24), lerp(16), lerp(8), lerp(0));
      }
      out[x] = blendOver(out[x], transformColor(p)) | force;
    }
  }
}

void BitmapData::applyColorMatrix(const BitmapData& src, const ColorMatrix& cm) {
  assert(src._width == _width && src._height == _height);
  if (src._width != _width || src._height != _height) return;
  const auto& m = cm.m;
  auto channel = [](double v) {
    return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L));
  };
  const size_t n = _pixels.size();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = src._pixels[i];
    const double r = chR(p), g = chG(p), b = chB(p), a = chA(p);
    const uint32_t nr = channel(m[0] * r + m[1] * g + m[2] * b + m[3] * a + m[4]);
    const uint32_t ng = channel(m[5] * r + m[6] * g + m[7] * b + m[8] * a + m[9]);
    const uint32_t nb = channel(m[10] * r + m[11] * g + m[12] * b + m[13] * a + m[14]);
    const uint32_t na =
        _transparent ? channel(m[15] * r + m[16] * g + m[17] * b + m[18] * a + m[19]) : 255;
    _pixels[i] = pack(na, nr, ng, nb);
  }
}

void BitmapData::applyConvolution(const BitmapData& src, const ConvolutionKernel& k) {
  (void)src;
  (void)k;
}

void BitmapData::applyBoxBlur(const BitmapData& src, double blurX, double blurY, int quality) {
  (void)src;
  (void)blurX;
  (void)blurY;
  (void)quality;
}

uint32_t BitmapData::threshold(const BitmapData& src, ThresholdOperation op,
                               uint32_t thresholdValue, uint32_t color, uint32_t mask,
                               bool copySource) {
  (void)src;
  (void)op;
  (void)thresholdValue;
  (void)color;
  (void)mask;
  (void)copySource;
  return 0;
}

void BitmapData::paletteMap(const BitmapData& src, std::span<const uint32_t> red,
                            std::span<const uint32_t> green, std::span<const uint32_t> blue,
                            std::span<const uint32_t> alpha) {
  (void)src;
  (void)red;
  (void)green;
  (void)blue;
  (void)alpha;
}

std::array<std::array<double, 256>, 4> BitmapData::histogram(const Rect& r) const {
  std::array<std::array<double, 256>, 4> h{};
  const Rect c = clipRect(r, _width, _height);
  for (int y = c.y; y < c.y + c.height; ++y) {
    const uint32_t* row = _pixels.data() + static_cast<size_t>(y) * _width;
    for (int x = c.x; x < c.x + c.width; ++x) {
      const uint32_t p = row[x];
      h[0][chR(p)] += 1;
      h[1][chG(p)] += 1;
      h[2][chB(p)] += 1;
      h[3][chA(p)] += 1;
    }
  }
  return h;
}

}  // namespace vexelon
