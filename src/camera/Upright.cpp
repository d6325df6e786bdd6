#include "camera/Upright.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "platform/base/Log.h"

namespace vexelon {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double HALF_PI = 1.570796326794897;
constexpr uint32_t FORMAT_FILL = 0xFFFFFF;  // opaque: shows white where a transparent photo is

// EXIF orientation codes: how the stored picture must be drawn to stand upright.
enum Orientation {
  MIRROR_HORIZONTAL = 2,
  ROTATE_180 = 3,
  MIRROR_VERTICAL = 4,
  TRANSPOSE = 5,
  ROTATE_90_CW = 6,
  TRANSVERSE = 7,
  ROTATE_90_CCW = 8,
};

bool swapsAxes(int orientation) {
  return orientation >= TRANSPOSE && orientation <= ROTATE_90_CCW;
}

// Maps the stored picture's continuous coordinates onto the upright one, y pointing down, so
// that a positive angle turns clockwise; pixel (x, y) covers [x, x + 1) × [y, y + 1).
Matrix uprightMatrix(int orientation, int w, int h) {
  Matrix m;
  switch (orientation) {
    case MIRROR_HORIZONTAL:  // (x, y) → (w − x, y)
      m.scale(-1, 1);
      m.translate(w, 0);
      break;
    case ROTATE_180:  // (x, y) → (w − x, h − y)
      m.rotate(PI);
      m.translate(w, h);
      break;
    case MIRROR_VERTICAL:  // (x, y) → (x, h − y)
      m.scale(1, -1);
      m.translate(0, h);
      break;
    case TRANSPOSE:  // (x, y) → (y, x)
      m.rotate(HALF_PI);
      m.scale(-1, 1);
      break;
    case ROTATE_90_CW:  // (x, y) → (h − y, x)
      m.rotate(HALF_PI);
      m.translate(h, 0);
      break;
    case TRANSVERSE:  // (x, y) → (h − y, w − x)
      m.scale(-1, 1);
      m.rotate(HALF_PI);
      m.translate(h, w);
      break;
    case ROTATE_90_CCW:  // (x, y) → (y, w − x)
      m.rotate(-HALF_PI);
      m.translate(0, w);
      break;
    default:
      break;
  }
  return m;
}

}  // namespace

Result<BitmapData> turnUpright(const BitmapData& input, int w, int h, int orientation) {
  if (w < 1 || h < 1) {
    const std::string message = "invalid bmd w:" + std::to_string(w) + ", h:" + std::to_string(h);
    Log::line(message);
    return makeError(message);
  }
  const bool swap = swapsAxes(orientation);
  auto upright = BitmapData::create(swap ? h : w, swap ? w : h, false, FORMAT_FILL);
  if (!upright) return upright.error();
  upright->draw(input, uprightMatrix(orientation, w, h), nullptr, false);
  return upright;
}

Result<BitmapData> turnUpright(BitmapData&& input, int orientation) {
  BitmapData picture = std::move(input);
  const int w = picture.width();
  const int h = picture.height();
  if (swapsAxes(orientation) || w < 1 || h < 1) {
    Result<BitmapData> turned = turnUpright(picture, w, h, orientation);
    picture.dispose();
    return turned;
  }
  picture.flatten(FORMAT_FILL);
  const std::span<uint32_t> px = picture.pixels();
  const auto row = [&](int y) { return px.begin() + static_cast<ptrdiff_t>(y) * w; };
  switch (orientation) {
    case MIRROR_HORIZONTAL:
      for (int y = 0; y < h; ++y) std::reverse(row(y), row(y + 1));
      break;
    case ROTATE_180:
      std::reverse(px.begin(), px.end());
      break;
    case MIRROR_VERTICAL:
      for (int y = 0; y < h / 2; ++y) std::swap_ranges(row(y), row(y + 1), row(h - 1 - y));
      break;
    default:
      break;
  }
  return picture;
}

}  // namespace vexelon
