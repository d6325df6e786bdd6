/*
 * Runs SaveAsFlow from start to the file on disk, with small fake programs in the place of the
 * desktop's file choosers. A flow is started with the art or with the bytes of a project and then
 * polled until it gives a path or an error, or ends without either because the chooser was closed.
 * The name that the fake chooser prints decides the format, and the size setting in the store
 * decides how far a raster picture is reduced. The tests then read back the files and the
 * arguments the chooser was given.
 */
#include "shell/SaveAsFlow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/File.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/services/DateStamp.h"
#include "renderers/FinalRender.h"
#include "support/EngineFixture.h"
#include "support/EnvOverride.h"
#include "support/FakeProgram.h"
#include "support/ScratchDir.h"

namespace vexelon::testing {
namespace {

namespace fs = std::filesystem;

constexpr int W = 64;
// 64x48 divides evenly by 2 and by 4, so the reduced pictures are exactly 32x24 and 16x12.
constexpr int H = 48;
// A fixed time, so the dated name that a flow offers can be worked out again by the test.
constexpr std::time_t NOON = 1'800'000'000;

std::string head(const fs::path& path, size_t n) {
  auto bytes = readFile(path.string());
  // Unreadable files give a text that no expected beginning matches, so the comparison fails with
  // a clear message.
  if (!bytes) return "(unreadable)";
  // The count is cut to the length of the file, so asking for more than there is gives the whole
  // content.
  return {bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes->size()))};
}

class SaveAsFlowTest : public FakeDesktopTest {
 protected:
  void SetUp() override {
    FakeDesktopTest::SetUp();
    auto store = SettingsStore::open("SaveAsFlowTest");
    ASSERT_TRUE(store.ok()) << store.error().message;
    _store.emplace(std::move(store).value());
    eatAtScaleOne(_dizor, positionPicture(W, H));
    _dizor.addBounds();
    for (const auto& [x, y] : {std::pair{20, 10}, {40, 30}, {11, 37}, {50, 12}}) {
      _dizor.drawSite(x, y);
    }
    // The render below draws the triangulated set, so this comes after the last site has been
    // added.
    _dizor.triangulize();
    auto full = finalRender(_dizor, _dizor.originalScreenSizeBmd, 1);
    ASSERT_TRUE(full.ok()) << full.error().message;
    _picture = std::move(full).value();
  }
  void TearDown() override {
    // The store was opened after the base had set up its folder and environment, so it goes before
    // the base takes them down.
    _store.reset();
    FakeDesktopTest::TearDown();
  }
  // The art points at the fixture's picture and engine without owning them, so both must outlive
  // the flow that is polled with it.
  SaveAsFlow::Art art() const { return {&_picture, &_dizor, W, H, 1}; }
  // Each call makes a new flow on the same store, so the size set there holds from one flow to the
  // next.
  SaveAsFlow flow() { return SaveAsFlow(*_store, pictures().string()); }

