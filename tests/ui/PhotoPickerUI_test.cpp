/*
 * Drives the photo picker through a real Stage with pointer events, keys, scrolling and frames,
 * and checks the grid, the answers, the thumbnails and the title. Each test calls show(), which
 * builds the art, the stage and the picker and wires the answers to picked and cancels. Thumbnails
 * come from a worker and turn up while the stage ticks, so tests that need them write real files
 * and wait with waitUntil(), while tests of layout and input mostly use paths that name no file.
 * Positions are compared in stage coordinates, and the pixel sizes expected hold at scale 1, a
 * 1280 x 800 stage.
 */
#include "ui/PhotoPickerUI.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ass/AssetLibrary.h"
#include "camera/PhotoReader.h"
#include "platform/base/File.h"
#include "platform/display/Bitmap.h"
#include "platform/display/DisplayRenderer.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/raster/ImageEncoder.h"
#include "support/ExifJpeg.h"
#include "support/Pictures.h"
#include "support/ScratchDir.h"

namespace vexelon {
namespace {

using testing::makePicture;

constexpr uint32_t RED = 0xFFFF0000;
constexpr uint32_t BLUE = 0xFF0000FF;

// Left half red, right half blue.
BitmapData halves(int w, int h) {
  BitmapData b = makePicture(w, h, false, BLUE);
  b.fillRect({0, 0, w / 2, h}, RED);
  return b;
}

// Compares the three colour bytes one by one and ignores alpha. The wide tolerance absorbs JPEG
// loss and scaling: a red of 220 against 255 differs by 35 and passes, while red against blue
// differs by 255 and fails.
bool near(uint32_t a, uint32_t b, int tolerance = 40) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// Holds one picker on one stage, along with what it has answered so far. A test may call show()
// again for a fresh picker, but picked and cancels are not cleared then, so expected counts add up
// over the whole test.
class PhotoPickerUITest : public testing::ScratchDirTest {
 protected:
  // The picker is let go before the stage, and both before the base class tears down, so that a
  // worker still reading files under _dir is not left running past the fixture's own cleanup.
  void TearDown() override {
    picker.reset();
    stage.reset();
    ScratchDirTest::TearDown();
  }

  // A failed write is recorded but does not stop the test; the path is returned either way.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (_dir / name).string();
    EXPECT_TRUE(writeFileAtomically(path, bytes).ok()) << path;
    return path;
  }
  // Orientation 0 means that no Exif tag is added; other values are written into the encoded
  // bytes, leaving the pixels as they were. An encoding failure is recorded and gives an empty
  // path.
  std::string writeJpeg(const std::string& name, const BitmapData& b, int orientation = 0) {
    Result<std::vector<uint8_t>> jpeg = encodeJpeg(b, 95);
    EXPECT_TRUE(jpeg.ok());
    if (!jpeg.ok()) return {};
    return write(name, orientation == 0 ? *jpeg : testing::withExifOrientation(*jpeg, orientation));
  }
  std::string writePng(const std::string& name, const BitmapData& b) {
    Result<std::vector<uint8_t>> png = encodePng(b);
    EXPECT_TRUE(png.ok());
    return png.ok() ? write(name, *png) : std::string{};
  }
  // Paths that name no file: cells without thumbnails.
  static std::vector<std::string> missing(size_t n) {
    // The index is part of the path, so a picked path tells which cell was hit: cell 7 answers
    // "/nonexistent/photo7".
    std::vector<std::string> paths;
    for (size_t i = 0; i < n; ++i) paths.push_back("/nonexistent/photo" + std::to_string(i));
    return paths;
  }

