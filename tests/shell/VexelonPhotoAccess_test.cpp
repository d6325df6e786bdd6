#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "camera/PhotoReader.h"
#include "platform/base/File.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/services/DesktopGallery.h"
#include "platform/services/GalleryErrorCode.h"
#include "platform/services/MemoryMediaHandle.h"
#include "support/ConsoleOn.h"
#include "support/EnvOverride.h"
#include "support/PhotoSegments.h"
#include "support/PhotoTools.h"
#include "support/ShellHarness.h"
#include "support/TestData.h"
#include "ui/ActivityIndicator.h"
#include "ui/SharePanelUI.h"

namespace vexelon::testing {
namespace {

// Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
// that returns one. An unreadable file is recorded as a failure and gives an empty vector, so the
// caller still runs on.
std::vector<uint8_t> fileBytes(const std::string& path) {
  Result<std::vector<uint8_t>> bytes = readFile(path);
  EXPECT_TRUE(bytes.ok()) << path;
  return bytes ? std::move(bytes).value() : std::vector<uint8_t>{};
}

// A handle whose bytes are still on their way, and what the shell made of it.
class VexelonPhotoAccess : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    _services.gallery.browse = true;
    _services.gallery.addBitmaps = true;
    storeSetting([](SettingsStore& s) { s.setBool(Vexelon::COOKIE_TUTORIAL_SEEN, true); });
  }

  void launchStartScreen() {
    launch();
    runTo(INTERACTIVE_FRAME);
    // The listeners are added only after the run to the interactive frame, so whatever the tour
    // does on its way there is not recorded and a test starts from an empty list.
    _app->addEventListener(Vexelon::PAUSE_TUTORIAL,
                           [this](Event&) { _tutorial.push_back("pause"); });
    _app->addEventListener(Vexelon::RESUME_TUTORIAL,
                           [this](Event&) { _tutorial.push_back("resume"); });
  }

  // Streams the handle chunk by chunk, a chunk a frame, then runs frames until the decoder on
  // its worker thread has answered and the indicator is down.
  void deliver(const std::shared_ptr<MemoryMediaHandle>& media) {
    _services.gallery.select(media);
    frames(1);
    while (media->deliverNext()) frames(1);
    // The last chunk only completes the bytes; the picture comes later, when the worker has
    // decoded them.
    waitForReading();
  }
  // Frames let the shell pick up the worker's answer, and the sleep gives the worker real time to
  // produce it; frames alone could use up the 2000 rounds first. With 1 ms a round the wait gives
  // up after two seconds or a little more. The ASSERT leaves only this helper, so a test goes on
  // after the failure is recorded.
  void waitForReading() {
    for (int i = 0; i < 2000 && _app->acquiring(); ++i) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(_app->acquiring()) << "the photo was never read";
  }

  std::vector<std::string> _tutorial;
};

TEST_F(VexelonPhotoAccess, TheGalleryGateOpensThePickerFourFramesAfterAGrantedPress) {
  launchStartScreen();
  click(*_app->bLoadPhoto);
  EXPECT_EQ(_app->bLoadPhoto->currentFrame(), 2);
  EXPECT_EQ(_app->bLoadPhoto->alpha(), 1);
  EXPECT_EQ(_tutorial, std::vector<std::string>{"pause"});
  // Three frames must pass without a call and the fourth must make it, so a gate that opens one
  // frame early or late fails here.
  frames(3);
  EXPECT_TRUE(_services.gallery.calls.empty());
  frames(1);
  EXPECT_EQ(_services.gallery.calls, std::vector<std::string>{"browse"});
  EXPECT_EQ(access().touchDelay(), 0);

  // Cancelling the picker puts the button back and resumes the tour.
  _services.gallery.cancel();
  frames(1);
  EXPECT_EQ(_app->bLoadPhoto->currentFrame(), 1);
  EXPECT_EQ(_tutorial, (std::vector<std::string>{"pause", "resume"}));
  EXPECT_FALSE(_app->acquiring());
}

