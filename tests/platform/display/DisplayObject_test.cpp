/*
 * Checks the geometry and structure of the display tree: how placements combine from child to
 * stage, what bounds and hit tests report, and how children are ordered, moved and told about
 * their stage. Most tests build a small tree, set position, rotation and scale on its nodes, and
 * compare the result with values worked out by hand. Positions are in the parent's coordinates, so
 * a point passes through the object's own placement first and then through each ancestor's.
 * Geometry is compared with a small tolerance because rotation goes through floating-point sines
 * and cosines.
 */
#include "platform/display/DisplayObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/display/Bitmap.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/DisplayTestTree.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

namespace vexelon {
namespace {

using testing::rectBox;
using testing::rectShape;

// Rotation is in degrees. The scale applies before the rotation, and the position is added last.
struct Placement {
  double x, y, rotation, scaleX, scaleY;
};

void place(DisplayObject& o, const Placement& p) {
  o.setPosition(p.x, p.y);
  o.setRotation(p.rotation);
  o.setScaleX(p.scaleX);
  o.setScaleY(p.scaleY);
}

TEST(DisplayTree, LocalPointsReachTheStageThroughEveryAncestor) {
  struct Case {
    Placement parent, child;
    Point local, global;
  };
  // Rotation is clockwise on the screen: (1, 0) turned by 90 degrees points down, to (0, 1).
  const Case cases[] = {
      {{0, 0, 0, 1, 1}, {5, 7, 0, 1, 1}, {1, 2}, {6, 9}},
      {{100, 50, 90, 2, 2}, {10, 0, 0, 0.5, 0.5}, {4, 0}, {100, 74}},
      {{100, 50, 90, 2, 2}, {10, 0, 0, 0.5, 0.5}, {0, 4}, {96, 70}},
      {{0, 0, 180, 1, 3}, {2, 1, -90, 2, 1}, {1, 0}, {-2, 3}},
      {{10, 10, 0, -1, 1}, {0, 0, 45, 1, 1}, {std::sqrt(2.0), 0}, {9, 11}},
  };
  // For the second case, (4, 0) is halved and shifted by 10 to (12, 0) in the parent. Doubling
  // gives (24, 0), a quarter turn (0, 24), and adding (100, 50) gives (100, 74).
  for (const Case& c : cases) {
    Stage stage(200, 200);
    auto parent = std::make_shared<DisplayObjectContainer>();
    auto child = std::make_shared<DisplayObjectContainer>();
    parent->addChild(child);
    stage.addChild(parent);
    place(*parent, c.parent);
    place(*child, c.child);
    const Point g = child->localToGlobal(c.local);
    EXPECT_NEAR(g.x, c.global.x, 1e-9) << c.parent.rotation << " " << c.child.rotation;
    EXPECT_NEAR(g.y, c.global.y, 1e-9) << c.parent.rotation << " " << c.child.rotation;
    // The inverse has to lead back to the starting point, mirrored and unevenly scaled parents
    // included.
    const Point back = child->globalToLocal(g);
    EXPECT_NEAR(back.x, c.local.x, 1e-9);
    EXPECT_NEAR(back.y, c.local.y, 1e-9);
  }
}

// Compares matrices, not the single properties, because one matrix can come from two placements: a
// rotation of 90 with scales (1, -2) equals a rotation of -90 with scales (-1, 2). The product of
// the scales is the same for both, and its sign tells whether the object is mirrored.
TEST(DisplayTree, MatrixRoundTripKeepsPlacementAndMirroring) {
  const Placement cases[] = {
      {3, 4, 30, 2, 0.5}, {-7, 1, -150, 1, 1}, {0, 0, 90, 1, -2}, {5, 5, 180, 0.25, 4}};
  for (const Placement& p : cases) {
    DisplayObjectContainer a, b;
    place(a, p);
    b.setMatrix(a.matrix());
    const Matrix ma = a.matrix(), mb = b.matrix();
    EXPECT_NEAR(ma.a, mb.a, 1e-12);
    EXPECT_NEAR(ma.b, mb.b, 1e-12);
    EXPECT_NEAR(ma.c, mb.c, 1e-12);
    EXPECT_NEAR(ma.d, mb.d, 1e-12);
    EXPECT_EQ(mb.tx, p.x);
    EXPECT_EQ(mb.ty, p.y);
    EXPECT_NEAR(b.scaleX() * b.scaleY(), p.scaleX * p.scaleY, 1e-12);  // mirroring survives
  }
  DisplayObjectContainer o;
  // Angles are brought into the range up to 180: 270 - 360 gives -90, and -540 + 720 gives 180,
  // not -180.
  o.setRotation(270);
  EXPECT_DOUBLE_EQ(o.rotation(), -90);
  o.setRotation(-540);
  EXPECT_DOUBLE_EQ(o.rotation(), 180);
}

TEST(DisplayTree, BoundsAndSizeFollowScaleAndRotation) {
  Stage stage(100, 100);
  auto parent = std::make_shared<DisplayObjectContainer>();
  auto box = rectBox(0, 0, 20, 10);
  parent->addChild(box);
  stage.addChild(parent);
  box->setPosition(5, 0);
  parent->setRotation(90);
  parent->setScale(2);
  parent->setPosition(50, 50);

  // Measured in the box's own coordinates, where neither its position nor the parent's placement
  // plays a part.
  const Bounds own = box->getBounds(box.get());
  EXPECT_NEAR(own.width, 20, 1e-9);
  EXPECT_NEAR(own.height, 10, 1e-9);
  // In the stage: box spans x 5..25, y 0..10 in the parent, turned a quarter and doubled.
  const Bounds onStage = box->getBounds(&stage);
  // Doubling gives x 10..50 and y 0..20. The quarter turn maps (x, y) to (-y, x), so x becomes
  // -20..0 and y 10..50, and the parent's position adds 50 to both: x 30..50, y 60..100.
  EXPECT_NEAR(onStage.x, 30, 1e-9);
  EXPECT_NEAR(onStage.y, 60, 1e-9);
  EXPECT_NEAR(onStage.width, 20, 1e-9);
  EXPECT_NEAR(onStage.height, 40, 1e-9);
  // An object's width is measured in its parent's coordinates, so after the quarter turn the
  // parent's width comes from the box's height, 10 doubled to 20.
  EXPECT_NEAR(parent->width(), 20, 1e-9);
  EXPECT_NEAR(parent->height(), 40, 1e-9);

  // Hidden children still count; sizing scales.
  auto hidden = rectShape(0, 0, 100, 1);
  hidden->setVisible(false);
  box->addChild(hidden);
  EXPECT_NEAR(box->width(), 100, 1e-9);
  // Setting a width changes the scale: the content is 100 wide, so 50 needs a factor of 0.5.
  box->setWidth(50);
  EXPECT_NEAR(box->scaleX(), 0.5, 1e-12);
}

TEST(DisplayTree, ShapeHitsFollowTheArtworkNotTheBox) {
  // A ring: outer square 0..40 with a 10..30 hole (two contours of one fill).
  Stage stage(200, 200);
  auto ring = std::make_shared<Shape>();
  Graphics& g = ring->graphics();
  g.beginFill(0xFFFFFF, 1);
  g.moveTo(0, 0);
  g.lineTo(40, 0);
  g.lineTo(40, 40);
  g.lineTo(0, 40);
  g.lineTo(0, 0);
  // The inner contour runs in the same direction as the outer one, so the hole depends on
  // overlapping contours of one fill cancelling out, not on their direction.
  g.moveTo(10, 10);
  g.lineTo(30, 10);
  g.lineTo(30, 30);
  g.lineTo(10, 30);
  g.lineTo(10, 10);
  g.endFill();
  auto parent = std::make_shared<DisplayObjectContainer>();
  parent->addChild(ring);
  stage.addChild(parent);
  parent->setPosition(100, 100);
  parent->setRotation(180);
  parent->setScale(2);
  // Ring local (x, y) lands on the stage at (100 − 2x, 100 − 2y).
  struct Case {
    Point local;
    bool box, shape;
  };
  const Case cases[] = {
      {{5, 5}, true, true},      // on the ring
      {{20, 20}, true, false},   // in the hole
      {{35, 20}, true, true},    // ring, right side
      {{45, 20}, false, false},  // outside
  };
  for (const Case& c : cases) {
    // The hole's centre (20, 20) becomes (60, 60) on the stage. The box test accepts it and the
    // shape test refuses it, for the ring and through its parent alike.
    const double sx = 100 - 2 * c.local.x, sy = 100 - 2 * c.local.y;
    EXPECT_EQ(ring->hitTestPoint(sx, sy, false), c.box) << c.local.x << "," << c.local.y;
    EXPECT_EQ(ring->hitTestPoint(sx, sy, true), c.shape) << c.local.x << "," << c.local.y;
    EXPECT_EQ(parent->hitTestPoint(sx, sy, true), c.shape) << c.local.x << "," << c.local.y;
  }
  ring->setVisible(false);
  // Stage point (90, 90) is ring point (5, 5), which hit before. A hidden child takes no hits,
  // although it still counts towards bounds.
  EXPECT_FALSE(parent->hitTestPoint(90, 90, true));
}

TEST(DisplayTree, BitmapAndTextHitsUseTheirPixelsAndLines) {
  Stage stage(200, 200);
  auto pixels = std::make_shared<BitmapData>(testing::picture(4, 4, true, 0));
  // At a scale of 10 this one opaque pixel covers x 10..20 and y 20..30, so (15, 25) hits it while
  // (5, 5) falls on a transparent pixel and hits only the box.
  pixels->setPixel32(1, 2, 0xFF00FF00);
  auto bitmap = std::make_shared<Bitmap>(pixels);
  bitmap->setScale(10);
  stage.addChild(bitmap);
  EXPECT_TRUE(bitmap->hitTestPoint(15, 25, true));
  EXPECT_FALSE(bitmap->hitTestPoint(5, 5, true));
  EXPECT_TRUE(bitmap->hitTestPoint(5, 5, false));

  auto tf = std::make_shared<TextField>();
  tf->setText("WIDE TEXT");
  tf->setSize(20);
  tf->setAlign(TextAlign::Center);
  tf->setPosition(100, 150);
  stage.addChild(tf);
  EXPECT_TRUE(tf->hitTestPoint(100, 145, true));
  // With centred text the x position is the middle of the line, so its left edge lies half the
  // text width to the left. The two checks probe 2 units inside and outside that edge.
  EXPECT_TRUE(tf->hitTestPoint(100 - tf->textWidth() / 2 + 2, 145, true));
  EXPECT_FALSE(tf->hitTestPoint(100 - tf->textWidth() / 2 - 2, 145, true));
  EXPECT_FALSE(tf->hitTestPoint(100, 175, true));
}

TEST(DisplayTree, ChildrenMoveBetweenContainersAndKeepTheirOrder) {
  auto a = std::make_shared<DisplayObjectContainer>();
  auto b = std::make_shared<DisplayObjectContainer>();
  auto x = std::make_shared<Shape>();
  auto y = std::make_shared<Shape>();
  auto z = std::make_shared<Shape>();
  x->setName("x");
  y->setName("y");
  z->setName("z");
  a->addChild(x);
  a->addChild(y);
  // Inserting at 0 pushes the others up, giving z, x, y.
  a->addChildAt(z, 0);
  EXPECT_EQ(a->getChildIndex(*z), 0);
  EXPECT_EQ(a->getChildIndex(*y), 2);
  EXPECT_EQ(a->getChild<Shape>("x"), x.get());
  // A lookup by name also checks the type: the name matches here, but a Shape is no container, so
  // the result is null.
  EXPECT_EQ(a->getChild<DisplayObjectContainer>("x"), nullptr);
  // Moves z to the end and closes the gap it leaves, giving x, y, z.
  a->setChildIndex(*z, 2);
  EXPECT_EQ(a->getChildAt(2), z.get());
  b->addChild(x);  // moves
  EXPECT_EQ(x->parent(), b.get());
  EXPECT_EQ(a->numChildren(), 2);
  a->addChild(b);
  // Looks below direct children: x sits in b, which sits in a. Removal, by contrast, works on
  // direct children only.
  EXPECT_TRUE(a->contains(*x));
  EXPECT_FALSE(b->contains(*y));
  EXPECT_EQ(a->removeChild(*x), nullptr);  // not a direct child
  EXPECT_EQ(b->removeChild(*x), x);
  EXPECT_EQ(x->parent(), nullptr);
  EXPECT_EQ(a->getChildByName("x"), nullptr);
}

TEST(DisplayTree, ObjectsKnowTheirStageAndHearWhenTheyJoinOrLeave) {
  Stage stage(10, 10);
  auto outer = std::make_shared<DisplayObjectContainer>();
  auto inner = std::make_shared<Shape>();
  // Joined before there is a stage, so both events must reach inner through outer, as a descendant
  // and not as the object added or removed.
  outer->addChild(inner);
  int added = 0, removed = 0;
  inner->addEventListener(Event::ADDED_TO_STAGE, [&](Event&) { ++added; });
  inner->addEventListener(Event::REMOVED_FROM_STAGE, [&](Event& e) {
    ++removed;
    EXPECT_EQ(e.target()->stage(), &stage);  // still there while it hears of it
  });
  EXPECT_EQ(inner->stage(), nullptr);
  stage.addChild(outer);
  EXPECT_EQ(inner->stage(), &stage);
  EXPECT_EQ(added, 1);
  stage.removeChild(*outer);
  EXPECT_EQ(inner->stage(), nullptr);
  EXPECT_EQ(removed, 1);
}

}  // namespace
}  // namespace vexelon
