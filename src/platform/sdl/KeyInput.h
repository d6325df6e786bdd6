#pragma once

#include <cstdint>
#include <string>

namespace vexelon {

// A key going down or up. `code` is the character for keys that type one ('a', '1', ' ') and
// the platform's own number otherwise; `name` is readable ("Escape", "F5", "A").
struct KeyInput {
  int32_t code = 0;
  std::string name;
  bool down = true;
  // Down again because the key is held.
  bool repeat = false;
  // Held with it: either Control, either Shift, either Alt.
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

}  // namespace vexelon
