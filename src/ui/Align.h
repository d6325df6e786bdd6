#pragma once

namespace vexelon {

// Where a display object sits inside a rectangle, as the short codes the artwork uses.
class Align {
 public:
  static constexpr const char* BOTTOM = "B";
  static constexpr const char* BOTTOM_LEFT = "BL";
  static constexpr const char* BOTTOM_RIGHT = "BR";
  static constexpr const char* LEFT = "L";
  static constexpr const char* MIDDLE = "C";
  static constexpr const char* RIGHT = "R";
  static constexpr const char* TOP = "T";
  static constexpr const char* TOP_LEFT = "TL";
  static constexpr const char* TOP_RIGHT = "TR";
};

}  // namespace vexelon