// Each case launches its own shell and plays the replies one by one. A status of denied alerts at
// once without asking; undecided asks, and the reply decides between opening the picker, alerting
// and asking again.
TEST_F(VexelonPhotoAccess, PermissionRepliesContinueAlertOrAskAgain) {
  struct Case {
    std::string status;  // before the press
    std::vector<std::string> replies;
    std::vector<std::string> calls;
    bool alert;
  } cases[] = {
      {"denied", {}, {}, true},
      {"undecided", {"granted"}, {"requestPermission", "browse"}, false},
      {"undecided", {"denied"}, {"requestPermission"}, true},
      {"undecided",
       {"later", "granted"},
       {"requestPermission", "requestPermission", "browse"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status + " then " + std::to_string(c.replies.size()) + " replies");
    _services.gallery = {};
    _services.gallery.browse = true;
    _services.gallery.status = c.status;
    launchStartScreen();
    click(*_app->bLoadPhoto);
    for (const std::string& reply : c.replies) {
      EXPECT_EQ(_app->bLoadPhoto->currentFrame(), 1) << "asking leaves the button at rest";
      // A reply that is neither granted nor denied, such as "later", makes the shell ask once
      // more, which is why that case expects two requests before the browse.
      _services.gallery.answerPermission(reply);
      frames(1);
    }
    // Twice the four frames the gate takes, so a picker opened after a refusal would have shown up
    // in the calls by now.
    frames(8);
    EXPECT_EQ(_services.gallery.calls, c.calls);
    EXPECT_EQ(tooltipShown(), c.alert);
    if (c.alert) {
      EXPECT_EQ(tooltipText(), Vexelon::PHOTO_ACCESS_ALERT);
    }
  }
}

TEST_F(VexelonPhotoAccess, TheCameraGateAsksOnceAndAlertsOnARefusal) {
  _services.camera.supported = true;
  _services.camera.status = "undecided";
  launchStartScreen();
  click(*_app->bTakePicture);
  EXPECT_EQ(_services.camera.calls, std::vector<std::string>{"requestPermission"});
  // The refusal is queued, not given on the spot, so it reaches the shell while the frames below
  // run, as a real answer would arrive some time after the question.
  _services.camera.due.push_back([this] { _services.camera.onPermissionStatus("denied"); });
  frames(64);
  // The alert, once, and no further requests.
  EXPECT_EQ(_services.camera.calls, std::vector<std::string>{"requestPermission"});
  EXPECT_TRUE(tooltipShown());
  EXPECT_EQ(_app->bTakePicture->currentFrame(), 1);

  // The new status counts without a relaunch: the second press goes through to the camera, which
  // the last recorded call proves.
  _services.camera.status = "granted";
  frames(200);
  click(*_app->bTakePicture);
  frames(4);
  EXPECT_EQ(_services.camera.calls.back(), "launch image");
  ASSERT_NE(_app->photoIntake().cameraPreview(), nullptr);
  EXPECT_EQ(_app->photoIntake().cameraPreview()->parent(), _app.get());
  // Cancel: the preview goes, the button rests, the layout pass runs.
  _services.camera.due.push_back([this] { _services.camera.onCancel(); });
  frames(1);
  EXPECT_EQ(_app->photoIntake().cameraPreview(), nullptr);
  EXPECT_EQ(_app->bTakePicture->currentFrame(), 1);
  // One pair for the whole test, although the button was pressed twice: the refused press adds
  // nothing to the list.
  EXPECT_EQ(_tutorial, (std::vector<std::string>{"pause", "resume"}));
}

TEST_F(VexelonPhotoAccess, WithoutACameraTheCaptureButtonDoesNothing) {
  launchStartScreen();
  click(*_app->bTakePicture);
  frames(8);
  EXPECT_TRUE(_services.camera.calls.empty());
  EXPECT_EQ(_app->bTakePicture->currentFrame(), 1);
  EXPECT_TRUE(_tutorial.empty());
}

TEST_F(VexelonPhotoAccess, StreamedPhotosComeOutUprightWhateverTheirSize) {
  launchStartScreen();
  // A real camera photo turned by its EXIF block (190 kB: read at the 64 kB mark), and a
  // 1.4 kB one whose block only the whole file shows.
  struct Case {
    std::string file;
    std::string upright;
  } cases[] = {
      {testdata::PIXBUF + "/bug725582-testrotate.jpg",
       testdata::PIXBUF + "/bug725582-testrotate.png"},
      {testdata::ORIENTATION + "/orientation_6.jpg", testdata::ORIENTATION + "/orientation_1.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    VEXELON_REQUIRE_FILE(c.file);
    // With chunks of 16384 bytes the 64 kB mark is reached after four of them, while the small
    // file arrives whole in the first.
    deliver(MemoryMediaHandle::streamed(fileBytes(c.file), 16384));
    const BitmapData expected = decodedFile(c.upright);
    const BitmapData& original = access().original0();
    // The size comes first because a quarter turn swaps the sides: a photo left unturned fails
    // here, before two pictures of different shape are compared colour by colour.
    ASSERT_EQ(original.width(), expected.width());
    ASSERT_EQ(original.height(), expected.height());
    // The reference is a separately stored picture, not the same compressed data, so the colours
    // may differ slightly on average.
    EXPECT_LT(meanColorDiff(original, expected), 3.0);
    // The full-size picture waits for the share panel.
    EXPECT_TRUE(_app->shareFlow().dst0().empty());
    EXPECT_FALSE(_app->activityIndicator->visible());
    // Still 1 after the second photo, because both cases go through one launched shell.
    EXPECT_EQ(access().uiInited(), 1);
  }
}

TEST_F(VexelonPhotoAccess, StreamedPhotosFindTheirExifWhereverItStands) {
  launchStartScreen();
  const std::string camera = testdata::PIXBUF + "/bug725582-testrotate.jpg";
  const std::string upright = testdata::PIXBUF + "/bug725582-testrotate.png";
  VEXELON_REQUIRE_FILE(camera);
  VEXELON_REQUIRE_FILE(upright);
  const std::vector<uint8_t> jpeg = fileBytes(camera);
  const size_t exifAt = exifSegmentStart(jpeg);
  // A JPEG opens with its start-of-image marker, so no segment can stand at offset 0.
  ASSERT_GT(exifAt, 0u);
  // Cuts the bare TIFF data out of the segment, since a PNG eXIf chunk holds it without the JPEG
  // wrapping. Skipped are the marker (2 bytes), the length (2) and the "Exif" header with its two
  // zeros (6), ten in all. The big-endian length counts itself but not the marker, so the end lies
  // at the start plus 2 plus the length: a length of 258 ends at offset 260 and leaves 250 bytes.
  const std::vector<uint8_t> exif(jpeg.begin() + static_cast<std::ptrdiff_t>(exifAt) + 10,
                                  jpeg.begin() + static_cast<std::ptrdiff_t>(exifAt) + 2 +
                                      (size_t{jpeg[exifAt + 2]} << 8 | jpeg[exifAt + 3]));
  // The pixels go into the PNG as stored, not yet turned; the turn has to come from the chunk
  // added below.
  const std::vector<uint8_t> png = encodePng(decoded(jpeg)).value();
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      // The Exif segment starts past the 64 kB mark.
      {"JPEG with a large ICC profile first", insertedAt(jpeg, exifAt, twoIccSegments())},
      {"PNG with an eXIf chunk after its pixels",
       insertedAt(png, pngChunkStart(png, "IEND"), pngChunk("eXIf", exif))},
  };
  const BitmapData expected = decodedFile(upright);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    deliver(MemoryMediaHandle::streamed(c.bytes, 16384));
    const BitmapData& original = access().original0();
    ASSERT_EQ(original.width(), expected.width());
    ASSERT_EQ(original.height(), expected.height());
    EXPECT_LT(meanColorDiff(original, expected), 3.0);
  }
}