  // Replaces the stage and picker of an earlier call. The ASSERT returns from this helper alone,
  // so after a failure the calling test goes on with whatever picker it had before, or none.
  void show(std::vector<std::string> paths, int w = 1280, int h = 800,
            std::string folder = "/home/me/Pictures") {
    Result<std::shared_ptr<MovieClip>> art = assets.create("PhotoPicker");
    ASSERT_TRUE(art.ok()) << art.error().message;
    stage = std::make_unique<Stage>(w, h);
    picker = std::make_shared<PhotoPickerUI>(*art, std::move(paths), std::move(folder));
    picker->onPick = [this](const std::string& p) { picked.push_back(p); };
    picker->onCancel = [this] { ++cancels; };
    stage->addChild(picker);
    // The size is handed to the picker by an explicit call, here and in resize(); a test that
    // changes the stage alone would not be exercising the same steps.
    picker->layout(w, h);
  }
  void resize(int w, int h) {
    stage->resize(w, h);
    picker->layout(w, h);
  }

  // Cells, thumbnails and buttons sit at different depths of the tree, so they are measured
  // against the stage. That makes them comparable with each other and usable as pointer positions.
  Bounds boundsOf(const DisplayObject& o) const { return o.getBounds(stage.get()); }
  Point centreOf(const DisplayObject& o) const {
    const Bounds b = boundsOf(o);
    return {b.x + b.width / 2, b.y + b.height / 2};
  }
  // Cell frames as the tests expect them: 1 plain, 2 pressed or focused, 3 broken, 4 broken and
  // pressed. The cast to a reference throws if a cell is not a MovieClip.
  MovieClip& cellClip(size_t i) const { return dynamic_cast<MovieClip&>(picker->cell(i)); }
  // Runs one frame while the pointer is down. The point is passed by value, so it stays good even
  // if the release makes the owner drop the picker.
  void tap(Point p) {
    stage->pointerDown(p.x, p.y);
    stage->tick();
    stage->pointerUp(p.x, p.y);
  }

