/*
 * Drives a window on SDL's offscreen driver and checks what reaches its pixels and its counters.
 * Most tests put display objects on the fixture's stage, move the window on with step, run or
 * processEvents, and then read a screenshot, the stats or a saved PNG. Frame and upload counts add
 * up over the window's life, so the numbers expected within a test build on each other and depend
 * on the order of its steps. The last test calls Window::open itself to see it fail.
 */
#include "platform/sdl/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "platform/display/Bitmap.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/sdl/WindowTestFixture.h"

namespace vexelon {
namespace {

using testing::OffscreenWindowTest;

// Colours are 0xAARRGGBB. The picture is created opaque unless transparent is passed, as the case
// with alpha 0x80 does.
std::shared_ptr<BitmapData> solid(int w, int h, uint32_t argb, bool transparent = false) {
  return std::make_shared<BitmapData>(BitmapData::create(w, h, transparent, argb).value());
}

// The bitmap shares its pixels with the caller: a test that keeps its own pointer can change them
// later and have the change shown through invalidate.
std::shared_ptr<Bitmap> bitmapAt(std::shared_ptr<BitmapData> data, double x, double y) {
  auto b = std::make_shared<Bitmap>(std::move(data), false);
  b->setPosition(x, y);
  return b;
}

// Shifts of 16, 8 and 0 pick red, green and blue: for 0x80FF80 they give 128, 255 and 128.
int channel(uint32_t argb, int shift) {
  return static_cast<int>((argb >> shift) & 0xFF);
}

using WindowCompositing = OffscreenWindowTest;

// No step is taken before the screenshot, so taking it has to draw the stage as it stands. The
// objects do not overlap, so a probe sees one of them or the white stage.
TEST_F(WindowCompositing, ScreenshotShowsPicturesPlacedScaledFadedTurnedAndSlanted) {
  // 10 × 10 red at (20, 30).
  stage->addChild(bitmapAt(solid(10, 10, 0xFFFF0000), 20, 30));
  // 4 × 3 blue at (5, 5), twice the size: 8 × 6.
  auto blue = bitmapAt(solid(4, 3, 0xFF0000FF), 5, 5);
  blue->setScale(2);
  stage->addChild(blue);
  // Green at half opacity over the white stage.
  auto green = bitmapAt(solid(6, 6, 0xFF00FF00), 40, 40);
  green->setAlpha(0.5);
  stage->addChild(green);
  // A half-transparent red pixel of the picture itself.
  stage->addChild(bitmapAt(solid(4, 4, 0x80FF0000, true), 5, 50));
  // 3 × 2 black with a red top-left and a green bottom-right pixel, turned a quarter clockwise
  // about its corner at (40, 10): it covers x 38–39, y 10–12.
  auto turned = solid(3, 2, 0xFF000000);
  turned->setPixel32(0, 0, 0xFFFF0000);
  turned->setPixel32(2, 1, 0xFF00FF00);
  auto quarter = bitmapAt(turned, 40, 10);
  // The turn sends (x, y) to (40 − y, 10 + x). The green pixel (2, 1) therefore covers x 38 to 39
  // and y 12 to 13, which is the probe at (38, 12).
  quarter->setRotation(90);
  stage->addChild(quarter);
  // Red, green, blue mirrored about x = 60: red at 59, blue at 57.
  auto row = solid(3, 1, 0xFF00FF00);
  row->setPixel32(0, 0, 0xFFFF0000);
  row->setPixel32(2, 0, 0xFF0000FF);
  auto mirrored = bitmapAt(row, 60, 20);
  mirrored->setScaleX(-1);
  stage->addChild(mirrored);
  // An 8 × 8 yellow square turned 45° inside a parent stretched twice as wide: a diamond
  // centred on (80, 35.7) reaching ±11.3 across and ±5.7 up and down. A plain turn would
  // leave (88, 35) white.
  auto stretched = std::make_shared<DisplayObjectContainer>();
  stretched->setPosition(80, 30);
  stretched->setScaleX(2);
  auto diamond = bitmapAt(solid(8, 8, 0xFFFFFF00), 0, 0);
  // The square's diagonal is 8 · √2 ≈ 11.3, and its corner stays at the parent's origin, so the
  // diamond hangs from y 30 down to 41.3. The parent doubles only the width, from 5.66 to 11.3
  // each side of x = 80, so its right tip is at 91.3.
  diamond->setRotation(45);
  stretched->addChild(diamond);
  stage->addChild(stretched);

  Result<BitmapData> shot = window->screenshot();
  ASSERT_TRUE(shot) << shot.error().message;
  ASSERT_EQ(shot->width(), WIDTH);
  ASSERT_EQ(shot->height(), HEIGHT);

  struct Probe {
    int x, y;
    uint32_t rgb;
    const char* what;
  };
  // Blends over white: green at alpha 0.5 keeps 255 in its own channel and leaves about 128 (0x80)
  // in the others. Red with alpha 128 lets 255 · 127 / 255 = 127 of the white through, one off the
  // 0x80 listed and within the tolerance.
  const Probe probes[] = {
      {20, 30, 0xFF0000, "red's first pixel"},
      {29, 39, 0xFF0000, "red's last pixel"},
      {19, 30, 0xFFFFFF, "left of red"},
      {30, 39, 0xFFFFFF, "right of red"},
      {20, 40, 0xFFFFFF, "below red"},
      {5, 5, 0x0000FF, "blue's first pixel"},
      {12, 10, 0x0000FF, "blue's last pixel, doubled"},
      {13, 10, 0xFFFFFF, "right of doubled blue"},
      {12, 11, 0xFFFFFF, "below doubled blue"},
      {42, 42, 0x80FF80, "green at half opacity"},
      {6, 51, 0xFF8080, "half-transparent red pixels"},
      {39, 10, 0xFF0000, "turned: top-left pixel goes to the top right"},
      {38, 12, 0x00FF00, "turned: bottom-right pixel goes to the bottom left"},
      {38, 10, 0x000000, "turned: inside"},
      {40, 10, 0xFFFFFF, "turned: right of it"},
      {37, 11, 0xFFFFFF, "turned: left of it"},
      {39, 13, 0xFFFFFF, "turned: below it"},
      {59, 20, 0xFF0000, "mirrored: first pixel"},
      {58, 20, 0x00FF00, "mirrored: middle pixel"},
      {57, 20, 0x0000FF, "mirrored: last pixel"},
      {60, 20, 0xFFFFFF, "mirrored: right of it"},
      {80, 35, 0xFFFF00, "slanted: centre"},
      {88, 35, 0xFFFF00, "slanted: stretched across"},
      {93, 35, 0xFFFFFF, "slanted: beyond its tip"},
      {80, 43, 0xFFFFFF, "slanted: below its tip"},
  };
  // Exact where pixels are copied; blending may round either way.
  constexpr int TOLERANCE = 2;
  for (const Probe& p : probes) {
    const uint32_t got = shot->getPixel32(p.x, p.y);
    // Blended pixels must come back opaque too, as the stage behind them is.
    EXPECT_EQ(got >> 24, 0xFFu) << p.what;
    for (int shift : {16, 8, 0}) {
      EXPECT_NEAR(channel(got, shift), channel(p.rgb, shift), TOLERANCE)
          << p.what << " at (" << p.x << ", " << p.y << "): got " << std::hex << got;
    }
  }
}

TEST_F(WindowCompositing, TexturesAreUploadedOnlyForNewOrChangedPictures) {
  auto photo = solid(32, 32, 0xFF336699);
  auto canvas = bitmapAt(photo, 0, 0);
  auto button = std::make_shared<DisplayObjectContainer>();
  auto plate = std::make_shared<Shape>();
  plate->graphics().beginFill(0x202020, 0.6);
  plate->graphics().drawCircle(0, 0, 8);
  plate->graphics().endFill();
  button->addChild(plate);
  // The button with its circle counts as one picture; canvas and extra make up the three textures
  // expected below.
  button->setCacheAsBitmap(true);
  button->setPosition(60, 30);
  auto extra = bitmapAt(solid(4, 4, 0xFF00FF00), 80, 5);
  stage->addChild(canvas);
  stage->addChild(button);
  stage->addChild(extra);

  auto frame = [&] {
    Status st = window->step(1.0 / 64);
    EXPECT_TRUE(st) << st.error().message;
    return window->stats();
  };
  FrameStats s = frame();
  EXPECT_EQ(s.textureUploads, 3u);
  EXPECT_EQ(s.textures, 3u);

  // Idle, moved, faded, turned: the pictures are unchanged.
  frame();
  button->setX(70);
  button->setAlpha(0.5);
  canvas->setRotation(90);
  s = frame();
  EXPECT_EQ(s.textureUploads, 3u);

  // New pixels in the canvas: one upload.
  photo->fillRect({0, 0, 8, 8}, 0xFFFF0000);
  // The change is made on the pixel data and announced on the bitmap that shows it. The second
  // frame after it checks that one announcement costs one upload.
  canvas->invalidate();
  s = frame();
  EXPECT_EQ(s.textureUploads, 4u);
  s = frame();
  EXPECT_EQ(s.textureUploads, 4u);

  // A picture of another size replaces the texture.
  canvas->setBitmapData(solid(16, 8, 0xFF000000));
  s = frame();
  EXPECT_EQ(s.textureUploads, 5u);
  EXPECT_EQ(s.textures, 3u);

  // Gone from the stage, or hidden: its texture is freed.
  stage->removeChild(*extra);
  s = frame();
  EXPECT_EQ(s.textures, 2u);
  button->setVisible(false);
  s = frame();
  EXPECT_EQ(s.textures, 1u);
  // Eight calls of frame, including the one whose result is not kept.
  EXPECT_EQ(s.frames, 8u);
  EXPECT_EQ(s.failedFrames, 0u);
}

// Frames are numbered from 1 across all calls of run: 10 idle ones, 3 after the event, 5 around
// the change. The presented ones are 1, 11 and 16.
TEST_F(WindowCompositing, FramesRunOnButOnlyThoseThatChangeSomethingShownArePresented) {
  auto photo = solid(32, 32, 0xFF336699);
  auto canvas = bitmapAt(photo, 0, 0);
  stage->addChild(canvas);
  int frames = 0;
  window->onFrame = [&](double) { ++frames; };
  auto run = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Status st = window->step(1.0 / 64);
      EXPECT_TRUE(st) << st.error().message;
    }
    return window->stats();
  };
  FrameStats s = run(10);
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(s.frames, 10u);
  EXPECT_EQ(s.presentedFrames, 1u) << "idle frames present nothing";
  EXPECT_EQ(s.lastPresentedFrame, 1u);

