/*
 * Compares the format picked from a list of offers with the expected one. Together the cases set
 * the rules: unreadable kinds and sizes under 1 drop out, the largest size within 1920 × 1080
 * wins, MJPEG wins between equal sizes, and the smallest larger size is taken only when nothing
 * fits.
 */
#include "platform/services/CameraFormat.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vexelon {
namespace {

using Pixels = CameraFormat::Pixels;

TEST(CameraFormat, TheLargestReadableSizeWithin1080pWins) {
  // Each side has its own limit: 1440 × 1440 has exactly as many pixels as 1920 × 1080, 2,073,600,
  // yet loses to 800 × 600 because it is taller than 1080.
  const struct {
    const char* what;
    std::vector<CameraFormat> offered;
    std::optional<CameraFormat> chosen;
  } cases[] = {
      {"nothing offered", {}, std::nullopt},
      {"nothing readable", {{Pixels::Other, 640, 480}}, std::nullopt},
      {"largest within the limit",
       {{Pixels::Yuyv, 640, 480},
        {Pixels::Yuyv, 1280, 720},
        {Pixels::Yuyv, 2592, 1944},
        {Pixels::Other, 1920, 1080}},
       CameraFormat{Pixels::Yuyv, 1280, 720}},
      {"MJPEG on a tie",
       {{Pixels::Yuyv, 1920, 1080}, {Pixels::Mjpeg, 1920, 1080}, {Pixels::Mjpeg, 640, 480}},
       CameraFormat{Pixels::Mjpeg, 1920, 1080}},
      {"larger YUYV beats smaller MJPEG",
       {{Pixels::Mjpeg, 1280, 720}, {Pixels::Yuyv, 1920, 1080}},
       CameraFormat{Pixels::Yuyv, 1920, 1080}},
      {"too tall is too large",
       {{Pixels::Mjpeg, 1440, 1440}, {Pixels::Mjpeg, 800, 600}},
       CameraFormat{Pixels::Mjpeg, 800, 600}},
      {"only larger sizes: the smallest",
       {{Pixels::Mjpeg, 3840, 2160}, {Pixels::Yuyv, 2560, 1440}},
       CameraFormat{Pixels::Yuyv, 2560, 1440}},
      {"sizes under 1 are ignored",
       {{Pixels::Mjpeg, 0, 0}, {Pixels::Yuyv, 320, 240}},
       CameraFormat{Pixels::Yuyv, 320, 240}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseCameraFormat(c.offered), c.chosen) << c.what;
  }
}

}  // namespace
}  // namespace vexelon
