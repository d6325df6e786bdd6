/*
 * Drives PhotoIntake with a recording host, a fake gallery and a fake camera, and checks the exact
 * order of what it asks of them. A file goes in through onMediaSelected; a streamed one then needs
 * its chunks delivered and tick called until acquiring turns false, while a whole one is dealt
 * with inside the call. What comes out is an upright photo or a project handed to the host, or a
 * banner and a resumed introduction when that fails. The remaining tests cover the waiting photo,
 * the permission checks behind the two buttons and the errors of the gallery.
 */
#include "shell/PhotoIntake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/MovieClip.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/services/GalleryFailure.h"
#include "platform/services/MemoryMediaHandle.h"
#include "platform/tween/TweenEngine.h"
#include "support/ExifJpeg.h"
#include "support/ShellHarness.h"

namespace vexelon {
namespace {

// A shell around the intake that writes down what it was asked, in order.
struct RecordingHost : PhotoIntake::Host {
  // Tests compare this list as a whole, so a new recorded call in the host or a changed wording
  // here changes their expected values.
  std::vector<std::string> calls;
  std::vector<BitmapData> taken;
  bool ready = true;
  bool share = false;
  // Both take methods give this back. Setting an error makes the host refuse a picture that was
  // read without trouble.
  Status answer = Ok{};
  DisplayObjectContainer layer;

  Status takeUprightPhoto(BitmapData photo) override {
    calls.push_back("take " + std::to_string(photo.width()) + "x" + std::to_string(photo.height()));
    // The photo is kept before the answer is given, so a refused one still counts in taken.
    taken.push_back(std::move(photo));
    return answer;
  }
  Status takeUprightProject(BitmapData photo, const ProjectFile& project,
                            const std::string& /*file*/) override {
    calls.push_back("take project of " + std::to_string(project.sites.size()) + " sites, " +
                    std::to_string(photo.width()) + "x" + std::to_string(photo.height()));
    taken.push_back(std::move(photo));
    return answer;
  }
  bool readyForPhoto() const override { return ready; }
  bool shareOpen() const override { return share; }
  std::shared_ptr<MovieClip> createScreen(std::string_view /*asset*/) override {
    // An empty clip is enough, as no test here looks at the artwork of the screen.
    return std::make_shared<MovieClip>();
  }
  DisplayObjectContainer& screenParent() override { return layer; }
  double screenWidth() const override { return 640; }
  double screenHeight() const override { return 480; }
  void pauseTutorial() override { calls.emplace_back("pause"); }
  void resumeTutorial() override { calls.emplace_back("resume"); }
  void showActivity() override { calls.emplace_back("busy"); }
  void hideActivity() override { calls.emplace_back("idle"); }
  // Left out of the record, so the expected lists say nothing about it.
  void keepFullScreen() override {}
  void screenOpening() override { calls.emplace_back("opening"); }
  void screenCancelled() override { calls.emplace_back("cancelled"); }
  void showAlert(const std::string& text) override { calls.push_back("alert " + text); }
  void showBanner(const std::string& text, bool invitesReport) override {
    // The prefix keeps the invitesReport flag visible in the text, which lets a test tell an
    // ordinary banner from one that invites a report.
    calls.push_back(std::string(invitesReport ? "report " : "banner ") + text);
  }
  void showGalleryError(int code, const GalleryFailure& /*failure*/) override {
    calls.push_back("gallery error " + std::to_string(code));
  }
};

// Blue, with a white band along the left half of its top edge, so that any turn shows.
BitmapData wide(int w, int h) {
  BitmapData picture = testing::makePicture(w, h, false, 0xFF3366CC);
  // In a 48x16 picture the band covers x 0 to 23 and y 0 to 3. It touches one corner only, so a
  // half turn or a quarter turn either way puts it somewhere else.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < w / 2; ++x) picture.setPixel(x, y, 0xFFFFFFFF);
  }
  return picture;
}

bool white(const BitmapData& picture, int x, int y) {
  // Red alone tells the two colours apart: 0x33, or 51, in the blue and 255 in the white. The
  // limit of 150 leaves room for what JPEG compression does to the values.
  return (picture.getPixel(x, y) >> 16 & 0xFF) > 150;
}

std::vector<uint8_t> jpegOf(const BitmapData& picture, int orientation) {
  Result<std::vector<uint8_t>> jpeg = encodeJpeg(picture);
  EXPECT_TRUE(jpeg.ok());
  // A failed encode is reported by the line above and goes on with empty bytes, so that the
  // missing result is not dereferenced.
  return testing::withExifOrientation(jpeg.ok() ? *jpeg : std::vector<uint8_t>{}, orientation);
}

// The intake on its own: the gallery and camera of the shell's tests, two plain buttons.
class PhotoIntakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fakes are set up before they are attached, as attachCamera answers at once whether there
    // is a camera to use.
    _gallery.browse = true;
    _intake.attachGallery(_gallery, _load, nullptr);
    _camera.supported = true;
    ASSERT_TRUE(_intake.attachCamera(_camera, _take));
  }

  // Streams every chunk, then lets the decoder's worker answer.
  void deliver(const std::shared_ptr<MemoryMediaHandle>& media) {
    _intake.onMediaSelected(media);
    while (media->deliverNext()) _intake.tick();
    // The worker answers on its own time, so this ticks and sleeps for up to 5000 rounds of at
    // least a millisecond and stops as soon as the intake is done.
    for (int i = 0; i < 5000 && _intake.acquiring(); ++i) {
      _intake.tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A fatal assertion in a helper leaves only the helper. The test that called it goes on and
    // fails further on its own checks.
    ASSERT_FALSE(_intake.acquiring()) << "the photo was never read";
  }

  void frames(int n) {
    // A step of 1/64 second is exact in binary, so adding up frames brings no rounding error.
    for (int i = 0; i < n; ++i) _tweens.advance(1.0 / 64);
  }

  RecordingHost _host;
  TweenEngine _tweens;
  testing::RecordingServices::Gallery _gallery;
  testing::RecordingServices::Camera _camera;
  MovieClip _load{2};
  MovieClip _take{2};
  // Declared last because it refers to the host and the tweens above and is attached to the
  // gallery, camera and buttons. It is thus built after them and destroyed before them.
  PhotoIntake _intake{_host, _tweens};
};