// Loads the same file twice, first streamed and then as a handle that has all its bytes at once.
// Only the streamed one is turned by its EXIF block; the other must keep the stored layout.
TEST_F(VexelonPhotoAccess, ASynchronousHandleIsTakenAsStored) {
  launchStartScreen();
  const std::string turned = testdata::PIXBUF + "/bug725582-testrotate.jpg";
  VEXELON_REQUIRE_FILE(turned);
  deliver(MemoryMediaHandle::streamed(fileBytes(turned), 65536));
  const int uprightWidth = access().original0().width();

  _services.gallery.select(MemoryMediaHandle::whole(fileBytes(turned)));
  frames(1);
  waitForReading();
  const BitmapData stored = decoded(fileBytes(turned));
  EXPECT_EQ(access().original0().width(), stored.width());
  // The photo's sides are unequal, so a quarter turn changes its width; equal widths would mean
  // both handles were treated alike.
  EXPECT_NE(access().original0().width(), uprightWidth);
  // Tighter than the 3.0 used against the upright references, because both sides here come from
  // the same compressed bytes.
  EXPECT_LT(meanColorDiff(access().original0(), stored), 1.0);
}

TEST_F(VexelonPhotoAccess, APhotoThatCannotBeReadLeavesTheWorkAsItWas) {
  launchEditor();
  _app->dizor().addSite(100, 100);
  _app->dizor().addSite(200, 150);
  const uint32_t sites = _app->dizor().numSites();
  const int width = access().original0().width();
  // One pixel beside the width, so that a replacement photo of the same size would probably still
  // be noticed.
  const uint32_t pixel = access().original0().getPixel32(5, 5);

  std::vector<uint8_t> broken = fileBytes(testdata::ORIENTATION + "/orientation_1.jpg");
  // Cut in half, the file still begins like a JPEG but its data ends early; the other input has no
  // picture signature at all. The two fail at different points and must leave the same state
  // behind.
  broken.resize(broken.size() / 2);
  std::vector<uint8_t> notAPicture(100000, 'x');
  for (std::vector<uint8_t>* bytes : {&broken, &notAPicture}) {
    deliver(MemoryMediaHandle::streamed(*bytes, 4096));
    EXPECT_EQ(_app->dizor().numSites(), sites);
    EXPECT_EQ(access().original0().width(), width);
    EXPECT_EQ(access().original0().getPixel32(5, 5), pixel);
    EXPECT_FALSE(_app->activityIndicator->visible());
  }

  // A handle that gives no byte source ends the same way.
  struct Closed : MediaHandle {
    // Claiming to be asynchronous sends the shell to open() for the bytes, where it gets null
    // instead of a source.
    bool isAsync() const override { return true; }
    std::span<const uint8_t> bytes() const override { return {}; }
    MediaByteSource* open() override { return nullptr; }
    void close() override {}
  };
  const ConsoleOn on;
  ::testing::internal::CaptureStderr();
  _services.gallery.select(std::make_shared<Closed>());
  frames(1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("!!! mediaDispatcher: null"),
            std::string::npos);
  EXPECT_FALSE(_app->acquiring());
  EXPECT_FALSE(_app->activityIndicator->visible());
  EXPECT_EQ(_app->dizor().numSites(), sites);

  // The previous photo's work can still be shared in full size.
  _app->shareFlow().markDirty();
  click(*_app->bShare);
  frames(40);
  EXPECT_TRUE(_app->shareFlow().panelOpen());
  // The width of the earlier photo shows that the full-size picture was made from the one that was
  // kept.
  EXPECT_EQ(_app->shareFlow().dst0().width(), width);
}

