#pragma once

#include <functional>
#include <string>

#include "platform/raster/BitmapData.h"

namespace vexelon {

// A post to one social network through the system's own composer. This desktop has no such
// composer, so the wrapper reports itself not installed and launches nothing.
class Social {
 public:
  static constexpr const char* FINISHED = "finished";

  explicit Social(std::string type);

  // 1 when the composer was launched, 0 when the system has none.
  int launch(const std::string& text, const BitmapData& bmd);
  static bool isInstalled();

  const std::string& type() const { return _type; }
  // Called when a launched composer completes, is cancelled or fails.
  std::function<void()> onFinished;

 private:
  std::string _type;
};

}  // namespace vexelon
