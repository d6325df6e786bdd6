#include "platform/services/CameraFormat.h"

#include <cstdint>

namespace vexelon {

namespace {

int64_t area(const CameraFormat& f) {
  return static_cast<int64_t>(f.width) * f.height;
}

bool fits(const CameraFormat& f) {
  return f.width <= CAMERA_MAX_WIDTH && f.height <= CAMERA_MAX_HEIGHT;
}

// Whether a is the better choice than b, both readable and of a valid size.
bool better(const CameraFormat& a, const CameraFormat& b) {
  if (fits(a) != fits(b)) return fits(a);
  if (area(a) != area(b)) return fits(a) ? area(a) > area(b) : area(a) < area(b);
  return a.pixels == CameraFormat::Pixels::Mjpeg && b.pixels != CameraFormat::Pixels::Mjpeg;
}

}  // namespace

std::optional<CameraFormat> chooseCameraFormat(std::span<const CameraFormat> offered) {
  std::optional<CameraFormat> best;
  for (const CameraFormat& f : offered) {
    if (f.pixels == CameraFormat::Pixels::Other || f.width < 1 || f.height < 1) continue;
    if (!best || better(f, *best)) best = f;
  }
  return best;
}

}  // namespace vexelon
