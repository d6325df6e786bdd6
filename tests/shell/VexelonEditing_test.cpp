#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/gesture/TransformGestureRecognizer.h"
#include "platform/sdl/Window.h"
#include "support/ShellHarness.h"
#include "ui/ActivityIndicator.h"

namespace vexelon::testing {
namespace {

using Spot = std::pair<int, int>;

// An 800 × 480 screen: the 640 × 480 picture sits 80 pixels in from the left, so stage and
// picture coordinates differ.
class VexelonEditing : public ShellTest {
 protected:
  static constexpr int W = 800, H = 480, LEFT = 80;
  static constexpr int64_t FIRST = 1, SECOND = 2;

  void SetUp() override {
    ShellTest::SetUp();
    launchEditor(W, H);
  }

  TransformGestureRecognizer& gesture() { return _app->transformGesture(); }
  // The primary finger reaches the stage and then the recogniser, as the window sends it.
  void down(double x, double y) {
    _stage->pointerDown(x, y);
    gesture().touch(FIRST, x, y, TouchPhase::Down);
  }
  void move(double x, double y) {
    _stage->pointerMove(x, y);
    gesture().touch(FIRST, x, y, TouchPhase::Move);
  }
  void up(double x, double y) {
    _stage->pointerUp(x, y);
    gesture().touch(FIRST, x, y, TouchPhase::Up);
  }
  // A finger held on (x, y) for a frame, then lifted; the commit has run when it returns.
  void tap(double x, double y) {
    down(x, y);
    frames(1);
    up(x, y);
    frames(2);
  }
  // Down on the first point, one frame on each point, up on the last.
  void stroke(const std::vector<Point>& path, bool lift = true) {
    down(path.front().x, path.front().y);
    for (const Point& p : path) {
      move(p.x, p.y);
      frames(1);
    }
    if (lift) up(path.back().x, path.back().y);
  }
  void waitIdle() {
    while (access().touchDelay() != 0 || access().delayedFuncDelay() != 0) frames(1);
  }
  std::set<Spot> siteSpots() const {
    std::set<Spot> out;
    for (const Site* s : _app->dizor().sites()) out.insert({s->x, s->y});
    return out;
  }
  std::vector<Spot> recorded() const {
    std::vector<Spot> out;
    for (const Dot& d : editor().mouseRecord()) out.emplace_back(d.x, d.y);
    return out;
  }
  Bitmap& canvas() { return _app->canvas(); }
};

TEST_F(VexelonEditing, PenStrokeAddsASiteAtEveryRecordedPixelNotTaken) {
  Dizor& d = _app->dizor();
  ASSERT_EQ(canvas().x(), LEFT);
  d.addSite(59, 293);  // on the path: it blocks its own spot and its neighbours'
  // Starts left of the picture; the first four samples fall outside it.
  std::vector<Point> path;
  std::vector<Spot> inside;
  for (int i = 0; i < 41; ++i) {
    path.push_back({70.0 + 3 * i, 260.0 + i * i / 16});
    if (70 + 3 * i >= LEFT) inside.emplace_back(70 + 3 * i - LEFT, 260 + i * i / 16);
  }
  stroke(path, false);
  EXPECT_EQ(recorded(), inside);
  // Nothing is placed yet; each dot shows as a white pixel on the picture.
  EXPECT_EQ(d.numSites(), 1u);
  for (const auto& [x, y] : inside) EXPECT_EQ(d.bitmapData.getPixel(x, y), 0xFFFFFFu);

  up(path.back().x, path.back().y);
  EXPECT_EQ(access().delayedFuncDelay(), 2);
  // The same placements made by hand on a fresh engine.
  Dizor reference;
  ASSERT_TRUE(reference.eat(makePicture(320, 240, false, 0xFF406080), W, H).ok());
  reference.addSite(59, 293);
  for (const auto& [x, y] : inside) reference.drawSite(x, y);
  std::set<Spot> expected;
  for (const Site* s : reference.sites()) expected.insert({s->x, s->y});
  EXPECT_EQ(siteSpots(), expected);
  EXPECT_GT(expected.size(), 5u);
  frames(1);
  EXPECT_EQ(access().delayedFuncDelay(), 1);
  frames(1);
  EXPECT_EQ(access().delayedFuncDelay(), 0);
  EXPECT_FALSE(d.getTriangles().empty());
  // With 3 sites or more the share button comes up to full opacity over half a second.
  frames(32);
  EXPECT_EQ(_app->bShare->alpha(), 1);
}

TEST_F(VexelonEditing, TapsToggleByTheStoresRuleAndEmptyTapsDoNothing) {
  Dizor& d = _app->dizor();
  // A site at picture (300, 200), stage (380, 200).
  const struct {
    const char* what;
    int dx;
    std::set<Spot> after;
  } taps[] = {
      {"on the site", 0, {}},
      {"7 pixels off: blocked, not reached", 7, {{300, 200}}},
      {"8 pixels off: free", 8, {{300, 200}, {308, 200}}},
  };
  for (const auto& t : taps) {
    SCOPED_TRACE(t.what);
    d.clearSites();
    d.addSite(300, 200);
    tap(LEFT + 300 + t.dx, 200);
    EXPECT_EQ(siteSpots(), t.after);
  }

  d.clearSites();
  d.addSite(300, 200);
  const auto nothingHappened = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(access().delayedFuncDelay(), 0);
    EXPECT_EQ(siteSpots(), (std::set<Spot>{{300, 200}}));
  };
  tap(LEFT - 10, 240);
  nothingHappened("outside the picture");
  down(LEFT + 300, 200);
  up(LEFT + 300, 200);
  nothingHappened("press and release within one frame");
  frames(2);
  // The same stage pixel as the last sample, which is kept from stroke to stroke.
  tap(LEFT + 100, 300);
  ASSERT_EQ(d.numSites(), 2u);
  tap(LEFT + 100, 300);
  EXPECT_EQ(d.numSites(), 2u);
}

TEST_F(VexelonEditing, FingerHeldStillFadesTheControlsFromTheTenthFrameAndTaps) {
  down(400, 240);
  frames(9);
  EXPECT_EQ(access().ui().alpha(), 1);
  frames(1);
  EXPECT_DOUBLE_EQ(access().ui().alpha(), 0.875);
  frames(1);
  EXPECT_DOUBLE_EQ(access().ui().alpha(), 0.875 * 0.875);
  EXPECT_EQ(recorded(), (std::vector<Spot>{{320, 240}}));
  up(400, 240);
  frames(1);  // recovery
  EXPECT_DOUBLE_EQ(access().ui().alpha(), 0.875 * 0.875 + (1 - 0.875 * 0.875) * 0.125);
  frames(1);
  EXPECT_EQ(siteSpots(), (std::set<Spot>{{320, 240}}));
  // Fewer than 3 sites: the share button stays at half opacity.
  frames(32);
  EXPECT_EQ(_app->bShare->alpha(), 0.5);
  frames(64);
  EXPECT_EQ(access().ui().alpha(), 1);
}

TEST_F(VexelonEditing, CursorsFollowTheFingerAndAreGoneInThe37thFrameAfter) {
  DisplayObject& pen = editor().penCursor();
  down(400, 260);
  frames(1);
  ASSERT_EQ(pen.parent(), _stage.get());
  EXPECT_EQ(_stage->getChildIndex(pen), _stage->numChildren() - 1);  // over every control
  EXPECT_EQ(pen.alpha(), 0.25);
  EXPECT_EQ(pen.scaleX(), 1.1875);
  move(410, 265);
  frames(1);
  EXPECT_EQ(pen.x(), 410);
  EXPECT_EQ(pen.y(), 265);
  EXPECT_EQ(pen.scaleY(), pen.scaleX());
  up(410, 265);
  EXPECT_EQ(pen.alpha(), 1);
  EXPECT_EQ(pen.scaleX(), 1);
  frames(36);
  EXPECT_EQ(pen.parent(), _stage.get());
  EXPECT_GT(pen.scaleX(), 1.24);  // grows back as it fades
  frames(1);
  EXPECT_EQ(pen.parent(), nullptr);

  // The gum, with a site to erase.
  waitIdle();
  _app->dizor().addSite(100, 300);
  press(*_app->bPenToggle);
  DisplayObject& gum = editor().gumCursor();
  EXPECT_EQ(gum.x(), W / 2);
  EXPECT_EQ(gum.y(), H / 2);
  EXPECT_EQ(gum.alpha(), 1);
  EXPECT_EQ(gum.parent(), nullptr);  // shown only if a stroke left it on the stage
  frames(40);
  down(LEFT + 100, 300);
  frames(1);
  ASSERT_EQ(gum.parent(), _stage.get());
  EXPECT_DOUBLE_EQ(gum.alpha(), 0.125);
  up(LEFT + 100, 300);
  EXPECT_EQ(gum.alpha(), 1);
  frames(36);
  EXPECT_EQ(gum.parent(), _stage.get());
  frames(1);
  EXPECT_EQ(gum.parent(), nullptr);
  EXPECT_EQ(siteSpots(), (std::set<Spot>{{320, 260}, {330, 265}}));
}

TEST_F(VexelonEditing, GumErasesExactlyTheSitesCloserThan24PixelsToAnyDot) {
  Dizor& d = _app->dizor();
  press(*_app->bPenToggle);
  waitIdle();
  // No sites: nothing is recorded and the cursor only shows faintly, off the stage.
  stroke({{300, 300}, {320, 300}, {340, 300}}, false);
  EXPECT_TRUE(recorded().empty());
  EXPECT_EQ(editor().gumCursor().alpha(), 0.25);
  EXPECT_EQ(editor().gumCursor().parent(), nullptr);
  up(340, 300);
  EXPECT_EQ(access().delayedFuncDelay(), 0);

  for (int y = 260; y <= 340; y += 8) {
    for (int x = 152; x <= 312; x += 8) d.addSite(x, y);
  }
  std::vector<Point> path;
  for (int x = 200; x <= 260; x += 5) path.push_back({LEFT + x + 0.0, 300});
  stroke(path, false);
  const std::vector<Spot> dots = recorded();
  ASSERT_EQ(dots.size(), path.size());
  std::set<Spot> survivors;
  std::set<Spot> erased;
  for (const Site* s : d.sites()) {
    const bool reached = std::any_of(dots.begin(), dots.end(), [s](const Spot& dot) {
      const int dx = s->x - dot.first, dy = s->y - dot.second;
      return dx * dx + dy * dy < 576;
    });
    (reached ? erased : survivors).insert({s->x, s->y});
  }
  ASSERT_TRUE(survivors.count({200, 324}));  // exactly 24 pixels from the dot (200, 300)
  ASSERT_TRUE(erased.count({200, 316}));
  // Before the release the sites about to go show as red crosses; the others as red dots.
  for (const auto& [x, y] : erased) {
    EXPECT_EQ(d.bitmapData.getPixel(x, y - 1), 0xFF0033u) << x << "," << y;
    EXPECT_EQ(d.bitmapData.getPixel(x + 1, y), 0xFF0033u) << x << "," << y;
  }
  for (const auto& [x, y] : survivors) {
    EXPECT_EQ(d.bitmapData.getPixel(x, y), 0xFF0033u);
    EXPECT_NE(d.bitmapData.getPixel(x, y - 1), 0xFF0033u) << x << "," << y;
  }
  up(path.back().x, path.back().y);
  EXPECT_EQ(siteSpots(), survivors);
}

TEST_F(VexelonEditing, ZoomStopsOneStepPastEachLimitAboutThePointer) {
  const double cx = W / 2.0, cy = H / 2.0;
  const auto centreOnCanvas = [&] {
    return canvas().x() <= cx && cx <= canvas().x() + canvas().width() && canvas().y() <= cy &&
           cy <= canvas().y() + canvas().height();
  };
  // Zooming in about a point keeps the picture point under it.
  const Point p{500, 300};
  const double px = (p.x - canvas().x()) / canvas().scaleX();
  gesture().wheel(p.x, p.y, 3);
  EXPECT_NEAR(canvas().scaleX(), 1.1 * 1.1 * 1.1, 1e-12);
  EXPECT_NEAR((p.x - canvas().x()) / canvas().scaleX(), px, 1e-9);
  EXPECT_TRUE(centreOnCanvas());
  EXPECT_EQ(editor().gumCursor().scaleX(), canvas().scaleX());
  // 1.1^14 = 3.80 is not above 4, so the 15th step is taken: 4.18; no further.
  gesture().wheel(p.x, p.y, 30);
  EXPECT_NEAR(canvas().scaleX(), std::pow(1.1, 15), 1e-9);
  EXPECT_EQ(canvas().scaleY(), canvas().scaleX());
  EXPECT_TRUE(centreOnCanvas());
  // Down: 1.1^-7 = 0.51 is not below 0.5, so 1.1^-8 = 0.47; no further.
  gesture().wheel(cx, cy, -32);
  gesture().wheel(cx, cy, -32);
  EXPECT_NEAR(canvas().scaleX(), std::pow(1.1, -8), 1e-9);
  EXPECT_EQ(editor().gumCursor().scaleX(), canvas().scaleX());
  EXPECT_EQ(canvas().rotation(), 0);

  // Two fingers drag it as far as the screen centre allows, either way.
  gesture().wheel(cx, cy, 12);
  const auto drag = [&](double dx, double dy) {
    gesture().touch(FIRST, 300, 200, TouchPhase::Down);
    gesture().touch(SECOND, 500, 200, TouchPhase::Down);
    for (int i = 1; i <= 10; ++i) {
      gesture().touch(FIRST, 300 + dx * i, 200 + dy * i, TouchPhase::Move);
      gesture().touch(SECOND, 500 + dx * i, 200 + dy * i, TouchPhase::Move);
    }
    gesture().touch(FIRST, 300 + dx * 10, 200 + dy * 10, TouchPhase::Up);
    gesture().touch(SECOND, 500 + dx * 10, 200 + dy * 10, TouchPhase::Up);
  };
  drag(300, 300);
  EXPECT_EQ(canvas().x(), cx);
  EXPECT_EQ(canvas().y(), cy);
  drag(-400, -400);
  EXPECT_NEAR(canvas().x() + canvas().width(), cx, 1e-9);
  EXPECT_NEAR(canvas().y() + canvas().height(), cy, 1e-9);

  // A new photo sets it back, the gum cursor with it.
  takePhoto();
  EXPECT_EQ(canvas().scaleX(), 1);
  EXPECT_EQ(canvas().x(), LEFT);
  EXPECT_EQ(canvas().y(), 0);
  EXPECT_EQ(editor().gumCursor().scaleX(), 1);
}

TEST_F(VexelonEditing, PinchBegunWithTwoFingersCommitsNothing) {
  Dizor& d = _app->dizor();
  down(300, 240);
  frames(1);
  ASSERT_EQ(recorded().size(), 1u);  // a dot before the second finger came
  gesture().touch(SECOND, 500, 240, TouchPhase::Down);
  for (int i = 1; i <= 10; ++i) {
    move(300 - 3 * i, 240);
    gesture().touch(SECOND, 500 + 3 * i, 240, TouchPhase::Move);
    frames(1);
  }
  EXPECT_TRUE(editor().isGesture());
  EXPECT_GT(canvas().scaleX(), 1);
  EXPECT_EQ(recorded().size(), 1u);
  up(270, 240);
  gesture().touch(SECOND, 530, 240, TouchPhase::Up);
  frames(4);
  EXPECT_EQ(d.numSites(), 0u);
  EXPECT_FALSE(editor().pressed());
  EXPECT_FALSE(editor().isGesture());

  // Begun by the first finger alone, the stroke survives a pinch and commits every dot.
  down(350, 260);
  frames(1);
  move(370, 260);  // beyond the slop: a one-finger gesture
  frames(1);
  EXPECT_FALSE(editor().isGesture());
  gesture().touch(SECOND, 500, 300, TouchPhase::Down);
  gesture().touch(SECOND, 520, 320, TouchPhase::Move);
  frames(3);
  EXPECT_EQ(recorded().size(), 2u);
  gesture().touch(SECOND, 520, 320, TouchPhase::Up);
  move(390, 260);
  frames(1);
  EXPECT_EQ(recorded().size(), 3u);
  up(390, 260);
  frames(2);
  EXPECT_EQ(d.numSites(), 3u);
}

TEST_F(VexelonEditing, PressWithAPanelOpenOnlyClosesIt) {
  press(*_app->bGenerator);
  _stage->pointerUp(0, 0);
  frames(32);
  waitIdle();
  ASSERT_EQ(_app->uiState(), 2);
  down(400, 240);
  EXPECT_EQ(_app->uiState(), 0);
  EXPECT_FALSE(editor().pressed());
  move(420, 250);
  frames(3);
  up(420, 250);
  frames(3);
  EXPECT_TRUE(recorded().empty());
  EXPECT_EQ(_app->dizor().numSites(), 0u);

  // Nor does a press reach the canvas while the commit is pending.
  frames(32);
  tap(400, 240);
  ASSERT_EQ(_app->dizor().numSites(), 1u);
  down(500, 300);
  frames(1);
  up(500, 300);
  EXPECT_EQ(access().delayedFuncDelay(), 2);
  down(200, 300);  // refused: the slot counts down
  EXPECT_FALSE(editor().pressed());
  frames(3);
  up(200, 300);
  EXPECT_EQ(_app->dizor().numSites(), 2u);
}

// The shell in a real window on SDL's offscreen driver, wired as the app wires it. A touchpad's
// tap-to-click sends the press and the release within one frame; it toggles a site as a
// finger's tap does, and a button still takes its press at once.
TEST_F(VexelonEditing, ATouchpadTapThroughTheWindowTogglesASite) {
  WindowConfig config;
  config.width = W;
  config.height = H;
  config.hidden = true;
  config.softwareRenderer = true;
  config.videoDriver = "offscreen";
  Result<std::unique_ptr<Window>> opened = Window::open(*_stage, config);
  if (!opened) GTEST_SKIP() << "SDL's offscreen video driver is unavailable";
  Window& window = **opened;
  ASSERT_EQ(_stage->stageWidth(), W);
  window.onTouch = [this](const TouchInput& t) {
    const TouchPhase phase = t.phase == PointerPhase::Down ? TouchPhase::Down
                             : t.phase == PointerPhase::Up ? TouchPhase::Up
                                                           : TouchPhase::Move;
    gesture().touch(t.id, t.x, t.y, phase);
  };
  const auto tapInOneFrame = [](int x, int y) {
    for (const Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
      } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
      }
      ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
  };
  const auto frame = [&] {
    window.processEvents();
    frames(1);
  };

  Dizor& d = _app->dizor();
  d.addSite(300, 200);
  tapInOneFrame(LEFT + 300, 200);
  frame();
  EXPECT_EQ(recorded(), (std::vector<Spot>{{300, 200}}));
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(siteSpots().empty()) << "the tap on the site removes it";
  tapInOneFrame(LEFT + 100, 300);
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(siteSpots(), (std::set<Spot>{{100, 300}}));

  const std::optional<Point> onToggle = pointOn(*_app->bPenToggle);
  ASSERT_TRUE(onToggle.has_value());
  tapInOneFrame(static_cast<int>(onToggle->x), static_cast<int>(onToggle->y));
  frame();
  EXPECT_TRUE(editor().isGum());
  for (int i = 0; i < 2; ++i) frame();
  EXPECT_EQ(siteSpots(), (std::set<Spot>{{100, 300}}));
}

}  // namespace
}  // namespace vexelon::testing