  // The desktop lost the window's content: it is drawn again, and uploads nothing.
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  exposed.window.windowID = window->platformId();
  // The event waits in SDL's queue until the next step handles it, which makes frame 11 the one
  // drawn again.
  SDL_PushEvent(&exposed);
  s = run(3);
  EXPECT_EQ(s.presentedFrames, 2u);
  EXPECT_EQ(s.lastPresentedFrame, 11u);
  EXPECT_EQ(s.textureUploads, 1u);

  // What the frame's listener changes is on the screen that very frame.
  window->onFrame = [&](double) {
    // The count stands at 13 when this listener takes over, so the third of the next five frames
    // makes the change, and the two after it are idle again.
    if (++frames == 16) {
      photo->fillRect({0, 0, 8, 8}, 0xFFFF0000);
      canvas->invalidate();
    }
  };
  s = run(5);
  EXPECT_EQ(s.presentedFrames, 3u);
  EXPECT_EQ(s.lastPresentedFrame, 16u);
  EXPECT_EQ(s.textureUploads, 2u);
  EXPECT_GT(s.meanCompositeMs(), 0);
  Result<BitmapData> shot = window->screenshot();
  ASSERT_TRUE(shot) << shot.error().message;
  EXPECT_EQ(shot->getPixel32(2, 2), 0xFFFF0000u);
  EXPECT_EQ(shot->getPixel32(20, 20), 0xFF336699u);
}

