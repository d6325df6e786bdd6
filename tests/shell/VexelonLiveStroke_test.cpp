// While a stroke is drawn the picture follows it, as long as a picture fits in a frame; what the
// release commits is the same picture either way.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "platform/gesture/TransformGestureRecognizer.h"
#include "support/ShellHarness.h"
#include "support/TriangleDigest.h"

namespace vexelon::testing {
namespace {

class VexelonLiveStroke : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    start();
  }
  // An editor whose store holds the same random sites every time.
  void start() {
    _app.reset();
    _stage.reset();
    launchEditor(640, 480);
    Dizor& d = _app->dizor();
    Random::seed(7);
    d.addBounds();
    d.generatorCompositionRandom(400);
    _app->triangulizeAndRender();
  }
  // Each render "takes" `seconds` on the clock the shell times its renders by.
  void rendersTake(double seconds) {
    auto now = std::make_shared<double>(0);
    _app->liveStroke().setClock([now, seconds] { return *now += seconds / 2; });
    _app->triangulizeAndRender();
  }
  TransformGestureRecognizer& gesture() { return _app->transformGesture(); }
  void down(double x, double y) {
    _stage->pointerDown(x, y);
    gesture().touch(1, x, y, TouchPhase::Down);
  }
  void move(double x, double y) {
    _stage->pointerMove(x, y);
    gesture().touch(1, x, y, TouchPhase::Move);
  }
  void up(double x, double y) {
    _stage->pointerUp(x, y);
    gesture().touch(1, x, y, TouchPhase::Up);
  }
  // Half a stroke across the picture: down, and a frame on each of 30 points.
  void drawHalfAStroke() {
    down(250, 150);
    for (int i = 0; i < 30; ++i) {
      move(250 + 10 * i, 150 + 6 * i);
      frames(1);
    }
  }
  void release() {
    up(250 + 10 * 29, 150 + 6 * 29);
    for (int i = 0; i < 10; ++i) frames(1);
  }
  std::vector<uint32_t> picture() const {
    const auto px = _app->dizor().bitmapData.pixels();
    return {px.begin(), px.end()};
  }
  uint64_t triangles() const { return triangleDigest(_app->dizor().triangles()); }
};

TEST_F(VexelonLiveStroke, ThePictureFollowsThePenAndTheReleaseCommitsWhatTodayCommits) {
  // The same stroke not followed (renders too slow for a frame), for the reference.
  rendersTake(1);
  const uint64_t before = triangles();
  drawHalfAStroke();
  EXPECT_EQ(triangles(), before);
  release();
  const std::vector<uint32_t> committed = picture();
  const uint64_t committedTriangles = triangles();
  ASSERT_NE(committedTriangles, before);

  start();
  rendersTake(0.001);
  ASSERT_EQ(triangles(), before);
  drawHalfAStroke();
  // Half way the triangles are already those of the release.
  EXPECT_EQ(triangles(), committedTriangles);
  release();
  EXPECT_EQ(triangles(), committedTriangles);
  EXPECT_EQ(picture(), committed);
}

TEST_F(VexelonLiveStroke, AStrokeASecondFingerTakesGivesBackTheStoresOwnPicture) {
  rendersTake(0.001);
  const std::vector<uint32_t> shown = picture();
  const uint64_t before = triangles();
  const uint32_t sites = _app->dizor().numSites();
  drawHalfAStroke();
  ASSERT_NE(triangles(), before);
  gesture().touch(2, 500, 400, TouchPhase::Down);
  frames(1);
  up(250 + 10 * 29, 150 + 6 * 29);
  gesture().touch(2, 500, 400, TouchPhase::Up);
  frames(2);
  EXPECT_EQ(_app->dizor().numSites(), sites);
  EXPECT_EQ(triangles(), before);
  EXPECT_EQ(picture(), shown);
}

TEST_F(VexelonLiveStroke, TheGumShowsItsSitesGoneBeforeTheRelease) {
  rendersTake(0.001);
  _app->onKey("P");  // the gum
  frames(40);
  const uint64_t before = triangles();
  const uint32_t sites = _app->dizor().numSites();
  drawHalfAStroke();
  const uint64_t shown = triangles();
  EXPECT_NE(shown, before);
  EXPECT_EQ(_app->dizor().numSites(), sites);
  release();
  EXPECT_LT(_app->dizor().numSites(), sites);
  EXPECT_EQ(triangles(), shown);
}

}  // namespace
}  // namespace vexelon::testing
