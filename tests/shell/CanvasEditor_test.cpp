/*
 * Drives a CanvasEditor with presses, moves, releases and frames, and checks what it asks of its
 * host and what it leaves in the Dizor. Scene builds the stage, canvas and editor around a Host,
 * whose fields are the answers a test chooses and whose log keeps the order of the editor's
 * requests. A pointer action goes through the stage to the editor and also to its gesture
 * recogniser, and frame() then advances the editor by one step. On release a stroke becomes sites
 * and a commit, unless the host ignores the release or a second finger has taken the stroke.
 */
#include "shell/CanvasEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ass/AssetLibrary.h"
#include "engine/Dizor.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/gesture/TransformGestureRecognizer.h"
#include "platform/tween/TweenEngine.h"
#include "ui/GumCursor.h"
#include "ui/PenCursor.h"
#include "ui/ToolTipModule.h"

namespace vexelon {
namespace {

// The shell as the editor sees it: answers the test sets, and a log of what was asked.
struct Host : CanvasHost {
  bool isBusy = false;
  bool releaseIgnored = false;
  bool panelOpen = false;
  bool covered = false;
  bool clickAccepted = true;
  // Separate from the stage's own 64 by 48: a test can change the screen the editor is told about
  // without touching the stage.
  double width = 64;
  double height = 48;
  std::vector<std::string> log;

  bool busy() const override { return isBusy; }
  bool ignoresRelease() const override { return releaseIgnored; }
  // The question is logged whatever the answer, so the log also shows when it was never asked.
  // Answering does not reset panelOpen.
  bool closesPanel() override {
    log.push_back(panelOpen ? "panel closed" : "no panel");
    return panelOpen;
  }
  void strokeBegins() override { log.emplace_back("stroke begins"); }
  void commitStroke(int frames) override { log.push_back("commit in " + std::to_string(frames)); }
  // Apart from the log: how long the trail was at each move, and the strokes dropped.
  std::vector<size_t> moves;
  // Counted apart so that tests can compare the log exactly without listing moves or drops in it.
  int dropped = 0;
  void strokeMoved(const std::vector<Dot>& trail, bool /*gum*/) override {
    moves.push_back(trail.size());
  }
  void strokeDropped() override { ++dropped; }
  bool canvasCovered() const override { return covered; }
  bool acceptsClick(Event& e) override {
    e.stopPropagation();
    return clickAccepted;
  }
  double screenWidth() const override { return width; }
  double screenHeight() const override { return height; }
};

// A 128 × 96 photo taken in on a 64 × 48 screen (half size); the canvas fills the stage, the
// stage's presses and releases go to the editor as the shell wires them.
struct Scene {
  Host host;
  AssetLibrary assets;
  TweenEngine tweens;
  Dizor dizor;
  Stage stage{64, 48};
  std::shared_ptr<DisplayObjectContainer> root = std::make_shared<DisplayObjectContainer>();
  std::shared_ptr<DisplayObjectContainer> ui = std::make_shared<DisplayObjectContainer>();
  std::shared_ptr<Bitmap> canvas;
  std::shared_ptr<MovieClip> penToggle;
  std::shared_ptr<ToolTipModule> toolTips;
  // Declared last and so destroyed first, while the host, Dizor and display objects it was given
  // by reference still exist.
  std::unique_ptr<CanvasEditor> editor;

