#include "ui/PenCursor.h"

#include <gtest/gtest.h>

#include "ui/CursorScan.h"

namespace vexelon::testing {
namespace {

bool white(uint32_t rgb) {
  return (rgb & 0xFF) > 0x40 && ((rgb >> 8) & 0xFF) > 0x40 && ((rgb >> 16) & 0xFF) > 0x40;
}

TEST(PenCursor, IsAnOpenDiamondWhoseLineKeepsItsWidthWhenScaled) {
  PenCursor pen(20);
  for (const double scale : {1.0, 3.0}) {
    SCOPED_TRACE(scale);
    // Through the centre the row crosses the left and right corners only.
    const auto runs = paintedRuns(pen, placedAt(100, 100, scale), 200, 100, white);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[0].first, 100 - 20 * scale, 2);
    EXPECT_NEAR(runs[1].first + runs[1].second, 100 + 20 * scale, 2);
    // Halfway up, the two slanted sides, each a hairline at any scale.
    const auto half =
        paintedRuns(pen, placedAt(100, 100, scale), 200, static_cast<int>(100 - 10 * scale), white);
    ASSERT_EQ(half.size(), 2u);
    EXPECT_NEAR(half[0].first, 100 - 10 * scale, 2);
    EXPECT_NEAR(half[1].first, 100 + 10 * scale, 2);
    for (const auto& run : half) EXPECT_LE(run.second, 2);
  }
}

}  // namespace
}  // namespace vexelon::testing
