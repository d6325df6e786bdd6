/*
 * Holds the storage side of a picture: checking sizes, allocating, filling, reading and writing
 * single pixels, copying rectangles and counting channel values. A pixel lives at index y * width
 * + x of one vector, so the sides and the vector must change together. The writers here keep alpha
 * at 255 in an opaque picture by or-ing in ALPHA_MASK, and copyPixels relies on that to skip
 * blending. Rectangles are clipped before the row loops, which then index without further tests.
 */
#include "platform/raster/BitmapData.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "platform/raster/PictureFaults.h"
#include "platform/raster/PixelOps.h"

namespace vexelon {

using pixel::ALPHA_MASK;
using pixel::blendOver;
using pixel::clipRect;

// The limit itself is allowed: 15000 x 10000 is exactly 150,000,000 pixels and passes, while 15000
// x 10001 is refused.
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
  const auto outOfMemory = [&] {
    return makeError("not enough memory for a picture of " + std::to_string(width) + " x " +
                     std::to_string(height) + " pixels");
  };
  // Gives the same error as a failed allocation, before any memory is requested.
  if (PictureFaults::refused(width, height)) return outOfMemory();
  BitmapData bmp;
  bmp._width = width;
  bmp._height = height;
  bmp._transparent = transparent;
  try {
    // An opaque picture gets its alpha from the first fill on: 0x00112233 is stored as 0xFF112233.
    bmp._pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height),
                       transparent ? fillColor : (fillColor | ALPHA_MASK));
  } catch (const std::bad_alloc&) {
    return outOfMemory();
  }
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
  // Without the empty() test, asking a 0 x 0 picture for 0 x 0 would succeed here; instead it goes
  // on to create, which refuses it.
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
  // The new picture is complete before the old one is replaced, so a failure leaves the old pixels
  // intact. Until then both take up memory.
  Result<BitmapData> fresh = create(width, height, transparent, fillColor);
  if (!fresh) return fresh.error();
  *this = std::move(fresh).value();
  return Ok{};
}

void BitmapData::dispose() {
  _pixels = {};
  // With zero sides every coordinate fails the bounds tests, so later reads give 0 and writes do
  // nothing.
  _width = 0;
  _height = 0;
}

void BitmapData::flatten(uint32_t rgb) {
  // An opaque picture has nothing to show through, so its pixels stay as they are.
  if (!_transparent) return;
  const uint32_t under = rgb | ALPHA_MASK;
  for (uint32_t& p : _pixels) p = blendOver(under, p) | ALPHA_MASK;
  _transparent = false;
}

uint32_t BitmapData::getPixel32(int x, int y) const {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
  // In a picture 10 wide, (3, 2) is index 2 * 10 + 3 = 23.
  return _pixels[static_cast<size_t>(y) * _width + x];
}

void BitmapData::setPixel32(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  _pixels[static_cast<size_t>(y) * _width + x] = _transparent ? argb : (argb | ALPHA_MASK);
}

void BitmapData::setPixel(int x, int y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  uint32_t& p = _pixels[static_cast<size_t>(y) * _width + x];
  // The top byte of rgb is dropped: 0xFF445566 over 0x80112233 gives 0x80445566.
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
  // Clip against the source, then move the destination by what was cut away.
  const Rect s = clipRect(srcRect, src._width, src._height);
  if (s.width <= 0) return;
  // A srcRect.x of -5 clips to 0, so with dx = 10 the copy starts at 15.
  const int64_t tx = int64_t{dx} + (s.x - srcRect.x);
  const int64_t ty = int64_t{dy} + (s.y - srcRect.y);
  if (&src == this) {
    // The rectangle may overlap its destination: copy it out first.
    BitmapData part;
    part._width = s.width;
    part._height = s.height;
    // The same flag makes the second call choose between copying and blending as this picture
    // would.
    part._transparent = _transparent;
    part._pixels.resize(static_cast<size_t>(s.width) * s.height);
    for (int y = 0; y < s.height; ++y) {
      const uint32_t* row = _pixels.data() + static_cast<size_t>(s.y + y) * _width + s.x;
      std::copy(row, row + s.width, part._pixels.begin() + static_cast<ptrdiff_t>(y) * s.width);
    }
    // Clamping loses no pixels, because a target that far out misses the picture entirely.
    auto clampInt = [](int64_t v) {
      return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
    };
    // Runs the general path below, since part is a different object from this picture.
    copyPixels(part, part.rect(), clampInt(tx), clampInt(ty), mergeAlpha);
    return;
  }
  // Clip against the target too. With tx = -3, a source 10 wide and a target 100 wide, x0 is 0 and
  // x1 is 7, so 7 pixels are copied starting 3 columns into the source.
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
    // An opaque source has alpha 255 throughout, so laying it over would only replace the target;
    // the blend is skipped.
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

std::array<std::array<double, 256>, 4> BitmapData::histogram(const Rect& r) const {
  // 32 bits are enough, since one bin can at most count all MAX_PIXELS pixels.
  std::array<std::array<uint32_t, 256>, 4> counts{};
  const Rect c = clipRect(r, _width, _height);
  for (int y = c.y; y < c.y + c.height; ++y) {
    const uint32_t* row = _pixels.data() + static_cast<size_t>(y) * _width;
    for (int x = c.x; x < c.x + c.width; ++x) {
      const uint32_t p = row[x];
      ++counts[0][pixel::red(p)];
      ++counts[1][pixel::green(p)];
      ++counts[2][pixel::blue(p)];
      ++counts[3][pixel::alpha(p)];
    }
  }
  std::array<std::array<double, 256>, 4> h{};
  for (size_t ch = 0; ch < 4; ++ch) {
    for (size_t i = 0; i < 256; ++i) h[ch][i] = counts[ch][i];
  }
  return h;
}

}  // namespace vexelon
