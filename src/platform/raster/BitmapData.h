#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/Result.h"
#include "platform/raster/Filters.h"
#include "platform/raster/Geometry.h"

namespace vexelon {

// A picture of 32-bit 0xAARRGGBB pixels, unpremultiplied, row by row. Opaque pictures always
// hold alpha 255. A default-constructed picture is 0 × 0 and allocates nothing; a failed call
// leaves the picture unchanged. Pixels written outside the picture are ignored and pixels read
// outside it read 0.
class BitmapData {
 public:
  // Beyond this a picture is refused rather than allocated (about 600 MB of pixels).
  static constexpr int64_t MAX_PIXELS = 150'000'000;
  static constexpr uint32_t DEFAULT_FILL = 0xFFFFFFFF;

  BitmapData() = default;
  BitmapData(BitmapData&&) noexcept = default;
  BitmapData& operator=(BitmapData&&) noexcept = default;
  BitmapData(const BitmapData&) = delete;
  BitmapData& operator=(const BitmapData&) = delete;

  // Refuses sizes under 1 × 1, over MAX_PIXELS, or that overflow.
  static Result<BitmapData> create(int width, int height, bool transparent,
                                   uint32_t fillColor = DEFAULT_FILL);
  // Checks a size without allocating; the error names the size and the limit.
  static Status checkSize(int64_t width, int64_t height);

  BitmapData clone() const;

  // Keeps this picture when width, height and transparency already match (its pixels are kept);
  // otherwise replaces it by a new one filled with the default fill.
  Status recycle(int width, int height, bool transparent);
  // The same, and the picture ends up filled with fillColor either way.
  Status recycleAndFill(int width, int height, bool transparent, uint32_t fillColor);
  // Releases the pixels; the picture becomes 0 × 0.
  void dispose();
  // Lays a transparent picture over the opaque colour rgb, in place: it becomes opaque.
  void flatten(uint32_t rgb);

  int width() const { return _width; }
  int height() const { return _height; }
  bool transparent() const { return _transparent; }
  bool empty() const { return _pixels.empty(); }
  Rect rect() const { return {0, 0, _width, _height}; }

  uint32_t getPixel32(int x, int y) const;
  uint32_t getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFF; }
  void setPixel32(int x, int y, uint32_t argb);
  // Sets the colour and keeps the pixel's alpha.
  void setPixel(int x, int y, uint32_t rgb);

  void fill(uint32_t argb) { fillRect(rect(), argb); }
  void fillRect(const Rect& r, uint32_t argb);

  // Copies src's rectangle to (dx, dy). Without mergeAlpha the pixels are replaced (alpha
  // included, forced to 255 in an opaque target); with it they are laid over by their alpha.
  void copyPixels(const BitmapData& src, const Rect& srcRect, int dx, int dy,
                  bool mergeAlpha = false);

  // Draws src through the matrix, laid over by alpha. With smoothing, bilinear sampling, and
  // large reductions average the source first so that they do not alias; without it, nearest.
  void draw(const BitmapData& src, const Matrix& matrix, const ColorTransform* colorTransform,
            bool smoothing);
  // The same draw without smoothing, as this picture's part of a larger target whose pixel
  // (originX, originY) is this picture's (0, 0): every pixel gets exactly what the draw into the
  // whole target gives it there.
  void drawWindow(const BitmapData& src, const Matrix& matrix, const ColorTransform* colorTransform,
                  int originX, int originY);

  // Whole-picture filters from src (which may be this picture) into this picture; src must
  // have this picture's size.
  void applyColorMatrix(const BitmapData& src, const ColorMatrix& m);
  void applyConvolution(const BitmapData& src, const ConvolutionKernel& k);
  void applyBoxBlur(const BitmapData& src, double blurX, double blurY, int quality);

  // Sets every pixel whose (src pixel & mask) compares true with (threshold & mask) to color;
  // the others get src's pixel when copySource is set and keep their own otherwise. Returns
  // how many pixels were set to color.
  uint32_t threshold(const BitmapData& src, ThresholdOperation op, uint32_t thresholdValue,
                     uint32_t color, uint32_t mask, bool copySource);

  // Each output pixel is the 32-bit sum red[R] + green[G] + blue[B] + alpha[A] with carries and
  // no per-channel clamping. Empty tables mean identity for that channel (its value in place).
  void paletteMap(const BitmapData& src, std::span<const uint32_t> red,
                  std::span<const uint32_t> green, std::span<const uint32_t> blue,
                  std::span<const uint32_t> alpha);

  // 256 counts per channel, in the order red, green, blue, alpha, over the given rectangle
  // (clipped to the picture).
  std::array<std::array<double, 256>, 4> histogram(const Rect& r) const;
  std::array<std::array<double, 256>, 4> histogram() const { return histogram(rect()); }

  std::vector<uint32_t> getVector() const { return _pixels; }
  std::span<const uint32_t> pixels() const { return _pixels; }
  std::span<uint32_t> pixels() { return _pixels; }

 private:
  int _width = 0;
  int _height = 0;
  bool _transparent = false;
  std::vector<uint32_t> _pixels;
};

}  // namespace vexelon