  // Polls as the frame loop would until the save has finished.
  std::optional<Result<std::string>> finish(SaveAsFlow& f) {
    // Waits for at most 4000 rounds of 2 ms or more. An empty return means either that the flow
    // ended with nothing to report or that time ran out; callers tell the two apart by busy.
    for (int i = 0; i < 4000 && f.busy(); ++i) {
      if (auto done = f.poll(art())) return done;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
  }

  std::optional<SettingsStore> _store;
  Dizor _dizor;
  BitmapData _picture;
};

TEST_F(SaveAsFlowTest, TheNameChosenDecidesTheFormatAndTheSizeTheRasterPicturesSize) {
  struct Case {
    std::string chosen;  // under the scratch folder
    // The taps go through the divisors 1, 2, 4 and 1 again, so three of them are back at full
    // size. The SVG row has one tap as well, to show that a drawing can still be saved with a
    // reduced size set.
    int sizeTaps;        // taps on the size control first
    std::string written;
    std::string magic;
    int width;  // 0: a drawing
  } cases[] = {
      {"art.png", 0, "art.png", "\x89PNG", W},
      {"Half ART.JPG", 1, "Half ART.JPG", "\xFF\xD8\xFF", W / 2},
      {"quarter.jpeg", 2, "quarter.jpeg", "\xFF\xD8\xFF", W / 4},
      {"round again.png", 3, "round again.png", "\x89PNG", W},
      {"it's $(me).svg", 1, "it's $(me).svg", "<?xml", 0},
      {"page.PDF", 0, "page.PDF", "%PDF", 0},
      {"no ending", 0, "no ending.png", "\x89PNG", W},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // Each row starts from full size, whatever the taps of the row before left behind.
    _store->setInt(SaveAsFlow::SETTING_SIZE, 1);
    SaveAsFlow f = flow();
    for (int i = 0; i < c.sizeTaps; ++i) f.cycleSize();
    // The chooser prints the path with a newline, which must not end up in the file name. The name
    // with a quote and $(me) must come through letter for letter, without a shell reading it.
    writeFakeProgram(_dir, "zenity", (_dir / c.chosen).string() + "\n", 0);
    ASSERT_TRUE(f.start(art(), NOON).ok());
    const auto done = finish(f);
    ASSERT_TRUE(done.has_value());
    ASSERT_TRUE(done->ok()) << done->error().message;
    // For "no ending" the reported path has .png added, so the flow must give the name it wrote
    // and not the one that was chosen.
    EXPECT_EQ(done->value(), (_dir / c.written).string());
    EXPECT_EQ(head(_dir / c.written, c.magic.size()), c.magic);
    if (c.width != 0) {
      auto bytes = readFile((_dir / c.written).string());
      ASSERT_TRUE(bytes.ok());
      auto decoded = decodeImage(*bytes);
      ASSERT_TRUE(decoded.ok()) << decoded.error().message;
      EXPECT_EQ(decoded->width(), c.width);
      // The height follows the width: 32 * 48 / 64 = 24 for half size and 16 * 48 / 64 = 12 for a
      // quarter.
      EXPECT_EQ(decoded->height(), c.width * H / W);
    }
    EXPECT_FALSE(f.busy());
  }
  // The chooser was offered a dated PNG in the pictures folder, asking before it replaces one.
  const std::vector<std::string> args = fakeProgramArguments(_dir, "zenity");
  ASSERT_GE(args.size(), 5U);
  EXPECT_EQ(args[0], "--file-selection");
  EXPECT_EQ(args[1], "--save");
  EXPECT_EQ(args[2], "--confirm-overwrite");
  EXPECT_EQ(args[4], "--filename=" + pictures().string() + "/Vexelon_" + dateStamp(NOON) + ".png");
}

TEST_F(SaveAsFlowTest, KdialogIsAskedForASaveNameWithTheFormatsItCanWrite) {
  // Only kdialog is provided here, so the flow has to speak to it with its own arguments instead
  // of zenity's.
  writeFakeProgram(_dir, "kdialog", (_dir / "k.png").string() + "\n", 0);
  // Made before the flow starts, since the dialog opens in this folder only if it exists.
  fs::create_directories(pictures() / "Vexelon");
  SaveAsFlow f = flow();
  ASSERT_TRUE(f.start(art(), NOON).ok());
  const auto done = finish(f);
  ASSERT_TRUE(done.has_value() && done->ok());
  const std::vector<std::string> args = fakeProgramArguments(_dir, "kdialog");
  ASSERT_EQ(args.size(), 5U);
  EXPECT_EQ(args[0], "--title");
  EXPECT_EQ(args[2], "--getsavefilename");
  // It opens where the pictures of earlier saves went, once that folder exists.
  EXPECT_EQ(fs::path(args[3]).parent_path(), pictures() / "Vexelon");
  EXPECT_EQ(args[4], "Pictures and drawings (*.png *.jpg *.jpeg *.svg *.pdf)");
}

TEST_F(SaveAsFlowTest, WhatCannotBeWrittenSaysWhyAndLeavesEveryFileAsItWas) {
  const fs::path kept = _dir / "kept.png";
  ASSERT_TRUE(writeFileAtomically(kept.string(), std::vector<uint8_t>{'o', 'l', 'd'}).ok());
  struct Case {
    std::string out;
    int status;
    // Compared as a part of the message, so the rest of the wording is free to change.
    std::string error;  // empty: closed, nothing said
  } cases[] = {
      {(_dir / "x.bmp").string() + "\n", 0, "must end in .png, .jpg, .svg or .pdf"},
      {(_dir / "no such folder" / "x.png").string() + "\n", 0, "no such folder"},
      {(_dir / "kept").string() + "\n", 0, "exists already"},
      {"", 1, ""},
      {"", 0, ""},
      {"", 255, "the file chooser"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out + " " + std::to_string(c.status));
    // Closing the chooser is no error: no output with status 0 or 1 ends quietly, while status 255
    // counts as a chooser that failed. The row "kept" is refused because the added ending makes it
    // kept.png, a file the chooser never asked about replacing.
    writeFakeProgram(_dir, "zenity", c.out, c.status);
    SaveAsFlow f = flow();
    ASSERT_TRUE(f.start(art(), NOON).ok());
    const auto done = finish(f);
    // The flow must be free again after a refusal and after a closed chooser alike, or no further
    // save could start.
    EXPECT_FALSE(f.busy());
    if (c.error.empty()) {
      EXPECT_FALSE(done.has_value());
    } else {
      ASSERT_TRUE(done.has_value());
      ASSERT_FALSE(done->ok());
      EXPECT_NE(done->error().message.find(c.error), std::string::npos) << done->error().message;
    }
  }
  // Asking for 10 bytes of a file of 3 gives all of it, so anything added to the old content would
  // show.
  EXPECT_EQ(head(kept, 10), "old");
  EXPECT_FALSE(fs::exists(_dir / "x.bmp"));
  std::vector<std::string> left;
  // Lists the whole folder, so a half-written or temporary file left by a refused save would be
  // found.
  for (const auto& e : fs::directory_iterator(_dir)) {
    if (e.path().filename() != "config") left.push_back(e.path().filename().string());
  }
  // A directory is read in no fixed order. Sorted by character value, the capital of Pictures
  // comes before the small letters.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left,
            (std::vector<std::string>{"Pictures", "bin", "kept.png", "zenity.args", "zenity.out"}));
}