  // Runs frames until the condition holds; false after a generous bound.
  template <typename Condition>
  bool waitUntil(Condition done) {
    // 2000 rounds of 5 ms give the worker at least ten seconds. Each tick lets finished work reach
    // the picker, so a loop that only slept would not do. The condition is asked once more after
    // the loop, so success on the last tick still counts.
    for (int i = 0; i < 2000 && !done(); ++i) {
      stage->tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  bool waitForThumbnails(size_t shown) {
    return waitUntil([&] { return picker->thumbnailsShown() >= shown; });
  }
  // Hidden cells are skipped, since thumbnails are expected just for the ones in view. With no
  // cell visible the answer is false, so an empty grid cannot end a wait by accident.
  bool everyShownCellHasItsThumbnail() const {
    size_t shown = 0;
    for (size_t i = 0; i < picker->cellCount(); ++i) {
      if (!picker->cell(i).visible()) continue;
      ++shown;
      if (picker->thumbnail(i) == nullptr) return false;
    }
    return shown > 0;
  }

  // Declared first and so destroyed last: the library outlives the stage and the picker that use
  // art created from it.
  AssetLibrary assets;
  std::unique_ptr<Stage> stage;
  std::shared_ptr<PhotoPickerUI> picker;
  std::vector<std::string> picked;
  int cancels = 0;
};

TEST_F(PhotoPickerUITest, GridTakesAsManyColumnsAsTheWidthHolds) {
  struct Case {
    int w, h, columns;
  };
  // Scale is the smaller of w / 1280 and h / 800. For 800 x 1280 that is 0.625, so the width holds
  // 800 / 0.625 = 1280 design units and again 5 columns. The wide stages stay at scale 1 and gain
  // columns instead.
  for (const Case c :
       {Case{1280, 800, 5}, Case{1920, 800, 7}, Case{2560, 800, 10}, Case{800, 1280, 5}}) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    show(missing(23), c.w, c.h);
    EXPECT_EQ(picker->cellCount(), 23u);
    EXPECT_EQ(picker->columns(), c.columns);
    const Bounds first = boundsOf(picker->cell(0));
    const Bounds second = boundsOf(picker->cell(1));
    // With c.columns cells to a row, this index is the first cell of the second row.
    const Bounds below = boundsOf(picker->cell(static_cast<size_t>(c.columns)));
    EXPECT_NEAR(second.y, first.y, 0.5);
    EXPECT_GT(second.x, first.right());
    EXPECT_NEAR(below.x, first.x, 0.5);
    EXPECT_GT(below.y, first.bottom());
    // Centred, inside the stage, under the title bar.
    const Bounds last = boundsOf(picker->cell(static_cast<size_t>(c.columns - 1)));
    EXPECT_NEAR(first.x, c.w - last.right(), 2.0);
    EXPECT_GT(first.x, 0);
    // The title bar is 112 high at scale 1, so on the 800 x 1280 stage the grid may start at 70.
    EXPECT_GE(first.y, 112.0 * std::min(c.w / 1280.0, c.h / 800.0));
    // The backdrop covers the stage.
    const Bounds all = boundsOf(*picker);
    EXPECT_LE(all.x, 0.5);
    EXPECT_LE(all.y, 0.5);
    EXPECT_GE(all.right(), c.w - 0.5);
    EXPECT_GE(all.bottom(), c.h - 0.5);
  }
  // A resize lays the same cells out again.
  show(missing(23), 1280, 800);
  // With 7 columns, cell 7 moves from the middle of the second row to its start, straight below
  // cell 0.
  resize(1920, 800);
  EXPECT_EQ(picker->columns(), 7);
  EXPECT_NEAR(boundsOf(picker->cell(7)).x, boundsOf(picker->cell(0)).x, 0.5);
}

TEST_F(PhotoPickerUITest, TapPicksTheCellAndNothingBehindSeesIt) {
  show(missing(12));
  int behind = 0;
  for (const char* type : {Event::MOUSE_DOWN, Event::MOUSE_UP, Event::CLICK}) {
    // Listeners on the stage stand for whatever lies behind the picker; a press that bubbled up to
    // them would be counted.
    stage->addEventListener(type, [&behind](Event&) { ++behind; });
  }
  const Point p = centreOf(picker->cell(7));
  // No file: once the worker has said so, the cell shows the broken mark's frames.
  const auto frame = [&](int plain) { return plain + (picker->broken(7) ? 2 : 0); };
  stage->pointerDown(p.x, p.y);
  EXPECT_EQ(cellClip(7).currentFrame(), frame(2));
  stage->pointerMove(p.x + 3, p.y - 3);  // a finger's wobble is still a tap
  stage->tick();
  stage->pointerUp(p.x + 3, p.y - 3);
  EXPECT_EQ(cellClip(7).currentFrame(), frame(1));
  EXPECT_EQ(picked, std::vector<std::string>{"/nonexistent/photo7"});

  // Between cells and on the title bar: the backdrop and the bar keep the press.
  const Bounds a = boundsOf(picker->cell(0));
  const Bounds b = boundsOf(picker->cell(1));
  tap({(a.right() + b.x) / 2, a.y + a.height / 2});
  tap({640, 40});
  EXPECT_EQ(picked.size(), 1u);
  EXPECT_EQ(behind, 0);

  // A press on one cell released on another picks neither.
  const Point q = centreOf(picker->cell(8));
  stage->pointerDown(p.x, p.y);
  stage->pointerUp(q.x, q.y);
  EXPECT_EQ(picked.size(), 1u);
}

// As the shell does: the answer takes the picker off the stage and lets it go.
TEST_F(PhotoPickerUITest, TheOwnerMayDropThePickerFromItsAnswers) {
  for (const bool byClose : {false, true}) {
    SCOPED_TRACE(byClose ? "close" : "pick");
    show(missing(4));
    // Gives up both the stage's hold and the fixture's while the picker is still in the middle of
    // calling its own callback, so the picker must not touch its members after answering.
    const auto dropIt = [this] {
      stage->removeChild(*picker);
      picker.reset();
    };
    picker->onPick = [&](const std::string& p) {
      // The path is copied before the picker goes, as p may refer to a string the picker owns.
      picked.push_back(p);
      dropIt();
    };
    picker->onCancel = [&] {
      ++cancels;
      dropIt();
    };
    auto* close = picker->art().getChild<MovieClip>("b_close");
    ASSERT_NE(close, nullptr);
    tap(byClose ? centreOf(*close) : centreOf(picker->cell(2)));
    EXPECT_EQ(picker, nullptr);
    // The stage has to keep working with the picker gone, both for a frame and for a fresh press.
    stage->tick();
    tap({100, 100});
  }
  // Both rounds add to the same records: the first leaves one path, the second one cancel.
  EXPECT_EQ(picked, std::vector<std::string>{"/nonexistent/photo2"});
  EXPECT_EQ(cancels, 1);
}

TEST_F(PhotoPickerUITest, DragScrollsWithTheFingerAndPicksNothing) {
  show(missing(60));  // 12 rows
  ASSERT_GT(picker->maxScroll(), 600);
  // Cell 12 is in the third of five-column rows. Ten moves of 30 take the pointer up by 300, and
  // the grid must follow by the same amount.
  const Point p = centreOf(picker->cell(12));
  stage->pointerDown(p.x, p.y);
  for (int step = 1; step <= 10; ++step) {
    stage->pointerMove(p.x, p.y - 30 * step);
    stage->tick();
  }
  EXPECT_NEAR(picker->scroll(), 300, 0.5);
  // No longer pressed once it is a drag (a file that is not there shows the broken mark).
  EXPECT_EQ(cellClip(12).currentFrame(), picker->broken(12) ? 3 : 1);
  stage->pointerUp(p.x, p.y - 300);
  EXPECT_TRUE(picked.empty());
  EXPECT_NEAR(centreOf(picker->cell(12)).y, p.y - 300, 1.0);

  // Dragged back down past the top: clamped.
  stage->pointerDown(p.x, 200);
  // From a scroll of 300, a pull of 500 downwards would give -200, so the result must be held at
  // 0.
  stage->pointerMove(p.x, 700);
  stage->tick();
  stage->pointerUp(p.x, 700);
  EXPECT_EQ(picker->scroll(), 0);
  EXPECT_TRUE(picked.empty());

  // A quick flick without a frame between press and release is a drag too.
  stage->pointerDown(p.x, p.y);
  // No pointerMove is sent, so the distance must be taken from the release position itself.
  stage->pointerUp(p.x, p.y - 100);
  EXPECT_NEAR(picker->scroll(), 100, 0.5);
  EXPECT_TRUE(picked.empty());
}

TEST_F(PhotoPickerUITest, WheelAndKeysScrollAndStopAtTheEnds) {
  show(missing(60));
  const double end = picker->maxScroll();
  picker->scrollBy(120);
  EXPECT_EQ(picker->scroll(), 120);
  picker->scrollBy(-1000);
  EXPECT_EQ(picker->scroll(), 0);
  picker->scrollBy(1e9);
  EXPECT_EQ(picker->scroll(), end);
  // Back to the top, so that the first cell in view is cell 0.
  picker->scrollBy(-end);

  // The first key focuses the first cell in view; the focus shows frame 2.
  EXPECT_TRUE(picker->onKey("Right"));
  EXPECT_EQ(picker->focus(), 0);
  EXPECT_EQ(cellClip(0).currentFrame(), 2);
  struct Step {
    const char* key;
    int focus;
  };
  // Worked out for 60 cells in 5 columns. Down adds 5, so 1 goes to 6; Left crosses the row edge
  // from 5 to 4; a page is two rows, so 59 goes to 49. Up from the top row and Down from the
  // bottom row leave the focus where it is.
  for (const Step s : {Step{"Right", 1}, Step{"Down", 6}, Step{"Left", 5}, Step{"Left", 4},
                       Step{"Up", 4}, Step{"End", 59}, Step{"Down", 59}, Step{"Right", 59},
                       Step{"PageUp", 49}, Step{"Home", 0}, Step{"Up", 0}, Step{"PageDown", 10}}) {
    SCOPED_TRACE(s.key);
    EXPECT_TRUE(picker->onKey(s.key));
    EXPECT_EQ(picker->focus(), s.focus);
    EXPECT_EQ(cellClip(static_cast<size_t>(s.focus)).currentFrame(), 2);
    // Scrolled into view, clear of the title bar.
    const Bounds b = boundsOf(picker->cell(static_cast<size_t>(s.focus)));
    EXPECT_GE(b.y, 112);
    EXPECT_LE(b.bottom(), 800);
    EXPECT_GE(picker->scroll(), 0);
    EXPECT_LE(picker->scroll(), end);
  }
  // The focus has moved on to cell 10, so cell 0 is plain again. No stage tick runs in this test,
  // and the frames are compared without the offset for broken cells.
  EXPECT_EQ(cellClip(0).currentFrame(), 1);
  // A key the picker has no use for is reported as not handled. Return and Space both pick the
  // focused cell, hence photo10 twice.
  EXPECT_FALSE(picker->onKey("F5"));
  EXPECT_TRUE(picker->onKey("Return"));
  EXPECT_TRUE(picker->onKey("Space"));
  EXPECT_EQ(picked, (std::vector<std::string>{"/nonexistent/photo10", "/nonexistent/photo10"}));
  EXPECT_EQ(cancels, 0);
}

TEST_F(PhotoPickerUITest, EscapeAndTheCloseButtonCancel) {
  show(missing(3));
  EXPECT_FALSE(picker->onKey("Return"));  // nothing focused yet
  EXPECT_TRUE(picker->onKey("Escape"));
  EXPECT_EQ(cancels, 1);
  auto* close = picker->art().getChild<MovieClip>("b_close");
  ASSERT_NE(close, nullptr);
  // The fixture's onCancel merely counts, so the picker stays on the stage after Escape and the
  // button can be tried on the same one.
  const Point p = centreOf(*close);
  stage->pointerDown(p.x, p.y);
  EXPECT_EQ(close->currentFrame(), 2);
  stage->pointerUp(p.x, p.y);
  EXPECT_EQ(close->currentFrame(), 1);
  EXPECT_EQ(cancels, 2);
  // On a wide stage the button keeps to the right edge.
  resize(2560, 800);
  // The height keeps the scale at 1, so the margin stays 20 pixels while the stage doubles in
  // width.
  EXPECT_NEAR(boundsOf(*close).right(), 2560 - 20, 2.0);
  EXPECT_TRUE(picked.empty());
}

TEST_F(PhotoPickerUITest, ThumbnailsArriveFittedUprightAndBrokenFilesShowTheBrokenMark) {
  // Half of a valid JPEG: it starts like a picture and breaks off, unlike notaphoto.jpg, which is
  // no picture from its first byte.
  std::vector<uint8_t> corrupt = encodeJpeg(halves(64, 64)).value();
  corrupt.resize(corrupt.size() / 2);
  std::vector<std::string> paths = {
      write("broken.jpg", corrupt),                       // first in line, so done first
      writeJpeg("wide.jpg", halves(600, 300)),            //
      writePng("tall.png", halves(100, 300)),             //
      writeJpeg("turned.jpg", halves(600, 300), 6),       // stored wide, stands up
      write("notaphoto.jpg", {'h', 'e', 'l', 'l', 'o'}),  //
  };
  // Checks the test's own input: without a readable tag, the upright check further down would fail
  // for the wrong reason.
  ASSERT_EQ(photoOrientation(readFile(paths[3]).value()), 6);
  show(paths);
  ASSERT_TRUE(waitForThumbnails(3)) << picker->thumbnailsShown();
  for (int i = 0; i < 20; ++i) stage->tick();  // nothing else comes
  EXPECT_EQ(picker->thumbnailsShown(), 3u);

  for (const size_t i : {size_t{0}, size_t{4}}) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(picker->thumbnail(i), nullptr);
    EXPECT_TRUE(picker->broken(i));
    EXPECT_EQ(cellClip(i).currentFrame(), 3);  // the broken mark, not the placeholder
    tap(centreOf(picker->cell(i)));            // still pickable: the app says why it fails
  }
  EXPECT_EQ(picked, (std::vector<std::string>{paths[0], paths[4]}));
  for (const size_t i : {size_t{1}, size_t{2}, size_t{3}}) EXPECT_FALSE(picker->broken(i));
  // The mark looks unlike the placeholder, pressed or not.
  const auto look = [&](int frame) {
    // Sets the frame by hand, over the picker's head, and renders the cell alone. The last look
    // leaves the clip on some other frame, which is why it is put back to 3 afterwards.
    cellClip(0).gotoAndStop(frame);
    BitmapData b = makePicture(300, 300, false, 0xFF000000);
    EXPECT_TRUE(DisplayRenderer::render(cellClip(0), b).ok());
    return std::vector<uint32_t>(b.pixels().begin(), b.pixels().end());
  };
  EXPECT_NE(look(1), look(3));
  EXPECT_NE(look(2), look(4));
  cellClip(0).gotoAndStop(3);
  const Bounds cellBox = boundsOf(picker->cell(1));
  const double inset = 10;  // at scale 1
  for (const size_t i : {size_t{1}, size_t{2}, size_t{3}}) {
    SCOPED_TRACE(paths[i]);
    const Bitmap* t = picker->thumbnail(i);
    ASSERT_NE(t, nullptr);
    const Bounds c = boundsOf(picker->cell(i));
    const Bounds b = boundsOf(*t);
    // Inside the cell's inset, touching it on two sides, centred.
    EXPECT_GE(b.x, c.x + inset - 0.5);
    EXPECT_GE(b.y, c.y + inset - 0.5);
    EXPECT_LE(b.right(), c.x + cellBox.width - inset + 0.5);
    EXPECT_LE(b.bottom(), c.y + cellBox.height - inset + 0.5);
    // A fitted picture fills the inset box in at least one direction. Which one depends on its
    // shape, so either is accepted.
    EXPECT_TRUE(std::abs(b.width - (cellBox.width - 2 * inset)) < 1.5 ||
                std::abs(b.height - (cellBox.height - 2 * inset)) < 1.5);
    EXPECT_NEAR(b.x - c.x, c.right() - b.right(), 1.5);
    EXPECT_NEAR(b.y - c.y, c.bottom() - b.bottom(), 1.5);
    // Never more pixels than the cell shows.
    EXPECT_LE(t->bitmapData()->width(), cellBox.width - 2 * inset + 0.5);
    EXPECT_LE(t->bitmapData()->height(), cellBox.height - 2 * inset + 0.5);
  }
  const BitmapData& wide = *picker->thumbnail(1)->bitmapData();
  EXPECT_GT(wide.width(), wide.height());
  // Sampled two pixels in from the left and right edges, far from the seam between the colours.
  EXPECT_TRUE(near(wide.getPixel32(2, wide.height() / 2), RED));
  EXPECT_TRUE(near(wide.getPixel32(wide.width() - 3, wide.height() / 2), BLUE));
  // Turned a quarter clockwise: the left half is now on top.
  const BitmapData& turned = *picker->thumbnail(3)->bitmapData();
  EXPECT_LT(turned.width(), turned.height());
  EXPECT_TRUE(near(turned.getPixel32(turned.width() / 2, 2), RED));
  EXPECT_TRUE(near(turned.getPixel32(turned.width() / 2, turned.height() - 3), BLUE));
}

// The grid scrolls under the title bar and the close button; nothing of it shows through them.
TEST_F(PhotoPickerUITest, TheBarAndTheCloseButtonHideTheCellsScrolledUnderThem) {
  std::vector<std::string> paths;
  for (int i = 0; i < 25; ++i) {
    paths.push_back(writeJpeg(std::to_string(i) + ".jpg", halves(240, 240)));
  }
  show(paths);
  // Ten thumbnails fill two rows of five, enough for photos both under the bar and below it.
  ASSERT_TRUE(waitForThumbnails(10));
  picker->scrollBy(100);  // the first row now lies under the bar, its last cell under b_close
  const Bounds close = boundsOf(picker->art().getChildByName("b_close") != nullptr
                                    ? *picker->art().getChildByName("b_close")
                                    : *picker);
  // These two make the pixel count below mean something: the last cell of the first row must reach
  // the button's span, and the first row must start above 51, so at least 60 rows of pixels under
  // the bar could show a photo.
  ASSERT_LT(boundsOf(picker->cell(4)).x, close.right());
  ASSERT_LT(boundsOf(picker->cell(0)).y, 111 - 60);
  BitmapData screen = makePicture(1280, 800, false, 0xFF000000);
  ASSERT_TRUE(DisplayRenderer::render(*stage, screen).ok());
  // The bar's artwork is grey throughout; red or blue there is a photo showing through.
  int tinted = 0;
  for (int y = 0; y < 111; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const uint32_t c = screen.getPixel32(x, y);
      const int r = static_cast<int>(c >> 16 & 0xFF);
      const int b = static_cast<int>(c & 0xFF);
      // Grey has equal red and blue. A photo's pure red or blue differs by about 255, so a margin
      // of 4 forgives rounding and still catches a faint tint.
      if (std::abs(r - b) > 4) ++tinted;
    }
  }
  EXPECT_EQ(tinted, 0);
  // Below the bar the photos do show.
  const Point below{boundsOf(picker->cell(0)).x + 40, 150};
  // 40 pixels in from the cell's left edge is past the inset and within the red half.
  EXPECT_TRUE(near(screen.getPixel32(static_cast<int>(below.x), static_cast<int>(below.y)), RED));
}

