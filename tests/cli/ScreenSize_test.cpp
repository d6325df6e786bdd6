/*
 * Runs parseScreenSize over a table of texts and compares each result with the expected width and
 * height, or with nullopt where the text must be refused.
 */
#include "cli/ScreenSize.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vexelon::cli {
namespace {

TEST(ScreenSize, TakesWidthByHeightUpTo8192ASide) {
  const struct {
    const char* text;
    std::optional<std::pair<int, int>> size;
  } cases[] = {
      {"1024x768", std::pair{1024, 768}},
      {"1x1", std::pair{1, 1}},
      {"8192x8192", std::pair{8192, 8192}},
      {"8192x1", std::pair{8192, 1}},
      // Sizes no window has, whose buffers would take gigabytes.
      {"8193x768", std::nullopt},
      {"1024x8193", std::nullopt},
      {"15488x9680", std::nullopt},
      {"16384x16384", std::nullopt},
      {"0x768", std::nullopt},
      {"1024x-768", std::nullopt},
      {"1024by768", std::nullopt},
      {"1024x", std::nullopt},
      {"x768", std::nullopt},
      {"1024x768x2", std::nullopt},
      {"99999999999x1", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<ScreenSize> s = parseScreenSize(c.text);
    // A mismatch here ends the whole test, so wherever s holds a size, c.size holds one too and
    // the reads through it below are valid.
    ASSERT_EQ(s.has_value(), c.size.has_value()) << c.text;
    if (s) {
      EXPECT_EQ(s->width, c.size->first) << c.text;
      EXPECT_EQ(s->height, c.size->second) << c.text;
    }
  }
}

}  // namespace
}  // namespace vexelon::cli