TEST_F(PhotoIntakeTest, HandsOverTheFileTurnedUprightByItsOrientation) {
  // Wider than high, so a quarter turn shows in the size as well as in the place of the band.
  const BitmapData stored = wide(48, 16);
  // Where the band's first corner ends up.
  const struct {
    int orientation;
    const char* size;
    // These are the places where stored pixel (1,1) lands. Orientation 3 is a half turn, to (47-1,
    // 15-1) = (46,14); 6 turns clockwise, to (15-1, 1) = (14,1); 8 turns the other way, to (1,
    // 47-1) = (1,46).
    int x, y;
  } cases[] = {{1, "48x16", 1, 1}, {3, "48x16", 46, 14}, {6, "16x48", 14, 1}, {8, "16x48", 1, 46}};
  for (const auto& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation));
    // One intake and one host serve every row, so the record has to start empty each time.
    _host.calls.clear();
    _host.taken.clear();
    const std::vector<uint8_t> file = jpegOf(stored, c.orientation);
    deliver(MemoryMediaHandle::streamed(file, 100));
    // The file is kept as it was read, for a project to store.
    EXPECT_EQ(_intake.photoBytes(), file);
    // The activity sign and the pause come before the photo is handed over and the sign goes after
    // it. There is no resume, as the photo was taken.
    EXPECT_EQ(_host.calls,
              (std::vector<std::string>{"busy", "pause", std::string("take ") + c.size, "idle"}));
    ASSERT_EQ(_host.taken.size(), 1U);
    const BitmapData& upright = _host.taken[0];
    EXPECT_TRUE(white(upright, c.x, c.y));
    // The middle lies outside the band in each of the four turns, so a picture that came out white
    // all over would fail here.
    EXPECT_FALSE(white(upright, upright.width() / 2, upright.height() / 2));
  }
  // A synchronous handle is taken as stored, EXIF or not.
  _host.calls.clear();
  _intake.onMediaSelected(MemoryMediaHandle::whole(jpegOf(stored, 6)));
  // No tick has run since the call, so a whole handle must be finished by the time onMediaSelected
  // returns.
  EXPECT_FALSE(_intake.acquiring());
  EXPECT_EQ(_intake.photoBytes(), jpegOf(stored, 6));
  // Orientation 6 would have made this 16x48; the stored size shows that no turn took place.
  EXPECT_EQ(_host.calls, (std::vector<std::string>{"busy", "pause", "take 48x16", "idle"}));
}

