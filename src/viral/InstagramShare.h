#pragma once

#include <functional>
#include <string>

#include "platform/raster/BitmapData.h"

namespace vexelon {

// Hands a picture with a caption to the Instagram app. There is no such hand-off on this
// desktop, so the app counts as not installed and nothing is handed off.
class InstagramShare {
 public:
  static constexpr const char* FINISHED = "finished";
  // The JPEG quality the picture is handed off at.
  static constexpr int JPEG_QUALITY = 100;

  static bool isInstalled();
  // 1 when handed off, 0 when the app is not installed.
  int launch(const std::string& text, const BitmapData& bmd);

  // Called when a hand-off succeeds, completes or is cancelled.
  std::function<void()> onFinished;
};

}  // namespace vexelon
