/*
 * Checks that drawing calls are recorded as a list of operations, in order, rather than drawn.
 * Each test issues calls and then reads the operations back by type and position. What is recorded
 * can depend on the current state: an active fill decides whether a triangle gets its last edge,
 * and a gradient builds on the stroke style in force.
 */
#include "platform/vector/Graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace vexelon {
namespace {

TEST(Graphics, ReplaysEachTriangleAsAFillAndAnOpenPathThatTheNextFillCloses) {
  const GraphicsSolidFill red{0xFF0000, 1};
  const GraphicsSolidFill blue{0x0000FF, 0.5};
  // Six numbers are three corners as x, y pairs: (0, 0), (10, 0) and (0, 10).
  const GraphicsTrianglePath t1{{0, 0, 10, 0, 0, 10}};
  const GraphicsTrianglePath t2{{10, 0, 10, 10, 0, 10}};
  Graphics g;
  g.drawGraphicsData({&red, &t1, &blue, &t2});

  const auto& ops = g.ops();
  // Each triangle gives four operations: its fill, one move and two lines.
  ASSERT_EQ(ops.size(), 8U);
  EXPECT_EQ(std::get<gfx::BeginFill>(ops[0]).color, 0xFF0000U);
  EXPECT_EQ(std::get<gfx::BeginFill>(ops[0]).alpha, 1.0);
  EXPECT_EQ(std::get<gfx::MoveTo>(ops[1]).x, 0.0);
  EXPECT_EQ(std::get<gfx::LineTo>(ops[2]).x, 10.0);
  EXPECT_EQ(std::get<gfx::LineTo>(ops[3]).y, 10.0);
  EXPECT_EQ(std::get<gfx::BeginFill>(ops[4]).alpha, 0.5);
  EXPECT_EQ(std::get<gfx::MoveTo>(ops[5]).x, 10.0);
  EXPECT_EQ(std::get<gfx::LineTo>(ops[6]).y, 10.0);
  EXPECT_EQ(std::get<gfx::LineTo>(ops[7]).x, 0.0);
}

TEST(Graphics, DrawsTheThirdEdgeOfATriangleThatNoFillWillClose) {
  const GraphicsTrianglePath t{{1, 2, 30, 4, 5, 60}};
  Graphics g;
  g.endFill();
  g.drawGraphicsData({&t});
  // The endFill is recorded too, followed by one move and three lines, so the closing edge is the
  // operation at index 4.
  ASSERT_EQ(g.ops().size(), 5U);
  const auto& back = std::get<gfx::LineTo>(g.ops()[4]);
  EXPECT_EQ(back.x, 1.0);
  EXPECT_EQ(back.y, 2.0);
}

TEST(Graphics, RecordsEachLineStyleChangeWithTheWholeCurrentStyle) {
  Graphics g;
  // A thickness of NaN means no stroke; 0 is a width of its own and cannot serve as the mark.
  EXPECT_TRUE(std::isnan(g.currentLineStyle().thickness));
  g.lineStyle(2.5, 0x123456, 0.25, false, LineScaleMode::None, CapsStyle::None);
  GradientFill grad;
  grad.color0 = 0xFF0000;
  grad.color1 = 0x00FF00;
  grad.end = {10, 0};
  g.lineGradientStyle(grad);
  g.lineStyle(1, 0, 1);
  g.noLineStyle();

  const auto& ops = g.ops();
  ASSERT_EQ(ops.size(), 4U);
  const LineStyle& first = std::get<gfx::SetLineStyle>(ops[0]).style;
  EXPECT_EQ(first.thickness, 2.5);
  EXPECT_EQ(first.color, 0x123456U);
  EXPECT_EQ(first.scaleMode, LineScaleMode::None);
  EXPECT_EQ(first.caps, CapsStyle::None);
  EXPECT_FALSE(first.gradient);
  // The gradient takes over the colour and keeps the width and the rest.
  const LineStyle& graded = std::get<gfx::SetLineStyle>(ops[1]).style;
  EXPECT_TRUE(graded.gradient);
  EXPECT_EQ(graded.thickness, 2.5);
  EXPECT_EQ(graded.caps, CapsStyle::None);
  EXPECT_EQ(graded.gradientFill.color1, 0x00FF00U);
  // A new solid style drops the gradient and returns to the defaults.
  const LineStyle& plain = std::get<gfx::SetLineStyle>(ops[2]).style;
  EXPECT_FALSE(plain.gradient);
  EXPECT_EQ(plain.scaleMode, LineScaleMode::Normal);
  EXPECT_EQ(plain.caps, CapsStyle::Round);
  // Switching the stroke off is recorded as a style change as well, so a replay knows where it
  // ends.
  EXPECT_TRUE(std::isnan(std::get<gfx::SetLineStyle>(ops[3]).style.thickness));
}

TEST(Graphics, ClearForgetsTheDrawingAndTheStroke) {
  Graphics g;
  g.lineStyle(1, 0, 1);
  g.beginFill(0xFF, 1);
  g.drawCircle(5, 5, 3);
  g.curveTo(1, 2, 3, 4);
  ASSERT_EQ(g.ops().size(), 4U);
  EXPECT_EQ(std::get<gfx::Circle>(g.ops()[2]).r, 3.0);
  EXPECT_EQ(std::get<gfx::CurveTo>(g.ops()[3]).cy, 2.0);
  g.clear();
  EXPECT_TRUE(g.empty());
  EXPECT_TRUE(std::isnan(g.currentLineStyle().thickness));
  // With the fill forgotten too, a replayed triangle is drawn whole.
  const GraphicsTrianglePath t{{0, 0, 1, 0, 0, 1}};
  g.drawGraphicsData({&t});
  // One move and three lines; a fill still remembered would have left out the last line and given
  // 3.
  EXPECT_EQ(g.ops().size(), 4U);
}

}  // namespace
}  // namespace vexelon