TEST_F(PhotoIntakeTest, AProjectHandsOverItsPhotoTurnedUprightAndItsWork) {
  ProjectFile project;
  // The project gives the upright size, 16x48, while the photo inside it is stored as 48x16 with
  // orientation 6. The intake has to turn the photo for the two to agree.
  project.screenWidth = project.pictureWidth = 16;
  project.screenHeight = project.pictureHeight = 48;
  // The last site is the far corner of the upright picture and would lie outside one of 48x16.
  project.sites = {{1, 2}, {3, 4}, {15, 47}};
  project.photoName = "photo.jpeg";
  project.photo = jpegOf(wide(48, 16), 6);
  const std::vector<uint8_t> file = writeProjectFile(project).value();
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole" : "streamed");
    _host.calls.clear();
    auto media = whole ? MemoryMediaHandle::whole(file) : MemoryMediaHandle::streamed(file, 100);
    // Known by its bytes as well as by its name.
    media->setName(whole ? "work.VEXELON" : "work");
    deliver(media);
    EXPECT_EQ(_host.calls, (std::vector<std::string>{"busy", "pause",
                                                     "take project of 3 sites, 16x48", "idle"}));
    // What is kept is the photo from inside the project, not the bytes of the project file.
    EXPECT_EQ(_intake.photoBytes(), project.photo);
    EXPECT_EQ(_intake.photoName(), "photo.jpeg");
  }
  // A damaged one is named and nothing is taken.
  _host.calls.clear();
  // The first 60 bytes keep the start of a project file but not its end.
  std::vector<uint8_t> cut(file.begin(), file.begin() + 60);
  auto media = MemoryMediaHandle::streamed(cut, 100);
  media->setName("broken.vexelon");
  deliver(media);
  ASSERT_FALSE(_host.calls.empty());
  // The prefix "take" matches the entries of both take methods, so neither a photo nor a project
  // may have been handed over.
  EXPECT_EQ(std::count_if(_host.calls.begin(), _host.calls.end(),
                          [](const std::string& c) { return c.rfind("take", 0) == 0; }),
            0);
  EXPECT_EQ(_intake.photoBytes(), project.photo);  // the photo in the editor is still that one
}

TEST_F(PhotoIntakeTest, APhotoThatCannotBeTakenIsNamedAndTheIntroductionResumes) {
  // A handle that says it streams but has no source to open, as when the file is gone by the time
  // it is read.
  struct NoSource : MediaHandle {
    bool isAsync() const override { return true; }
    std::span<const uint8_t> bytes() const override { return {}; }
    MediaByteSource* open() override { return nullptr; }
    void close() override {}
    std::string name() const override { return "/photos/gone.jpg"; }
  };
  std::vector<uint8_t> cut = jpegOf(wide(48, 16), 1);
  // Half a JPEG still begins like a picture, so the failure comes from its missing end and not
  // from an unknown format.
  cut.resize(cut.size() / 2);
  const auto named = [](std::vector<uint8_t> bytes, const char* name) {
    auto media = MemoryMediaHandle::streamed(std::move(bytes), 64);
    media->setName(name);
    return media;
  };

  deliver(named(std::vector<uint8_t>(5000, 'x'), "/photos/notes.txt"));
  deliver(named(cut, "/photos/cut.jpg"));
  // There are no chunks to deliver, so this one is selected directly.
  _intake.onMediaSelected(std::make_shared<NoSource>());
  // The shell refuses the upright photo.
  _host.answer = makeError("too small to draw on");
  deliver(named(jpegOf(wide(48, 16), 1), "/photos/tiny.jpg"));

  std::vector<std::string> banners;
  int resumes = 0;
  for (const std::string& call : _host.calls) {
    // Both prefixes are collected, so a banner that wrongly invited a report would be counted and
    // then fail the comparisons below.
    if (call.rfind("banner ", 0) == 0 || call.rfind("report ", 0) == 0) banners.push_back(call);
    if (call == "resume") ++resumes;
  }
  ASSERT_EQ(banners.size(), 4U);
  // The banner shows the last part of the path. Only its first line is checked here, since the
  // reason comes from the decoder.
  EXPECT_EQ(banners[0].rfind("banner CANNOT OPEN notes.txt\n", 0), 0U) << banners[0];
  EXPECT_EQ(banners[1].rfind("banner CANNOT OPEN cut.jpg\n", 0), 0U) << banners[1];
  EXPECT_EQ(banners[2], "banner CANNOT OPEN gone.jpg\nits bytes cannot be read");
  EXPECT_EQ(banners[3], "banner CANNOT OPEN tiny.jpg\ntoo small to draw on");
  // One resume for each of the four failures: an introduction paused for a photo must not stay
  // paused when none arrives.
  EXPECT_EQ(resumes, 4);
  // Only tiny.jpg got as far as the host. The other three failed before there was a picture to
  // hand over.
  EXPECT_EQ(_host.taken.size(), 1U);
  EXPECT_FALSE(_intake.acquiring());
}

