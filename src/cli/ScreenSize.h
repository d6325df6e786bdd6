#pragma once

#include <optional>
#include <string>

namespace vexelon::cli {

// The screen is the app's window; beyond this a side is no window's, and the engine's buffers
// for it would take gigabytes. A sites document's canvas is a screen too.
inline constexpr int MAX_SCREEN_SIDE = 8192;

struct ScreenSize {
  int width = 1024;
  int height = 768;
};

// "WxH" with 1 ≤ W, H ≤ MAX_SCREEN_SIDE; nothing for anything else.
std::optional<ScreenSize> parseScreenSize(const std::string& text);

}  // namespace vexelon::cli
