#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vexelon::testing {

// A fresh folder for each test, with the settings stores kept in its "config" subfolder so
// that no test reads or writes the user's own settings.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = std::filesystem::temp_directory_path() /
           ("vexelon-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
    if (const char* old = std::getenv("VEXELON_CONFIG_DIR")) _oldConfig = old;
    ::setenv("VEXELON_CONFIG_DIR", configDir().c_str(), 1);
  }
  void TearDown() override {
    if (_oldConfig) {
      ::setenv("VEXELON_CONFIG_DIR", _oldConfig->c_str(), 1);
    } else {
      ::unsetenv("VEXELON_CONFIG_DIR");
    }
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }

  std::filesystem::path configDir() const { return _dir / "config"; }

  std::filesystem::path _dir;

 private:
  std::optional<std::string> _oldConfig;
};

}  // namespace vexelon::testing