TEST_F(WindowCompositing, StageTakesTheDrawableSizeAndFollowsResizes) {
  // The fixture creates the stage as 1 × 1, so this size can only come from opening the window.
  EXPECT_EQ(stage->stageWidth(), WIDTH);
  EXPECT_EQ(stage->stageHeight(), HEIGHT);
  int resizes = 0;
  stage->addEventListener(Event::RESIZE, [&](Event&) { ++resizes; });
  SDL_SetWindowSize(SDL_GetWindowFromID(window->platformId()), 120, 80);
  // No frame is run here: handling the events alone has to bring the new size to the stage, with a
  // single RESIZE event.
  window->processEvents();
  EXPECT_EQ(stage->stageWidth(), 120);
  EXPECT_EQ(stage->stageHeight(), 80);
  EXPECT_EQ(resizes, 1);
  Result<BitmapData> shot = window->screenshot();
  ASSERT_TRUE(shot) << shot.error().message;
  EXPECT_EQ(shot->width(), 120);
}

// SetUp calls adjust before it opens the window, so the frame limit and the screenshot path are in
// place in time. The process id in the name keeps test processes running side by side from writing
// to the same file.
class WindowExit : public OffscreenWindowTest {
 protected:
  void adjust(WindowConfig& c) override {
    path = std::filesystem::temp_directory_path() /
           ("vexelon-window-" + std::to_string(::getpid()) + ".png");
    c.exitAfterFrames = 3;
    c.screenshotPath = path.string();
  }
  // Runs even when SetUp skipped the test; removing a file that was never written is not an error.
  void TearDown() override { std::filesystem::remove(path); }