TEST_F(PhotoPickerUITest, EveryCellShowsItsFileNameShortenedToFit) {
  const std::string longName =
      "a_very_long_file_name_straight_from_the_camera_summer_holiday_0001.jpg";
  const std::vector<std::string> paths = {"/nonexistent/beach.jpg", "/nonexistent/" + longName,
                                          "/nonexistent/\u00E9t\u00E9 \u00E0 la plage.png",
                                          "/nonexistent/two\nlines.jpg", "plain.jpg"};
  // The directory is dropped, a path without one is shown whole, accented letters survive, and a
  // line break turns into a space so that the name stays on one line.
  const std::vector<std::string> shown = {
      "beach.jpg", longName, "\u00E9t\u00E9 \u00E0 la plage.png", "two lines.jpg", "plain.jpg"};
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{640, 400}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    show(paths, w, h);
    for (size_t i = 0; i < paths.size(); ++i) {
      SCOPED_TRACE(shown[i]);
      const TextField* name = picker->nameField(i);
      ASSERT_NE(name, nullptr);
      const Bounds cell = boundsOf(picker->cell(i));
      const Bounds text = boundsOf(*name);
      EXPECT_GE(text.x, cell.x);
      EXPECT_LE(text.right(), cell.right());
      EXPECT_GE(text.y, cell.y + cell.height / 2);  // along the foot
      EXPECT_LE(text.bottom(), cell.bottom());
      if (i == 1) {
        // Shortened in the middle: both ends stay.
        const std::string& t = name->text();
        EXPECT_NE(t, longName);
        EXPECT_NE(t.find("\u2026"), std::string::npos) << t;
        // The first six characters are "a_very" and the last six "01.jpg", so the end of the
        // number and the extension remain readable.
        EXPECT_TRUE(t.starts_with(longName.substr(0, 6))) << t;
        EXPECT_TRUE(t.ends_with(longName.substr(longName.size() - 6))) << t;
      } else {
        EXPECT_EQ(name->text(), shown[i]);
      }
    }
  }
}

