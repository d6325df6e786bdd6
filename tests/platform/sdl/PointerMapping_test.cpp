/*
 * Sends one input through both conversions of PointerMapping: fromWindow takes it as window units,
 * fromFraction as a share of the drawable size.
 */
#include "platform/sdl/PointerMapping.h"

#include <gtest/gtest.h>

namespace vexelon {
namespace {

TEST(WindowPointerMapping, WindowUnitsAndFingerFractionsBecomeDrawablePixels) {
  struct Case {
    PointerMapping mapping;
    Point in;
    Point fromWindow;
    Point fromFraction;
  };
  // The four sizes are window width and height, then drawable width and height. From 1000 × 500 to
  // 1500 × 1250, x grows by 1.5 and y by 2.5, so (100, 100) becomes (150, 250). With a window size
  // of 0 there is no ratio to take and the input comes back unchanged.
  const Case cases[] = {
      // Same units: unchanged.
      {{640, 400, 640, 400}, {10, 20}, {10, 20}, {6400, 8000}},
      // HiDPI, two pixels per unit.
      {{640, 400, 1280, 800}, {10, 20}, {20, 40}, {12800, 16000}},
      // Fractional ratio, differing per axis.
      {{1000, 500, 1500, 1250}, {100, 100}, {150, 250}, {150000, 125000}},
      {{640, 400, 1280, 800}, {0.5, 0.25}, {1, 0.5}, {640, 200}},
      // A window that reports no size yet.
      {{0, 0, 1280, 800}, {10, 20}, {10, 20}, {12800, 16000}},
  };
  for (const Case& c : cases) {
    const Point w = c.mapping.fromWindow(c.in.x, c.in.y);
    EXPECT_DOUBLE_EQ(w.x, c.fromWindow.x)
        << c.mapping.windowWidth << " → " << c.mapping.drawableWidth;
    EXPECT_DOUBLE_EQ(w.y, c.fromWindow.y)
        << c.mapping.windowWidth << " → " << c.mapping.drawableWidth;
    const Point f = c.mapping.fromFraction(c.in.x, c.in.y);
    EXPECT_DOUBLE_EQ(f.x, c.fromFraction.x);
    EXPECT_DOUBLE_EQ(f.y, c.fromFraction.y);
  }
}

}  // namespace
}  // namespace vexelon
