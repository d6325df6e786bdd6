#pragma once

namespace vexelon {

// The answers a service gives about the user's consent. Anything other than these two means
// "not decided yet": the shell asks again.
struct PermissionStatus {
  static constexpr const char* GRANTED = "granted";
  static constexpr const char* DENIED = "denied";
};

}  // namespace vexelon