TEST_F(PhotoPickerUITest, KeepsABoundedNumberOfThumbnailsAndRemakesDroppedOnes) {
  const std::vector<uint8_t> jpeg = encodeJpeg(halves(32, 24)).value();
  std::vector<std::string> paths;
  // One small encoded picture is written under 400 names, which makes 80 rows, far more than fit
  // in view.
  for (int i = 0; i < 400; ++i) paths.push_back(write(std::to_string(i) + ".jpg", jpeg));
  show(paths);
  size_t most = 0;
  // Walks down the grid, waiting at each stop until the cells in view are filled. scrollBy() stops
  // at maxScroll(), so the last step lands exactly on the end and the loop finishes.
  for (;;) {
    ASSERT_TRUE(waitUntil([&] { return everyShownCellHasItsThumbnail(); })) << picker->scroll();
    most = std::max(most, picker->thumbnailsShown());
    ASSERT_LE(picker->thumbnailsShown(), PhotoPickerUI::MAX_THUMBNAILS);
    if (picker->scroll() >= picker->maxScroll()) break;
    picker->scrollBy(600);
  }
  // Reaching the limit exactly shows that thumbnails out of view are kept until there is no more
  // room, not dropped as soon as they leave.
  EXPECT_EQ(most, PhotoPickerUI::MAX_THUMBNAILS);
  EXPECT_EQ(picker->thumbnail(0), nullptr);  // the farthest went first
  picker->scrollBy(-1e9);
  EXPECT_TRUE(waitUntil([&] { return everyShownCellHasItsThumbnail(); }));
  EXPECT_NE(picker->thumbnail(0), nullptr);
  EXPECT_LE(picker->thumbnailsShown(), PhotoPickerUI::MAX_THUMBNAILS);
}

