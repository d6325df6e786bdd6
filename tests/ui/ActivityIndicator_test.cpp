/*
 * Draws a stage holding the indicator into a bitmap and compares sampled pixels with the colours
 * given to show(). The first test goes through show, a repeated show, hide and show again; the
 * second reads the bounds left after a resize and those of an indicator that has no stage. The
 * sample points follow from the hourglass's place about the stage centre.
 */
#include "ui/ActivityIndicator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/display/DisplayRenderer.h"
#include "platform/display/Stage.h"

namespace vexelon {
namespace {

// Each channel within 2 of the expected colour.
::testing::AssertionResult near(uint32_t actual, uint32_t expected) {
  // Channel by channel, so rounding in one is judged on its own: 0xFF410000 passes against
  // 0xFF400000, a difference of 1 in red, though the whole numbers are 65536 apart.
  for (const int shift : {0, 8, 16, 24}) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > 2) {
      return ::testing::AssertionFailure()
             << std::hex << "0x" << actual << " is not 0x" << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

// The stage drawn over opaque black.
BitmapData shot(Stage& stage) {
  BitmapData target =
      BitmapData::create(stage.stageWidth(), stage.stageHeight(), false, 0xFF000000).value();
  EXPECT_TRUE(DisplayRenderer::render(stage, target).ok());
  return target;
}

TEST(ActivityIndicator, KeepsTheFirstColoursUntilHidden) {
  Stage stage(200, 160);  // centre (100, 80)
  auto indicator = std::make_shared<ActivityIndicator>();
  stage.addChild(indicator);
  EXPECT_FALSE(indicator->visible());

  indicator->show(0xFF0000, 0xFFFFFF);
  // Already visible, so these colours must not replace the first pair: the background below stays
  // 0xFF400000, where this blue would give 0xFF000040.
  indicator->show(0x0000FF, 0x00FFCC);
  EXPECT_TRUE(indicator->visible());
  BitmapData first = shot(stage);
  EXPECT_TRUE(near(first.getPixel32(100, 60), 0xFFFFFFFF));   // upper triangle
  EXPECT_TRUE(near(first.getPixel32(100, 100), 0xFFFFFFFF));  // lower triangle
  // A quarter of the background colour over the black beneath, everywhere else.
  for (const auto& [x, y] : {std::pair{2, 2}, {197, 157}, {70, 80}, {130, 80}, {100, 30}}) {
    EXPECT_TRUE(near(first.getPixel32(x, y), 0xFF400000)) << x << "," << y;
  }

  indicator->hide();
  EXPECT_FALSE(indicator->visible());
  EXPECT_TRUE(near(shot(stage).getPixel32(100, 60), 0xFF000000));

  indicator->show(0x0000FF, 0x00FFCC);
  BitmapData second = shot(stage);
  EXPECT_TRUE(near(second.getPixel32(100, 60), 0xFF00FFCC));
  EXPECT_TRUE(near(second.getPixel32(2, 2), 0xFF000040));
}

TEST(ActivityIndicator, IsDrawnForTheStageSizeAtTheTimeOfShowing) {
  Stage stage(200, 160);
  auto indicator = std::make_shared<ActivityIndicator>();
  stage.addChild(indicator);
  indicator->show(0, 0xFFFFFF);
  stage.resize(400, 300);
  const Bounds drawn = indicator->getBounds(nullptr);
  EXPECT_NEAR(drawn.width, 200, 1);
  EXPECT_NEAR(drawn.height, 160, 1);

  // Off a stage the screen is 0 × 0: only the hourglass about the origin is left.
  auto loose = std::make_shared<ActivityIndicator>();
  loose->show(0, 0xFFFFFF);
  const Bounds hourglass = loose->getBounds(nullptr);
  // About the centre (100, 80) this box spans x 60 to 140 and y 40 to 120, which is why the first
  // test finds background at (100, 30), above it, and at (70, 80), beside the narrow waist.
  EXPECT_NEAR(hourglass.x, -40, 1);
  EXPECT_NEAR(hourglass.y, -40, 1);
  EXPECT_NEAR(hourglass.width, 80, 1);
  EXPECT_NEAR(hourglass.height, 80, 1);
}

}  // namespace
}  // namespace vexelon
