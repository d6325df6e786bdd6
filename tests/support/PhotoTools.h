#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageDecoder.h"
#include "support/RunProcess.h"

namespace vexelon::testing {

// A folder of converted photos shared by a test suite's cases, removed with the suite.
class ConvertedPhotosTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    _dir = std::filesystem::temp_directory_path() /
           ("vexelon-photos-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_suite()->name());
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }

  static std::string pathOf(const std::string& name) { return (_dir / name).string(); }

  // Runs a converter of the test set-up from /usr/bin (heif-enc, cwebp, ...) that writes `name` and
  // returns the file's bytes; empty, with a failure naming the tool's complaint, when it does not
  // work.
  static std::vector<uint8_t> convert(std::vector<std::string> argv, const std::string& name) {
    argv[0] = "/usr/bin/" + argv[0];
    const ProcessResult r = runProcess(argv);
    EXPECT_EQ(r.status, 0) << argv[0] << " failed (run scripts/setup to install it): " << r.err;
    Result<std::vector<uint8_t>> bytes = readFile(pathOf(name));
    EXPECT_TRUE(bytes.ok()) << argv[0] << " wrote no " << name;
    return bytes.ok() ? std::move(bytes).value() : std::vector<uint8_t>{};
  }

  static inline std::filesystem::path _dir;
};

// Mean absolute difference per colour channel (alpha left out), 0–255; 255 when the sizes
// differ.
inline double meanColorDiff(const BitmapData& a, const BitmapData& b) {
  EXPECT_EQ(a.width(), b.width());
  EXPECT_EQ(a.height(), b.height());
  if (a.width() != b.width() || a.height() != b.height() || a.empty()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.pixels().size(); ++i) {
    const uint32_t p = a.pixels()[i], q = b.pixels()[i];
    for (int shift : {0, 8, 16}) {
      sum +=
          std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
    }
  }
  return sum / (3.0 * static_cast<double>(a.pixels().size()));
}

// The picture in the bytes or the file, or an empty one after a test failure naming the cause.
inline BitmapData decoded(std::span<const uint8_t> bytes) {
  Result<BitmapData> r = decodeImage(bytes);
  EXPECT_TRUE(r.ok()) << r.error().message;
  return r.ok() ? std::move(r).value() : BitmapData{};
}

inline BitmapData decodedFile(const std::string& path) {
  Result<std::vector<uint8_t>> bytes = readFile(path);
  EXPECT_TRUE(bytes.ok()) << path;
  return bytes.ok() ? decoded(*bytes) : BitmapData{};
}

}  // namespace vexelon::testing
