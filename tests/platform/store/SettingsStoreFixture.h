/*
 * Gives store tests a scratch folder and helpers to look at it from outside the store. SetUp
 * points VEXELON_CONFIG_DIR at the folder, so it has to run before a store is opened. Tests then
 * plant or read raw bytes, and compare them with what a store opened on the same folder reports.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/store/SettingsStore.h"
#include "support/EnvOverride.h"

namespace vexelon {

// Each test gets a settings folder of its own, and the environment back as it was.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = std::filesystem::temp_directory_path() /
           ("vexelon-store-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
    ::setenv("VEXELON_CONFIG_DIR", _dir.c_str(), 1);
  }
  void TearDown() override {
    // Taking the error code keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }

  std::filesystem::path storeFile() const { return _dir / "Vexelon.json"; }

  void writeRaw(const std::filesystem::path& p, const std::string& bytes) const {
    std::ofstream(p, std::ios::binary) << bytes;
  }

  static std::string readRaw(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Directory order is unspecified, so the names are sorted to let tests compare whole lists and
  // use indexes.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(_dir))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A failed open is recorded as a test failure here, so callers can use the store directly.
  static SettingsStore openOrFail(const std::string& name = "Vexelon") {
    Result<SettingsStore> s = SettingsStore::open(name);
    EXPECT_TRUE(s.ok()) << s.error().message;
    return std::move(s).value();
  }

  testing::EnvOverride _configDir{"VEXELON_CONFIG_DIR"};
  testing::EnvOverride _xdg{"XDG_CONFIG_HOME"};
  testing::EnvOverride _home{"HOME"};
  std::filesystem::path _dir;
};

}  // namespace vexelon
