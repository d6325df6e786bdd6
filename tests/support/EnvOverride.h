#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace vexelon::testing {

// Keeps an environment variable as it was and puts it back at the end of the scope; in
// between the test may set or clear it, or have it set or cleared from the start.
class EnvOverride {
 public:
  explicit EnvOverride(const char* name) : _name(name) {
    if (const char* v = std::getenv(name)) _old = v;
  }
  EnvOverride(const char* name, const char* value) : EnvOverride(name) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvOverride() {
    if (_old) {
      ::setenv(_name, _old->c_str(), 1);
    } else {
      ::unsetenv(_name);
    }
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  const char* _name;
  std::optional<std::string> _old;
};

}  // namespace vexelon::testing