TEST_F(VexelonPhotoAccess, GalleryErrorsShowTheWarningOrTheBannerByCode) {
  launchStartScreen();
  // Two 2038s within 5 s: one warning, gone 5 s after the first.
  _services.gallery.fail(GalleryErrorCode::IO_ERROR);
  frames(1);
  MovieClip* warning = access().warning();
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->x(), 320);
  EXPECT_EQ(warning->y(), 240);
  frames(128);
  _services.gallery.fail(GalleryErrorCode::IO_ERROR);
  frames(1);
  // The same clip as before: the second error neither stacks another warning nor replaces the
  // first.
  EXPECT_EQ(access().warning(), warning);
  // Counted from the first error, 1 + 128 + 1 frames have run, and 189 more make 319, when the
  // warning must still stand. The next frame is the 320th, which at 64 frames a second is 5 s. Had
  // the second error restarted the time, the warning would outlast it by more than 120 frames.
  frames(320 - 131);
  EXPECT_NE(access().warning(), nullptr);
  frames(1);
  EXPECT_EQ(access().warning(), nullptr);

  struct Case {
    int code;
    std::string text;
  } cases[] = {{GalleryErrorCode::NO_SPACE, Vexelon::NOT_ENOUGH_SPACE}, {1234, "ERROR #1234"}};
  for (const Case& c : cases) {
    _services.gallery.fail(c.code);
    frames(1);
    ASSERT_TRUE(access().errorMessageShown());
    EXPECT_EQ(access().errorMessageText(), c.text);
    EXPECT_TRUE(access().supportMessageVisible());
    // The last child is drawn on top, so nothing else in the app can cover the banner.
    EXPECT_EQ(_app->getChildIndex(access().errorMessage()), _app->numChildren() - 1);
    // With the frame already run this makes 639; the banner goes on the 640th, 10 s at 64 frames a
    // second.
    frames(638);
    EXPECT_TRUE(access().errorMessageShown());
    frames(1);
    EXPECT_FALSE(access().errorMessageShown());
  }
  // One resume for each of the four errors, the repeated one included, and no pause, since no
  // button was pressed.
  EXPECT_EQ(_tutorial, (std::vector<std::string>{"resume", "resume", "resume", "resume"}));
}

