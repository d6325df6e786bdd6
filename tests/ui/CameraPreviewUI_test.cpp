/*
 * Drives the camera preview on a stage with a fake camera that records calls and hands out queued
 * frames. A tick makes the preview grab a frame, which it copies, scales to fit and centres;
 * pointer events and keys lead to at most one capture or cancel for each preview. The fixture
 * loads the artwork and counts the presses that reach the stage, so tests can show that the
 * preview keeps them to itself.
 */
#include "ui/CameraPreviewUI.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ass/AssetLibrary.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/services/CameraCapture.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

using testing::makePicture;

// A launched camera: the test queues frames; each grab lends the next one until the grab after.
struct FakeCamera : CameraCapture {
  std::vector<std::string> calls;
  std::optional<BitmapData> next;
  bool isSupported() const override { return true; }
  std::string permissionStatus() const override { return "granted"; }
  void requestPermission() override {}
  void launch(const std::string& mediaType) override { calls.push_back("launch " + mediaType); }
  const BitmapData* grabFrame() override {
    if (!next) return nullptr;
    _lent = std::move(*next);
    // Moving the bitmap out leaves the optional engaged, so without the reset the next grab would
    // lend a moved-from frame instead of returning null.
    next.reset();
    return &_lent;
  }
  void capture() override { calls.emplace_back("capture"); }
  void cancel() override { calls.emplace_back("cancel"); }
  void poll() override {}
  // The lent frame's storage, as the camera reuses it for the next one.
  BitmapData& lent() { return _lent; }

 private:
  BitmapData _lent;
};

BitmapData gradient(int w, int h) {
  BitmapData b = makePicture(w, h, false, 0xFF000000);
  for (int y = 0; y < h; ++y) {
    // Red holds x modulo 256 and the low bits hold y, so a misplaced or overwritten pixel shows:
    // (10, 20) is 0x0A0014. A y above 255 runs on into green, as 300 gives 0x012C.
    for (int x = 0; x < w; ++x) b.setPixel(x, y, static_cast<uint32_t>((x & 0xFF) << 16 | y));
  }
  return b;
}

class CameraPreviewUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    open();
    // Added once here and not in open(), which a test may call again: a second set of listeners
    // would count each press twice.
    for (const char* type : {Event::MOUSE_DOWN, Event::MOUSE_UP, Event::CLICK}) {
      stage.addEventListener(type, [this](Event&) { ++behind; });
    }
  }

  // A new preview in place of the one shown.
  void open() {
    if (preview) stage.removeChild(*preview);
    Result<std::shared_ptr<MovieClip>> art = assets.create("CameraPreview");
    // This returns from open() only, but a fatal failure during SetUp also keeps the test body
    // from running, so tests can use the preview without checking it.
    ASSERT_TRUE(art.ok()) << art.error().message;
    preview = std::make_shared<CameraPreviewUI>(*art, camera);
    stage.addChild(preview);
    preview->layout(1280, 800);
  }

  MovieClip& button(const char* name) const {
    auto* b = preview->art().getChild<MovieClip>(name);
    EXPECT_NE(b, nullptr) << name;
    return *b;
  }
  Point centreOf(const DisplayObject& o) const {
    const Bounds b = o.getBounds(&stage);
    return {b.x + b.width / 2, b.y + b.height / 2};
  }
  void tap(Point p) {
    stage.pointerDown(p.x, p.y);
    stage.pointerUp(p.x, p.y);
  }
  std::string status() const { return preview->status().text(); }

  AssetLibrary assets;
  FakeCamera camera;
  Stage stage{1280, 800};
  std::shared_ptr<CameraPreviewUI> preview;
  int behind = 0;
};

