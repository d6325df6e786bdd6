// Inputs that once broke a fuzz target, kept under tests/fuzz/regressions/<Target>/ and named
// after what they are. Each must fail cleanly: an error value, no crash. (The replay tests run
// them through the fuzz targets themselves, under the sanitizers in CI.)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "camera/PhotoReader.h"
#include "cli/SitesJson.h"
#include "platform/base/File.h"
#include "platform/display/SvgAsset.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/store/SettingsFile.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;

// The error each target's input gives, or "" when it was accepted.
using Check = std::function<std::string(std::span<const uint8_t>)>;

template <typename T>
std::string errorOf(const Result<T>& r) {
  return r.ok() ? std::string() : r.error().message.empty() ? "(no message)" : r.error().message;
}

const std::map<std::string, Check>& checks() {
  static const std::map<std::string, Check> table = {
      {"ImageDecoder", [](std::span<const uint8_t> b) { return errorOf(decodeImage(b)); }},
      {"PhotoReader", [](std::span<const uint8_t> b) { return errorOf(readPhoto(b)); }},
      {"SettingsFile", [](std::span<const uint8_t> b) { return errorOf(parseSettingsFile(b)); }},
      {"SitesJson",
       [](std::span<const uint8_t> b) {
         return errorOf(cli::parseSitesJson(std::string(b.begin(), b.end())));
       }},
      {"SvgAsset",
       [](std::span<const uint8_t> b) {
         return errorOf(SvgAsset::fromData(
             std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
       }},
  };
  return table;
}

TEST(FuzzRegressions, EveryKeptInputFailsCleanly) {
  const fs::path root = VEXELON_FUZZ_REGRESSIONS;
  ASSERT_TRUE(fs::is_directory(root)) << root;
  int replayed = 0;
  for (const auto& target : fs::directory_iterator(root)) {
    const std::string name = target.path().filename().string();
    const auto check = checks().find(name);
    ASSERT_NE(check, checks().end()) << "no check for the regressions of " << name;
    for (const auto& file : fs::directory_iterator(target.path())) {
      const Result<std::vector<uint8_t>> bytes = readFile(file.path().string());
      ASSERT_TRUE(bytes.ok()) << bytes.error().message;
      const std::string error = check->second(bytes.value());
      EXPECT_FALSE(error.empty()) << file.path() << " was accepted";
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace vexelon