TEST_F(PhotoPickerUITest, WithoutPicturesTheTitleNamesTheFolderOnOneLine) {
  show({}, 1280, 800, "/home/me/Pictures");
  EXPECT_EQ(picker->title().text(), "NO PHOTOS IN /home/me/Pictures");
  EXPECT_EQ(picker->cellCount(), 0u);
  // With no cells there is nothing to focus or pick, so both keys count as not handled.
  EXPECT_FALSE(picker->onKey("Down"));
  EXPECT_FALSE(picker->onKey("Return"));

  std::string deep = "/home/me";
  for (int i = 0; i < 40; ++i) deep += "/Ordner\u00e9" + std::to_string(i);
  deep += "/last\nline";
  show({}, 1280, 800, deep);
  const std::string& t = picker->title().text();
  // rfind() with position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(t.rfind("NO PHOTOS IN /home/", 0), 0u) << t;
  EXPECT_NE(t.find("\u2026"), std::string::npos) << t;
  EXPECT_EQ(t.substr(t.size() - 9), "last line") << t;
  EXPECT_EQ(t.find('\n'), std::string::npos);
  auto* close = picker->art().getChild<MovieClip>("b_close");
  ASSERT_NE(close, nullptr);
  EXPECT_LT(boundsOf(picker->title()).right(), boundsOf(*close).x);
  // The title must end before the close button but within 200 pixels of it, so shortening has to
  // use the room there is.
  EXPECT_GT(boundsOf(picker->title()).right(), boundsOf(*close).x - 200);  // not cut short

  show({"/nonexistent/a.jpg"});
  EXPECT_EQ(picker->title().text(), "CHOOSE A PHOTO");
}