  Scene() {
    auto photo = BitmapData::create(128, 96, false, 0xFF808080);
    EXPECT_TRUE(photo);
    Result<double> scale = dizor.eat(*photo, 64, 48);
    EXPECT_TRUE(scale);
    // A shared_ptr with an empty owner: it points at the bitmap inside dizor but never deletes it,
    // so dizor must live as long as the canvas is used.
    canvas = std::make_shared<Bitmap>(
        std::shared_ptr<BitmapData>(std::shared_ptr<void>(), &dizor.bitmapData), true);
    stage.addChild(root);
    root->addChild(canvas);
    root->addChild(ui);
    penToggle = assets.create("BPenToggle").value();
    toolTips = std::make_shared<ToolTipModule>(assets.create("ToolTip").value(), tweens);
    editor =
        std::make_unique<CanvasEditor>(host, dizor, *canvas, *root, *penToggle, *ui, *toolTips);
    // The editor needs the scale eat() chose and the photo's full size, since the resting canvas
    // is worked out from them.
    editor->photoTaken(scale.value(), 128, 96);
    editor->restart();
    stage.addEventListener(Event::MOUSE_DOWN, [this](Event& e) { editor->onMouseDown(e); });
    stage.addEventListener(Event::MOUSE_UP, [this](Event& e) { editor->onMouseUp(e); });
  }
  TransformGestureRecognizer& gesture() const { return editor->transformGesture(); }
  // The stage comes first here and in move() and up(), so the editor has handled the press before
  // the recogniser hears of finger 1.
  void down(double x, double y) {
    stage.pointerDown(x, y);
    gesture().touch(1, x, y, TouchPhase::Down);
  }
  void move(double x, double y) {
    stage.pointerMove(x, y);
    gesture().touch(1, x, y, TouchPhase::Move);
  }
  void up(double x, double y) {
    stage.pointerUp(x, y);
    gesture().touch(1, x, y, TouchPhase::Up);
  }
  void frame() { editor->step(dizor.numSites()); }
};

TEST(CanvasEditor, TheHostDecidesWhatAPressAndAReleaseMayDo) {
  struct Case {
    const char* what;
    bool busy, panelOpen, releaseIgnored;
    bool pressedAfterDown;
    std::vector<std::string> log;
    size_t sites;
  };
  // The log shows the order of the checks: a busy shell is not even asked about a panel, and an
  // open panel stops the press before a stroke begins. The last case has no site although the
  // press was taken, as sites are added on release.
  const Case cases[] = {
      {"nothing in the way: a tap adds its site, committed two frames on",
       false,
       false,
       false,
       true,
       {"no panel", "stroke begins", "commit in 2"},
       1},
      {"a busy shell refuses the press", true, false, false, false, {}, 0},
      {"an open panel is closed and the press goes no further",
       false,
       true,
       false,
       false,
       {"panel closed"},
       0},
      {"an ignored release leaves the press held and the stroke uncommitted",
       false,
       false,
       true,
       true,
       {"no panel", "stroke begins"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.host.isBusy = c.busy;
    s.host.panelOpen = c.panelOpen;
    s.host.releaseIgnored = c.releaseIgnored;
    s.down(10, 20);
    EXPECT_EQ(s.editor->pressed(), c.pressedAfterDown);
    s.frame();
    s.up(10, 20);
    // Only an ignored release leaves a taken press held.
    EXPECT_EQ(s.editor->pressed(), c.pressedAfterDown && c.releaseIgnored);
    EXPECT_EQ(s.host.log, c.log);
    EXPECT_EQ(s.dizor.numSites(), c.sites);
    for (const Site* site : s.dizor.sites()) {
      EXPECT_EQ(site->x, 10);
      EXPECT_EQ(site->y, 20);
    }
  }
}

TEST(CanvasEditor, AStrokeRecordsEachNewPixelOnceAndEndsWithItsCursorOnTheStage) {
  Scene s;
  s.down(5, 5);
  // The first (5, 5) is recorded, then (20, 5) once; its repeat adds nothing, and 70 is beyond the
  // 64-pixel picture. With (30, 30) that makes three, and the host hears only of the moves that
  // lengthened the trail: 1, 2, 3.
  for (const Point p : {Point{5, 5}, Point{20, 5}, Point{20, 5}, Point{70, 5}, Point{30, 30}}) {
    s.move(p.x, p.y);
    s.frame();
  }
  // (70, 5) is off the picture: the cursor follows, the record does not.
  ASSERT_EQ(s.editor->mouseRecord().size(), 3u);
  EXPECT_EQ(s.host.moves, (std::vector<size_t>{1, 2, 3}));
  EXPECT_EQ(s.editor->mouseRecord().back().x, 30);
  EXPECT_EQ(s.editor->mouseRecord().back().y, 30);
  EXPECT_EQ(s.editor->penCursor().parent(), &s.stage);
  EXPECT_DOUBLE_EQ(s.editor->penCursor().x(), 30);
  s.up(30, 30);
  EXPECT_EQ(s.dizor.numSites(), 3u);
  EXPECT_EQ(s.host.log.back(), "commit in 2");
  EXPECT_EQ(s.host.dropped, 0);
  // Released, the pen fades off the stage.
  for (int i = 0; i < 100 && s.editor->penCursor().parent() != nullptr; ++i) s.frame();
  EXPECT_EQ(s.editor->penCursor().parent(), nullptr);
}

TEST(CanvasEditor, AStrokeASecondFingerTookIsDroppedNotCommitted) {
  Scene s;
  s.down(5, 5);
  s.move(20, 5);
  s.frame();
  // The second finger goes to the recogniser only; the stage sees a single pointer throughout.
  s.gesture().touch(2, 40, 40, TouchPhase::Down);
  s.frame();
  s.up(20, 5);
  s.gesture().touch(2, 40, 40, TouchPhase::Up);
  // Exactly one drop, although both fingers are lifted afterwards. The points already recorded
  // leave no site and no commit.
  EXPECT_EQ(s.host.dropped, 1);
  EXPECT_EQ(s.host.log, (std::vector<std::string>{"no panel", "stroke begins"}));
  EXPECT_EQ(s.dizor.numSites(), 0u);
}

// The canvas at rest is fitted to the screen the host reports, as a start there would have
// fitted the photo, and centred; before any photo it is shown pixel for pixel.
TEST(CanvasEditor, TheCanvasRestsFittedAndCentredOnTheHostsScreen) {
  struct Case {
    double width, height;
    double scale, x, y;
  };
  // The canvas is 64 by 48 at scale 1. On 200 by 48 the height limits it, and x is (200 - 64) / 2
  // = 68. On 48 by 64 the turned photo, 96 by 128, would fit at one half, the scale it already
  // has, so the canvas stays at 1 with x = (48 - 64) / 2 = -8. With no screen size the scale falls
  // back to 1.
  const Case cases[] = {
      {64, 48, 1, 0, 0},   {128, 96, 2, 0, 0}, {200, 48, 1, 68, 0},
      {48, 64, 1, -8, 8},  // upright: the photo turns to fit, and overhangs both sides alike
      {0, 0, 1, -32, -24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Scene s;
    s.host.width = c.width;
    s.host.height = c.height;
    s.editor->resetCanvasTransform();
    EXPECT_DOUBLE_EQ(s.canvas->scaleX(), c.scale);
    EXPECT_DOUBLE_EQ(s.canvas->x(), c.x);
    EXPECT_DOUBLE_EQ(s.canvas->y(), c.y);
    EXPECT_DOUBLE_EQ(s.editor->gumCursor().scaleX(), c.scale);
  }
  Scene fresh;
  // Zeros stand for no photo. A 128 by 96 screen would otherwise double the canvas; here it stays
  // at 1 and x is (128 - 64) / 2 = 32.
  fresh.editor->photoTaken(0, 0, 0);
  fresh.host.width = 128;
  fresh.host.height = 96;
  fresh.editor->resetCanvasTransform();
  EXPECT_DOUBLE_EQ(fresh.canvas->scaleX(), 1);
  EXPECT_DOUBLE_EQ(fresh.canvas->x(), 32);
}

TEST(CanvasEditor, ThePenToggleAsksTheHostAndTheIconEasesTowardsItsTool) {
  Scene s;
  s.host.clickAccepted = false;
  Event refused = Event::pointer(Event::MOUSE_DOWN, 0, 0);
  s.editor->onClickPenToggle(refused);
  EXPECT_FALSE(s.editor->isGum());

  s.host.clickAccepted = true;
  // Half of 101 is 50.5, so the gum cursor is expected at 50.
  s.host.width = 101;  // the centre is truncated to whole pixels
  Event press = Event::pointer(Event::MOUSE_DOWN, 0, 0);
  s.editor->onClickPenToggle(press);
  EXPECT_TRUE(s.editor->isGum());
  EXPECT_DOUBLE_EQ(s.editor->gumCursor().x(), 50);
  EXPECT_DOUBLE_EQ(s.editor->gumCursor().y(), 24);
  EXPECT_DOUBLE_EQ(s.editor->gumCursor().alpha(), 1);
  // The click changes the tool at once but not the icon, which is still on frame 1. It then moves
  // with the frames, never backwards, and has to reach 64 within 60 of them.
  int last = s.penToggle->currentFrame();
  EXPECT_EQ(last, 1);
  for (int i = 0; i < 60; ++i) {
    s.frame();
    EXPECT_GE(s.penToggle->currentFrame(), last);
    last = s.penToggle->currentFrame();
  }
  EXPECT_EQ(last, 64);

  s.editor->restart();
  EXPECT_FALSE(s.editor->isGum());
}

}  // namespace
}  // namespace vexelon
