#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/File.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/services/DesktopGallery.h"
#include "platform/services/MemoryMediaHandle.h"
#include "support/EnvOverride.h"
#include "support/ShellHarness.h"
#include "support/TestData.h"
#include "ui/ActivityIndicator.h"
#include "ui/SharePanelUI.h"

namespace vexelon::testing {
namespace {

namespace fs = std::filesystem;

// Photos named the way a user does it (the command line, a drop), read by the desktop's own
// gallery from files the test makes.
class VexelonUnreadablePhoto : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    fs::create_directories(_dir / "bin");
    _path.emplace("PATH", (_dir / "bin").c_str());  // no file chooser
    DesktopGallery::Options options;
    options.picturesFolder = (_dir / "Pictures").string();
    _gallery = std::make_unique<DesktopGallery>(options);
    _services.realGallery = _gallery.get();
  }
  void TearDown() override {
    // The shell lets go of the gallery's handlers before the gallery goes.
    _stage.reset();
    _app.reset();
    _services.realGallery = nullptr;
    _gallery.reset();
    ShellTest::TearDown();
  }

  // The gallery answers at the next frame; the decoder on its worker thread some frames on.
  void waitForReading() {
    frames(1);
    for (int i = 0; i < 2000 && _app->acquiring(); ++i) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(_app->acquiring()) << "the photo was never read";
    frames(1);
  }

  fs::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path file = _dir / name;
    EXPECT_TRUE(writeFileAtomically(file.string(), bytes).ok());
    return file;
  }

  std::unique_ptr<DesktopGallery> _gallery;
  std::optional<EnvOverride> _path;
};

struct Unreadable {
  std::string file;  // as the banner names it
  fs::path path;
  std::string reason;  // a part of what the banner says
};

TEST_F(VexelonUnreadablePhoto, EachShowsOneErrorNamingTheFileAndChangesNothing) {
  const std::string jpeg = testdata::ORIENTATION + "/orientation_1.jpg";
  VEXELON_REQUIRE_FILE(jpeg);
  Result<std::vector<uint8_t>> whole = readFile(jpeg);
  ASSERT_TRUE(whole.ok());
  std::vector<uint8_t> cut = *whole;
  cut.resize(cut.size() / 3);
  Result<BitmapData> needle = BitmapData::create(1, 20000, false, 0x808080);
  ASSERT_TRUE(needle.ok());
  Result<std::vector<uint8_t>> needlePng = encodePng(*needle);
  ASSERT_TRUE(needlePng.ok());
  const std::string text = "this is a letter, not a photo\n";
  fs::create_directories(_dir / "a folder.jpg");
  ASSERT_EQ(::mkfifo((_dir / "pipe.jpg").c_str(), 0644), 0);

  const std::vector<Unreadable> cases = {
      {"cut.jpg", write("cut.jpg", cut), "JPEG"},
      {"empty.jpg", write("empty.jpg", {}), "empty"},
      {"letter.jpg", write("letter.jpg", {text.begin(), text.end()}), "not a JPEG"},
      {"needle.png", write("needle.png", *needlePng), "its 1 x 20000 pixels"},
      {"a folder.jpg", _dir / "a folder.jpg", "folder"},
      {"pipe.jpg", _dir / "pipe.jpg", "pipe"},
      {"missing.jpg", _dir / "missing.jpg", "No such file"},
  };

  // On the start screen while the introduction runs, and in the editor over a photo.
  for (const bool editor : {false, true}) {
    SCOPED_TRACE(editor ? "editor" : "introduction");
    launch();
    runTo(INTERACTIVE_FRAME + 200);
    if (editor) {
      takePhoto();
      frames(48);
    }
    ASSERT_EQ(access().introHelperModule() != nullptr, !editor);
    const int width = access().original0().width();
    const uint32_t sites = _app->dizor().numSites();
    for (const Unreadable& c : cases) {
      SCOPED_TRACE(c.file);
      _app->openPhotoFile(c.path.string());
      waitForReading();
      ASSERT_TRUE(access().errorMessageShown());
      const std::string shown = access().errorMessageText();
      const std::string head = std::string(Vexelon::PHOTO_NOT_READ) + c.file + "\n";
      EXPECT_EQ(shown.rfind(head, 0), 0U) << shown;
      EXPECT_NE(shown.find(c.reason, head.size()), std::string::npos) << shown;
      EXPECT_EQ(_app->getChildIndex(access().errorMessage()), _app->numChildren() - 1);
      // The file is at fault, not the app: no problem report is offered.
      EXPECT_FALSE(access().supportMessageVisible());
      EXPECT_EQ(access().warning(), nullptr) << "the save warning is for saves";
      EXPECT_FALSE(_app->activityIndicator->visible());
      EXPECT_EQ(access().original0().width(), width);
      EXPECT_EQ(_app->dizor().numSites(), sites);
      EXPECT_EQ(access().uiInited(), editor ? 1 : 0);
      EXPECT_EQ(access().introHelperModule() != nullptr, !editor) << "the introduction ended";
      click(access().errorMessage());
      EXPECT_FALSE(access().errorMessageShown());
    }
    // The introduction still runs, and a photo that can be read still comes in.
    _app->openPhotoFile(jpeg);
    waitForReading();
    EXPECT_FALSE(access().errorMessageShown());
    EXPECT_EQ(access().uiInited(), 1);
    EXPECT_EQ(access().introHelperModule(), nullptr);
    _stage.reset();
    _app.reset();
  }
}