TEST_F(PhotoPickerUITest, GoesAwayCleanlyWhileTheWorkerIsBusy) {
  // A large striped picture, encoded once and written 40 times, keeps the worker busy long enough
  // to be interrupted.
  BitmapData big = makePicture(3000, 2000, false, 0xFF808080);
  for (int y = 0; y < 2000; y += 7) big.fillRect({0, y, 3000, 3}, 0xFF203040);
  const std::vector<uint8_t> png = encodePng(big).value();
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) paths.push_back(write(std::to_string(i) + "-big.png", png));
  for (const bool offStageFirst : {false, true}) {
    SCOPED_TRACE(offStageFirst ? "taken off the stage first" : "destroyed on the stage");
    show(paths);
    stage->tick();
    // A precondition: had the worker finished by now, the rest would show nothing about going away
    // in the middle of its work.
    ASSERT_LT(picker->thumbnailsShown(), paths.size());  // still at work
    if (offStageFirst) stage->removeChild(*picker);
    // If the picker is still on the stage, this drops just the fixture's hold, and the picker goes
    // with the stage below. If it was removed first, this is the last hold the test has on it.
    // Nothing is compared afterwards; the test passes by getting through without a crash or a
    // hang.
    picker.reset();
    stage->tick();
    stage.reset();
  }
}

}  // namespace
}  // namespace vexelon