TEST_F(VexelonPhotoAccess, TappingTheBannerSendsAProblemReportWhenMailWorks) {
  for (const bool mail : {true, false}) {
    SCOPED_TRACE(mail ? "with mail" : "without mail");
    // Also empties the list of sent mails, so the second round does not count the report of the
    // first.
    _services.mail = {};
    _services.mail.supported = mail;
    launchStartScreen();
    _services.gallery.fail(GalleryErrorCode::NO_SPACE);
    frames(1);
    click(access().errorMessage());
    // The tap closes the banner in both rounds; only the report depends on mail being available.
    EXPECT_FALSE(access().errorMessageShown());
    ASSERT_EQ(_services.mail.sent.size(), mail ? 1U : 0U);
    if (mail) {
      EXPECT_EQ(_services.mail.sent[0].subject, "Vexelon bug Report");
      EXPECT_EQ(_services.mail.sent[0].to, Vexelon::DEFAULT_SUPPORT_ADDRESS);
      EXPECT_EQ(_services.mail.sent[0].body, Vexelon::NOT_ENOUGH_SPACE);
    }
  }
}

TEST_F(VexelonPhotoAccess, AFailedSaveShowsTheBannerAndEndsTheSave) {
  launchEditor();
  click(*_app->bShare);
  frames(40);
  ASSERT_TRUE(_app->shareFlow().panelOpen());
  SharePanelUI& panel = _app->sharePanelUI();
  MovieClip& save = *panel.asset().getChild<MovieClip>("b_save_gallery");
  click(save);
  // The save must have reached the gallery first, or the error below would not be the answer to
  // it.
  ASSERT_EQ(_services.gallery.added.size(), 1U);
  _services.gallery.fail(GalleryErrorCode::NO_SPACE);
  frames(1);
  EXPECT_TRUE(access().errorMessageShown());
  EXPECT_EQ(access().errorMessageText(), Vexelon::NOT_ENOUGH_SPACE);
  EXPECT_FALSE(_app->activityIndicator->visible());

  // A picker cancel never reaches the panel: its save button keeps its frame.
  const int frame = save.currentFrame();
  _services.gallery.cancel();
  frames(1);
  EXPECT_EQ(save.currentFrame(), frame);
}