TEST_F(CameraPreviewUITest, ShowsEachNewFrameFittedAndCentred) {
  stage.tick();
  stage.tick();
  EXPECT_EQ(status(), "STARTING THE CAMERA");
  EXPECT_EQ(preview->picture().bitmapData(), nullptr);

  camera.next = gradient(640, 480);
  stage.tick();
  EXPECT_EQ(status(), "CAMERA");
  ASSERT_NE(preview->picture().bitmapData(), nullptr);
  const BitmapData& shown = *preview->picture().bitmapData();
  EXPECT_EQ(shown.getVector(), camera.lent().getVector());
  // The camera reuses its frame's storage; what is shown stays until the next frame.
  camera.lent().fill(0xFFFFFFFF);
  // No frame is queued, so this grab returns null and the picture must live on its own copy, not
  // on the storage just painted white.
  stage.tick();
  EXPECT_EQ(shown.getPixel(10, 20), (10u << 16) | 20u);

  struct Case {
    int stageW, stageH, frameW, frameH;
    Bounds expected;
  };
  // The smaller of the two ratios sets the scale. For 640 × 480 on 1280 × 800 that is min(2,
  // 1.667), giving 1066.667 × 800 with 106.667 left on each side; for 1280 × 720 on 600 × 1000 it
  // is 0.46875, giving a height of 337.5 from y 331.25.
  for (const Case c : {Case{1280, 800, 640, 480, {1280 / 2.0 - 1066.667 / 2, 0, 1066.667, 800}},
                       Case{1280, 800, 1280, 720, {0, 40, 1280, 720}},
                       Case{600, 1000, 1280, 720, {0, 500 - 168.75, 600, 337.5}}}) {
    SCOPED_TRACE(std::to_string(c.stageW) + " x " + std::to_string(c.stageH));
    stage.resize(c.stageW, c.stageH);
    preview->layout(c.stageW, c.stageH);
    camera.next = gradient(c.frameW, c.frameH);
    stage.tick();
    const Bounds b = preview->picture().getBounds(&stage);
    EXPECT_NEAR(b.x, c.expected.x, 0.5);
    EXPECT_NEAR(b.y, c.expected.y, 0.5);
    EXPECT_NEAR(b.width, c.expected.width, 0.5);
    EXPECT_NEAR(b.height, c.expected.height, 0.5);
    // The picture lies under the artwork.
    EXPECT_LT(preview->getChildIndex(preview->picture()), preview->getChildIndex(preview->art()));
  }
  EXPECT_TRUE(camera.calls.empty());
}

TEST_F(CameraPreviewUITest, CaptureIsAskedForOnceOnRelease) {
  MovieClip& capture = button("b_capture");
  const Point p = centreOf(capture);
  stage.pointerDown(p.x, p.y);
  EXPECT_EQ(capture.currentFrame(), 2);
  EXPECT_TRUE(camera.calls.empty());
  stage.pointerUp(p.x, p.y);
  EXPECT_EQ(camera.calls, std::vector<std::string>{"capture"});
  EXPECT_EQ(status(), "TAKING THE PICTURE");

  // Everything after is ignored, and a late first frame leaves the status alone.
  tap(p);
  tap(centreOf(button("b_cancel")));
  EXPECT_TRUE(preview->onKey("Space"));
  EXPECT_TRUE(preview->onKey("Escape"));
  // A first frame normally turns the status to CAMERA; here it must not hide that a capture is
  // under way.
  camera.next = gradient(64, 48);
  stage.tick();
  EXPECT_EQ(status(), "TAKING THE PICTURE");
  EXPECT_EQ(camera.calls, std::vector<std::string>{"capture"});
  EXPECT_EQ(behind, 0);
}

TEST_F(CameraPreviewUITest, KeysCaptureAndCancel) {
  struct Case {
    const char* key;
    const char* call;
  };
  for (const Case c :
       {Case{"Space", "capture"}, Case{"Return", "capture"}, Case{"Escape", "cancel"}}) {
    SCOPED_TRACE(c.key);
    // A preview takes one request and ignores the rest, so each key needs a fresh one.
    open();
    camera.calls.clear();
    EXPECT_FALSE(preview->onKey("a"));
    EXPECT_TRUE(preview->onKey(c.key));
    // The repeat is still reported as handled, yet adds no second call.
    EXPECT_TRUE(preview->onKey(c.key));
    EXPECT_EQ(camera.calls, std::vector<std::string>{c.call});
  }
}

TEST_F(CameraPreviewUITest, CancelButtonAndPressesThatGoNowhere) {
  MovieClip& capture = button("b_capture");
  MovieClip& cancel = button("b_cancel");
  // Off the button before the release: nothing, and the button comes back up.
  const Point p = centreOf(capture);
  stage.pointerDown(p.x, p.y);
  stage.pointerUp(p.x + 300, p.y - 400);
  EXPECT_EQ(capture.currentFrame(), 1);
  // The backdrop and the artwork keep their presses too.
  tap({5, 5});
  tap({400, 740});
  EXPECT_TRUE(camera.calls.empty());
  EXPECT_EQ(behind, 0);

  const Point q = centreOf(cancel);
  stage.pointerDown(q.x, q.y);
  EXPECT_EQ(cancel.currentFrame(), 2);
  stage.pointerUp(q.x, q.y);
  EXPECT_EQ(camera.calls, std::vector<std::string>{"cancel"});
  // The cancel has settled this preview, so a tap on capture must add no call and leave the button
  // up.
  tap(p);
  EXPECT_EQ(capture.currentFrame(), 1);
  EXPECT_EQ(camera.calls, std::vector<std::string>{"cancel"});
  EXPECT_EQ(behind, 0);
}

}  // namespace
}  // namespace vexelon
