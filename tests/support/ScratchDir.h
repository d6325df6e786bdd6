#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/EnvOverride.h"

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
    _config.emplace("VEXELON_CONFIG_DIR", configDir().c_str());
  }
  void TearDown() override {
    _config.reset();
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }

  std::filesystem::path configDir() const { return _dir / "config"; }

  std::filesystem::path _dir;

 private:
  std::optional<EnvOverride> _config;
};

}  // namespace vexelon::testing