TEST_F(SaveAsFlowTest, WithoutAChooserItSavesADatedPngThatNeverReplacesOne) {
  // Takes the fake programs away, so there is no chooser to be found.
  fs::remove_all(_dir / "bin");
  _store->setInt(SaveAsFlow::SETTING_SIZE, 2);
  std::vector<std::string> saved;
  // All three saves use the same time and so want the same name. The second and third have to step
  // aside to _1 and _2.
  for (int i = 0; i < 3; ++i) {
    SaveAsFlow f = flow();
    ASSERT_TRUE(f.start(art(), NOON).ok());
    const auto done = finish(f);
    ASSERT_TRUE(done.has_value() && done->ok()) << (done ? done->error().message : "nothing");
    saved.push_back(fs::path(done->value()).filename().string());
    EXPECT_EQ(fs::path(done->value()).parent_path(), pictures() / "Vexelon");
  }
  // Cuts off the four characters of ".png" to get the name that the numbered ones are built on.
  const std::string stem = saved[0].substr(0, saved[0].size() - 4);
  EXPECT_EQ(stem.rfind("Vexelon_", 0), 0U);
  EXPECT_EQ(saved, (std::vector<std::string>{stem + ".png", stem + "_1.png", stem + "_2.png"}));
  auto bytes = readFile((pictures() / "Vexelon" / saved[2]).string());
  ASSERT_TRUE(bytes.ok());
  auto decoded = decodeImage(*bytes);
  ASSERT_TRUE(decoded.ok());
  // The size from the settings counts here too: divisor 2 makes the picture 32 wide.
  EXPECT_EQ(decoded->width(), W / 2);
}

TEST_F(SaveAsFlowTest, AProjectTakesTheVexelonEndingAndNoOther) {
  // Not a real project, as the flow is expected to write the bytes just as it gets them.
  const std::vector<uint8_t> bytes = {'P', 'K', 3, 4, 9};
  const struct {
    std::string chosen;
    // An ending in capitals is accepted as it stands, a name without one gets .vexelon, and the
    // ending of a picture is refused.
    std::string written;  // empty: refused
  } cases[] = {
      {"a.vexelon", "a.vexelon"}, {"B.VEXELON", "B.VEXELON"}, {"c", "c.vexelon"}, {"d.png", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    writeFakeProgram(_dir, "zenity", (_dir / c.chosen).string() + "\n", 0);
    SaveAsFlow f = flow();
    ASSERT_TRUE(f.startProject(bytes, NOON).ok());
    const auto done = finish(f);
    ASSERT_TRUE(done.has_value());
    if (c.written.empty()) {
      ASSERT_FALSE(done->ok());
      EXPECT_NE(done->error().message.find("must end in .vexelon"), std::string::npos);
      // The refusal has to come before anything is written under the chosen name.
      EXPECT_FALSE(fs::exists(_dir / c.chosen));
    } else {
      ASSERT_TRUE(done->ok()) << done->error().message;
      EXPECT_EQ(readFile((_dir / c.written).string()).value(), bytes);
    }
  }
  EXPECT_EQ(fakeProgramArguments(_dir, "zenity")[4],
            "--filename=" + pictures().string() + "/Vexelon_" + dateStamp(NOON) + ".vexelon");
}

TEST_F(SaveAsFlowTest, TheSizeCyclesAndADamagedSettingIsFullSize) {
  SaveAsFlow f = flow();
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    // Read before each tap, so the first entry is the size without any taps and the fourth shows
    // the return from 4 to 1.
    seen.push_back(f.divisor());
    f.cycleSize();
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 1}));
  // Four taps have left the divisor at 2, and 3 is none of the sizes. The answer 1 is therefore
  // the fallback and not the value from before.
  _store->setInt(SaveAsFlow::SETTING_SIZE, 3);
  EXPECT_EQ(f.divisor(), 1);
}

}  // namespace
}  // namespace vexelon::testing