TEST_F(VexelonPhotoAccess, WithoutAChooserTheAppsOwnPickerListsTheGallery) {
  _services.gallery.ownPicker = true;
  _services.gallery.pictures = {"/p/a.jpg", "/p/b.png"};
  launchStartScreen();
  click(*_app->bLoadPhoto);
  frames(4);
  // The picker belongs to the app here, so opening it must not ask the gallery to browse.
  EXPECT_TRUE(_services.gallery.calls.empty());
  ASSERT_NE(_app->photoIntake().photoPicker(), nullptr);
  EXPECT_EQ(_app->photoIntake().photoPicker()->cellCount(), 2U);
  // While it is open it has every key; Escape cancels as the chooser's cancel would.
  _app->onKey("Escape");
  frames(1);
  EXPECT_EQ(_app->photoIntake().photoPicker(), nullptr);
  EXPECT_EQ(_app->bLoadPhoto->currentFrame(), 1);
  EXPECT_EQ(_tutorial, (std::vector<std::string>{"pause", "resume"}));

  _app->onKey("L");
  frames(4);
  ASSERT_NE(_app->photoIntake().photoPicker(), nullptr);
  // The path is given to the picker directly instead of through a click on a cell. The gallery's
  // record then holds this pick alone, which also shows that neither opening asked it to browse.
  _app->photoIntake().photoPicker()->onPick("/p/b.png");
  frames(1);
  EXPECT_EQ(_app->photoIntake().photoPicker(), nullptr);
  EXPECT_EQ(_services.gallery.calls, std::vector<std::string>{"pick /p/b.png"});
  // Ctrl+O opens it too.
  frames(8);
  _app->onKey("O", KeyModifiers{.ctrl = true});
  frames(4);
  EXPECT_NE(_app->photoIntake().photoPicker(), nullptr);
}

TEST_F(VexelonPhotoAccess, TheBuiltInPickerBringsARealPhotoInUpright) {
  const std::string turned = testdata::PIXBUF + "/bug725582-testrotate.jpg";
  VEXELON_REQUIRE_FILE(turned);
  // No chooser on the path: the app shows its own picker over the pictures folder.
  const std::filesystem::path pictures = _dir / "Pictures";
  std::filesystem::create_directories(_dir / "bin");
  // The newer photo lies in a subfolder, so two cells appear only if the listing goes below the
  // pictures folder itself.
  std::filesystem::create_directories(pictures / "holiday");
  std::filesystem::copy_file(testdata::ORIENTATION + "/orientation_1.jpg", pictures / "old.jpg");
  std::filesystem::copy_file(turned, pictures / "holiday" / "new.jpg");
  // Both copies are made within moments of each other; setting one a day back makes the order
  // certain, so cell 0 is the turned photo.
  std::filesystem::last_write_time(
      pictures / "old.jpg", std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
  // The only folder on the path is the empty one just made, so no chooser program can be found,
  // whatever the machine has installed.
  EnvOverride path("PATH", (_dir / "bin").c_str());
  DesktopGallery::Options options;
  options.picturesFolder = pictures.string();
  DesktopGallery gallery(options);
  // Points at a local of this test, which dies before the fixture does; the pointer is therefore
  // cleared at the end.
  _services.realGallery = &gallery;
  launchStartScreen();

  click(*_app->bLoadPhoto);
  frames(4);
  PhotoPickerUI* picker = _app->photoIntake().photoPicker();
  ASSERT_NE(picker, nullptr);
  ASSERT_EQ(picker->cellCount(), 2U);
  click(picker->cell(0));  // newest first
  frames(1);
  EXPECT_EQ(_app->photoIntake().photoPicker(), nullptr);
  waitForReading();
  const BitmapData expected = decodedFile(testdata::PIXBUF + "/bug725582-testrotate.png");
  ASSERT_EQ(access().original0().width(), expected.width());
  ASSERT_EQ(access().original0().height(), expected.height());
  EXPECT_LT(meanColorDiff(access().original0(), expected), 3.0);
  EXPECT_EQ(access().uiInited(), 1);
  // The shell lets go of the gallery's handlers before the gallery goes.
  _stage.reset();
  _app.reset();
  _services.realGallery = nullptr;
}

}  // namespace
}  // namespace vexelon::testing
