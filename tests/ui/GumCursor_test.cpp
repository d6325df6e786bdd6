#include "ui/GumCursor.h"

#include <gtest/gtest.h>

#include "ui/CursorScan.h"

namespace vexelon::testing {
namespace {

// Half red or more: the outer ring's 1-pixel line, centred on a pixel edge where it crosses the
// scanned row, covers the two pixels beside it by half each.
bool red(uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) >= 0x7F && ((rgb >> 8) & 0xFF) < 0x40 && (rgb & 0xFF) < 0x40;
}

TEST(GumCursor, TwoRedRingsOfSizeAndThriceWithUnscaledLines) {
  GumCursor gum(10);
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const auto runs = paintedRuns(gum, placedAt(100, 100, scale), 200, 100, red);
    // Left to right: outer ring, inner ring, inner ring, outer ring.
    ASSERT_EQ(runs.size(), 4u);
    const double centres[] = {100 - 30 * scale, 100 - 10 * scale, 100 + 10 * scale,
                              100 + 30 * scale};
    const int widths[] = {1, 3, 3, 1};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(runs[i].first + runs[i].second / 2.0, centres[i], 1.5) << i;
      EXPECT_NEAR(runs[i].second, widths[i], 1) << i;
    }
  }
}

}  // namespace
}  // namespace vexelon::testing
