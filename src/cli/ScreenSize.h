#pragma once

#include <optional>
#include <string>

namespace vexelon::cli {

struct ScreenSize {
  int width = 1024;
  int height = 768;
};

// "WxH" with 1 ≤ W, H ≤ 16384; nothing for anything else.
std::optional<ScreenSize> parseScreenSize(const std::string& text);

}  // namespace vexelon::cli