TEST_F(VexelonUnreadablePhoto, APhotoArrivingUnderTheSharePanelWaitsForItToClose) {
  const std::string jpeg = testdata::ORIENTATION + "/orientation_1.jpg";
  VEXELON_REQUIRE_FILE(jpeg);
  _services.camera.supported = true;
  launch();
  runTo(INTERACTIVE_FRAME);
  takePhoto();
  frames(48);
  _app->dizor().addSite(100, 100);
  _app->dizor().addSite(200, 150);
  _app->dizor().addSite(150, 50);
  frames(1);
  const int width = access().original0().width();

  // Dropped or named while the panel opens, and again while it is open.
  click(*_app->bShare);
  EXPECT_TRUE(_app->shareFlow().sharing());
  _app->openPhotoFile(jpeg);
  frames(40);
  ASSERT_TRUE(_app->shareFlow().panelOpen());
  _app->openPhotoFile(jpeg);
  frames(8);
  // Neither L nor T opens anything under the panel.
  _app->onKey("L");
  _app->onKey("T");
  frames(8);
  EXPECT_EQ(_app->photoIntake().photoPicker(), nullptr);
  EXPECT_TRUE(_services.camera.calls.empty());
  // Nor may anyone hand a picture in directly.
  EXPECT_FALSE(_app->takePhoto(BitmapData::create(64, 48, false, 0xFF0000).value()).ok());

  EXPECT_FALSE(_app->acquiring());
  EXPECT_EQ(access().original0().width(), width);
  const BitmapData& dst = _app->shareFlow().dst0();
  ASSERT_EQ(dst.width(), width);
  int blue = 0;
  for (int y = 0; y < dst.height(); y += 7) {
    for (int x = 0; x < dst.width(); x += 7) blue += dst.getPixel(x, y) == 0x0000FF ? 1 : 0;
  }
  EXPECT_EQ(blue, 0) << "the final render was replaced by a blank target";

  // Closing the panel takes the photo in.
  click(_app->sharePanelUI().button("b_close"));
  EXPECT_FALSE(_app->shareFlow().sharing());
  for (int i = 0; i < 2000 && (_app->acquiring() || access().original0().width() == width); ++i) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_NE(access().original0().width(), width);
  EXPECT_EQ(_app->dizor().numSites(), 0U);
}

}  // namespace
}  // namespace vexelon::testing
