#pragma once

#include <optional>
#include <span>

namespace vexelon {

// A picture format and size a capture device offers.
struct CameraFormat {
  enum class Pixels { Other, Mjpeg, Yuyv };

  Pixels pixels = Pixels::Other;
  int width = 0;
  int height = 0;

  bool operator==(const CameraFormat&) const = default;
};

// The largest picture the camera is streamed at: beyond this the preview gains nothing and
// USB cameras drop to a few frames a second.
inline constexpr int CAMERA_MAX_WIDTH = 1920;
inline constexpr int CAMERA_MAX_HEIGHT = 1080;

// The format to stream in: MJPEG or YUYV (the two we can read) at the largest size within
// CAMERA_MAX_WIDTH × CAMERA_MAX_HEIGHT, MJPEG when both offer that size (a USB camera sends it
// at full rate); when every size is larger, the smallest. Nothing when neither is offered.
std::optional<CameraFormat> chooseCameraFormat(std::span<const CameraFormat> offered);

}  // namespace vexelon