TEST_F(PhotoIntakeTest, APhotoWaitsForTheSharePanelAndNothingComesInWithoutAnEditor) {
  const std::vector<uint8_t> jpeg = jpegOf(wide(48, 16), 1);
  _host.ready = false;
  _intake.onMediaSelected(MemoryMediaHandle::whole(jpeg));
  // Without an editor the selection leaves no trace in the record, not even the activity sign.
  EXPECT_TRUE(_host.calls.empty());

  _host.ready = true;
  _host.share = true;
  _intake.onMediaSelected(MemoryMediaHandle::whole(jpeg));
  EXPECT_TRUE(_host.calls.empty());
  // A held photo does not count as being acquired, and the host has not been asked for anything
  // yet.
  EXPECT_FALSE(_intake.acquiring());
  // The flag goes down before the intake is told, the state the shell would be in once the panel
  // has closed.
  _host.share = false;
  _intake.onShareClosed();
  EXPECT_EQ(_host.calls, (std::vector<std::string>{"busy", "pause", "take 48x16", "idle"}));
  // The held photo went with it.
  _host.calls.clear();
  _intake.onShareClosed();
  EXPECT_TRUE(_host.calls.empty());
}

TEST_F(PhotoIntakeTest, TheButtonsGoThroughThePermissionGates) {
  // Each row gives the two permission states, the button pressed and what the gallery, camera and
  // host are then asked. Taking a picture looks at the gallery's permission first: with that
  // denied and the camera's unknown, the alert appears and the camera is not asked. An unknown
  // state asks for permission and opens nothing.
  const struct {
    const char* gallery;
    const char* camera;
    bool takePicture;
    std::vector<std::string> galleryCalls;
    std::vector<std::string> cameraCalls;
    std::vector<std::string> hostCalls;
  } cases[] = {
      {"granted", "granted", false, {"browse"}, {}, {"pause", "opening"}},
      {"denied", "granted", false, {}, {}, {"alert PLEASE ALLOW PHOTO\nACCESS IN SETTINGS"}},
      {"unknown", "granted", false, {"requestPermission"}, {}, {}},
      {"granted", "granted", true, {}, {"launch image"}, {"pause", "opening"}},
      {"denied", "unknown", true, {}, {}, {"alert PLEASE ALLOW PHOTO\nACCESS IN SETTINGS"}},
      {"granted", "unknown", true, {}, {"requestPermission"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.takePicture ? "camera " : "gallery ") + c.gallery + " " + c.camera);
    // Everything but the tweens is new for each row, so no permission or open screen carries over.
    RecordingHost host;
    testing::RecordingServices::Gallery gallery;
    testing::RecordingServices::Camera camera;
    gallery.browse = true;
    gallery.status = c.gallery;
    camera.supported = true;
    camera.status = c.camera;
    MovieClip load(2);
    MovieClip take(2);
    PhotoIntake intake(host, _tweens);
    intake.attachGallery(gallery, load, nullptr);
    intake.attachCamera(camera, take);
    Event press(Event::MOUSE_DOWN, true);
    if (c.takePicture) {
      intake.onClickTakePicture(press);
    } else {
      intake.onClickLoadFromGallery(press);
    }
    // The screen opens 4 frames later.
    frames(4);
    EXPECT_EQ(gallery.calls, c.galleryCalls);
    EXPECT_EQ(camera.calls, c.cameraCalls);
    EXPECT_EQ(host.calls, c.hostCalls);
    // A preview exists only where the camera was launched. The last row also has a camera call,
    // but it is the permission request, which the first letter of the status tells apart.
    EXPECT_EQ(intake.cameraPreview() != nullptr, !c.cameraCalls.empty() && c.camera[0] == 'g');
  }
}

TEST_F(PhotoIntakeTest, OnlyAFailedReadIsTheIntakesToName) {
  // Puts the button in its other frame, so that the check at the end can see it wound back to 1.
  _load.gotoAndStop(2);
  _intake.onCameraRollError(2038, {GalleryFailure::Action::Read, "/p/a.png", "no such file"});
  _intake.onCameraRollError(3004, {GalleryFailure::Action::Save, "/p", "disk full"});
  // A failure with its default values is not taken for a failed read, so it goes to the host's
  // gallery error under its code.
  _intake.onCameraRollError(7, {});
  // Each of the three errors takes the activity sign away and resumes the introduction, whichever
  // way it was reported.
  EXPECT_EQ(_host.calls, (std::vector<std::string>{"banner CANNOT OPEN a.png\nno such file", "idle",
                                                   "resume", "gallery error 3004", "idle", "resume",
                                                   "gallery error 7", "idle", "resume"}));
  EXPECT_EQ(_load.currentFrame(), 1);
}

}  // namespace
}  // namespace vexelon