  std::filesystem::path path;
};

TEST_F(WindowExit, RunsTheAskedNumberOfFramesAndSavesTheLastOne) {
  stage->addChild(bitmapAt(solid(10, 10, 0xFF0000FF), 0, 0));
  int frames = 0;
  window->onFrame = [&](double seconds) {
    // A slow machine may make a frame last longer, so only the lower bound is checked; 1e-12
    // leaves room for rounding.
    EXPECT_GE(seconds, 1.0 / 64 - 1e-12);
    ++frames;
  };
  Status st = window->run();
  ASSERT_TRUE(st) << st.error().message;
  EXPECT_EQ(frames, 3);
  EXPECT_FALSE(window->running());
  // The last frame is read back without being presented again: the screen already shows it.
  EXPECT_EQ(window->stats().presentedFrames, 1u);
  Result<std::vector<uint8_t>> bytes = readFile(path.string());
  ASSERT_TRUE(bytes) << bytes.error().message;
  Result<BitmapData> png = decodeImage(*bytes);
  ASSERT_TRUE(png) << png.error().message;
  EXPECT_EQ(png->width(), WIDTH);
  EXPECT_EQ(png->getPixel32(5, 5), 0xFF0000FFu);
  EXPECT_EQ(png->getPixel32(50, 5), 0xFFFFFFFFu);
}

TEST(WindowOpen, RefusesBadSizesAndAMissingDisplayWithAClearError) {
  Stage stage(1, 1);
  WindowConfig zero;
  zero.width = 0;
  zero.videoDriver = "offscreen";
  Result<std::unique_ptr<Window>> w = Window::open(stage, zero);
  ASSERT_FALSE(w);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(w.error().message.rfind("cannot open a window: ", 0), 0u) << w.error().message;

  // With no display SDL would fall back to drawing offscreen: an app nobody can see.
  {
    // The values are copied into strings because changing the environment may invalidate what
    // getenv returned. A variable that was not set is not saved and so stays unset afterwards.
    std::vector<std::pair<const char*, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
      if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
      ::unsetenv(name);
    }
    WindowConfig plain;
    plain.hidden = true;
    w = Window::open(stage, plain);
    // This comes before the skip, which leaves the whole test at once: later tests must find the
    // environment as it was.
    for (const auto& [name, value] : saved) ::setenv(name, value.c_str(), 1);
    if (w) GTEST_SKIP() << "a display answered without DISPLAY or WAYLAND_DISPLAY";
    EXPECT_EQ(w.error().message.rfind("cannot open a window: ", 0), 0u) << w.error().message;
  }

  WindowConfig nowhere;
  nowhere.videoDriver = "no-such-display";
  nowhere.hidden = true;
  w = Window::open(stage, nowhere);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().message.rfind("cannot open a window: ", 0), 0u) << w.error().message;
}

}  // namespace
}  // namespace vexelon
