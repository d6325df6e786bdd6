/*
 * Exercises the share panel from the press of the share button to its closing, and what its
 * buttons do in between: save to the gallery, save as, and export a PDF by mail or to a folder.
 * Opening runs on frames, so openPanel steps past the delay and the fade, while closing takes
 * effect within the click. The panel shows the share flow's full-size picture, which is made on
 * opening and released on closing, so whatever compares against it must run while the panel is
 * open. Settings, fake services and environment changes come before the launch.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/File.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/raster/PictureFaults.h"
#include "platform/store/StoredCounter.h"
#include "renderers/PDFExport.h"
#include "support/EnvOverride.h"
#include "support/FakeProgram.h"
#include "support/RunProcess.h"
#include "support/ShellHarness.h"
#include "ui/ActivityIndicator.h"
#include "ui/MouseBlock.h"
#include "ui/SharePanelUI.h"

namespace vexelon::testing {
namespace {

constexpr int OPEN_DELAY_FRAMES = 32;  // 0.5 s
constexpr int FADE_FRAMES = 32;        // 0.5 s
// A colour without alpha, so pixels are masked to their lower 24 bits before being compared with
// it.
constexpr uint32_t MARK = 0x123456;

class VexelonShareTest : public ShellTest {
 protected:
  SharePanelUI& panel() const { return _app->sharePanelUI(); }
  MovieClip& button(const char* name) const { return panel().button(name); }
  // The panel object exists even when closed; being a child of the app is what counts as shown.
  bool panelShown() const { return panel().parent() == _app.get(); }

  // Runs 32 + 32 + 1 = 65 frames, one past the end of the fade. A failed ASSERT in these helpers
  // leaves only the helper, and the test that called it goes on.
  void openPanel() {
    click(*_app->bShare);
    frames(OPEN_DELAY_FRAMES + FADE_FRAMES + 1);
    ASSERT_TRUE(panelShown());
  }
  // No frame runs between the click and the check, so the panel has to go at once.
  void closePanel() {
    click(button("b_close"));
    ASSERT_FALSE(panelShown());
  }
  // A tap in a corner the panel's artwork leaves to the backdrop.
  void touchBackdrop() {
    // Confirms first that nothing lies over the backdrop at this point, as the tap would otherwise
    // test something else without notice.
    ASSERT_EQ(&_stage->pressTargetAt(1, 1), &panel().backdrop());
    _stage->pointerDown(1, 1);
    _stage->pointerUp(1, 1);
  }
};

TEST_F(VexelonShareTest, OpensHalfASecondAfterThePressAndClosesBackToTheControls) {
  launchEditor();
  click(*_app->bShare);
  EXPECT_EQ(_app->uiState(), Vexelon::UI_STATE_HIDE_ALL);
  EXPECT_EQ(_app->bShare->currentFrame(), 2);
  EXPECT_TRUE(_app->activityIndicator->visible());
  // After 31 frames the panel must still be away and after 33 it must be there, which leaves one
  // frame of play around the 32 of the delay.
  frames(OPEN_DELAY_FRAMES - 1);
  EXPECT_FALSE(panelShown());
  frames(2);
  ASSERT_TRUE(panelShown());
  EXPECT_TRUE(_app->shareFlow().panelOpen());
  EXPECT_FALSE(_app->activityIndicator->visible());
  EXPECT_EQ(panel().bitmapData, &_app->shareFlow().dst0());
  EXPECT_EQ(_app->shareFlow().dst0().width(), access().original0().width());
  EXPECT_EQ(_app->shareFlow().dst0().height(), access().original0().height());

  frames(FADE_FRAMES);
  // Centred, and inside 0.9 of the landscape screen.
  const Bounds b = panel().asset().getBounds(_stage.get());
  // The screen is 640 x 480, so its centre is 320, 240 and the limits are 0.9 * 640 = 576 and 0.9
  // * 480 = 432. The half pixel allows for rounding.
  EXPECT_NEAR(b.x + b.width / 2, 320, 0.5);
  EXPECT_NEAR(b.y + b.height / 2, 240, 0.5);
  EXPECT_LE(b.width, 576 + 0.5);
  EXPECT_LE(b.height, 432 + 0.5);
  // The backdrop takes the taps beside the buttons; the picture stays as it is.
  const uint32_t sites = _app->dizor().numSites();
  touchBackdrop();
  frames(8);
  EXPECT_EQ(_app->dizor().numSites(), sites);
  EXPECT_TRUE(panelShown());

  closePanel();
  EXPECT_FALSE(_app->shareFlow().panelOpen());
  EXPECT_EQ(_app->bShare->currentFrame(), 1);
  EXPECT_EQ(_app->uiState(), Vexelon::UI_STATE_SHOW_ALL_COLLAPSED);
}

TEST_F(VexelonShareTest, EscapeClosesThePanelAsItsCloseButtonDoes) {
  launchEditor();
  openPanel();
  int closed = 0;
  // Counting the event shows that Escape closes by the same route as the button, and exactly once
  // each time. The listener stays on for the second opening, hence the 2 further down.
  panel().addEventListener(SharePanelUI::CLOSE, [&closed](Event&) { ++closed; });
  press(button("b_export_pdf"));  // held down when the key comes
  _app->onKey("Escape");
  EXPECT_FALSE(panelShown());
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(_app->shareFlow().panelOpen());
  EXPECT_EQ(_app->bShare->currentFrame(), 1);
  EXPECT_EQ(_app->uiState(), Vexelon::UI_STATE_SHOW_ALL_COLLAPSED);
  EXPECT_EQ(button("b_export_pdf").currentFrame(), 1);
  // Lets go of the press begun above, now that its button is no longer on the screen, so that the
  // pointer is up before the panel is opened again.
  _stage->pointerUp(1, 1);
  // Opened again, it works as before: a second Escape closes it again, and nothing else.
  frames(32);
  openPanel();
  _app->onKey("Escape");
  EXPECT_FALSE(panelShown());
  EXPECT_EQ(closed, 2);
  _app->onKey("Escape");
  EXPECT_EQ(_app->uiState(), Vexelon::UI_STATE_SHOW_ALL_COLLAPSED);
}

// The full-size picture is held only while the panel is open: closing releases it, and the next
// opening makes it again, the same picture while nothing changed.
TEST_F(VexelonShareTest, TheFullSizePictureLivesOnlyWhileThePanelIsOpen) {
  launchEditor();
  EXPECT_TRUE(_app->shareFlow().dst0().empty());
  _app->shareFlow().markDirty();
  openPanel();
  EXPECT_EQ(_app->shareFlow().finalRenderDirty(), 0);
  // A copy of the pixels, needed because closing empties the picture they came from.
  const std::vector<uint32_t> made = _app->shareFlow().dst0().getVector();
  closePanel();
  EXPECT_TRUE(_app->shareFlow().dst0().empty());
  EXPECT_EQ(panel().bitmapData, nullptr);
  frames(32);
  openPanel();
  EXPECT_EQ(_app->shareFlow().dst0().getVector(), made);
  // A mark that a new render would paint over.
  _app->shareFlow().dst0().setPixel(0, 0, MARK);
  closePanel();
  frames(32);
  _app->shareFlow().markDirty();
  openPanel();
  EXPECT_NE(_app->shareFlow().dst0().getPixel(0, 0) & 0xFFFFFF, MARK);
}

// A full-size picture that cannot be had: the banner says so and why, the panel never comes,
// and the editor's controls come back as after a close.
TEST_F(VexelonShareTest, APictureThatCannotBeMadeShowsTheBannerAndNoPanel) {
  launchEditor();
  const int w = access().original0().width();
  const int h = access().original0().height();
  // The condition picks out pictures of exactly the photo's size, so the editor's smaller ones are
  // unaffected and only the full-size render fails.
  const PictureFaults noFullSize([w, h](int pw, int ph) { return pw == w && ph == h; });
  _app->shareFlow().markDirty();
  click(*_app->bShare);
  frames(OPEN_DELAY_FRAMES + FADE_FRAMES + 1);
  EXPECT_FALSE(panelShown());
  // A failed opening must also end the sharing state, along with the indicator, the button and the
  // controls checked below.
  EXPECT_FALSE(_app->shareFlow().sharing());
  ASSERT_TRUE(access().errorMessageShown());
  EXPECT_EQ(access().errorMessageText(),
            std::string(Vexelon::FINAL_RENDER_FAILED) + "not enough memory for a picture of " +
                std::to_string(w) + " x " + std::to_string(h) + " pixels");
  EXPECT_FALSE(_app->activityIndicator->visible());
  EXPECT_EQ(_app->bShare->currentFrame(), 1);
  EXPECT_EQ(_app->uiState(), Vexelon::UI_STATE_SHOW_ALL_COLLAPSED);
  EXPECT_TRUE(_app->shareFlow().dst0().empty());
}

TEST_F(VexelonShareTest, ServicesTheDesktopLacksAreDimmedAndIgnoreTaps) {
  launchEditor();
  openPanel();
  for (const char* name : {"b_save_gallery", "b_share_facebook", "b_share_twitter",
                           "b_share_sinaweibo", "b_share_instagram"}) {
    SCOPED_TRACE(name);
    EXPECT_DOUBLE_EQ(button(name).alpha(), SharePanelUI::DIMMED_ALPHA);
    click(button(name));
    // Frame 1 after the click means that the button did not even take on its pressed or locked
    // look. The empty call lists further down confirm that no service was asked.
    EXPECT_EQ(button(name).currentFrame(), 1);
  }
  EXPECT_DOUBLE_EQ(button("b_export_pdf").alpha(), 1);
  // "Save as…" stands in for the system's share sheet, which the desktop lacks.
  EXPECT_DOUBLE_EQ(button("b_share_more").alpha(), 1);
  EXPECT_TRUE(_services.gallery.added.empty());
  EXPECT_TRUE(_services.share.calls.empty());
  EXPECT_TRUE(panelShown());
}

TEST_F(VexelonShareTest, SaveAsWritesThePictureTheChooserNamesAndThePanelWaitsForIt) {
  _services.share.supported = true;  // the desktop's Save as wins over any share sheet
  const EnvOverride path("PATH", (_dir / "bin").c_str());
  const std::filesystem::path chosen = _dir / "my art.jpg";
  writeFakeProgram(_dir, "zenity", chosen.string() + "\n", 0);
  launchEditor();
  openPanel();
  // A reference cannot be null, so the close button takes the place of a missing size button, and
  // the check of the name then reports the absence instead of a crash.
  MovieClip& size = panel().asset().getChild<MovieClip>("b_save_size") != nullptr
                        ? *panel().asset().getChild<MovieClip>("b_save_size")
                        : button("b_close");
  ASSERT_EQ(size.name(), "b_save_size");
  EXPECT_EQ(size.currentFrame(), 1);
  click(size);
  EXPECT_EQ(size.currentFrame(), 2);  // half the photo's size
  click(button("b_share_more"));
  // While the chooser is open the panel keeps the picture: its close does nothing.
  click(button("b_close"));
  _app->onKey("Escape");
  EXPECT_TRUE(panelShown());
  // The chooser and the writer run on their own; the frames look in on them.
  for (int i = 0; i < 2000 && _app->saveAsFlow().busy(); ++i) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  frames(2);
  EXPECT_TRUE(_services.share.calls.empty());
  auto bytes = readFile(chosen.string());
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  auto picture = decodeImage(*bytes);
  ASSERT_TRUE(picture.ok()) << picture.error().message;
  // The panel is still open here, so the full-size picture is still held and can serve as the
  // measure. It is closed only at the end for that reason.
  EXPECT_EQ(picture->width(), _app->shareFlow().dst0().width() / 2);
  EXPECT_EQ(picture->height(), _app->shareFlow().dst0().height() / 2);
  EXPECT_FALSE(_app->saveAsFlow().busy());
  frames(8);
  EXPECT_TRUE(tooltipShown());
  EXPECT_EQ(tooltipText().rfind(std::string(Vexelon::SAVED_AS) + "\n", 0), 0U) << tooltipText();
  EXPECT_NE(tooltipText().find("my art.jpg"), std::string::npos) << tooltipText();
  closePanel();
}

TEST_F(VexelonShareTest, SavingBlinksTheOkSignAndLocksUntilANewRender) {
  _services.gallery.addBitmaps = true;
  launchEditor();
  openPanel();
  MovieClip& save = button("b_save_gallery");
  EXPECT_DOUBLE_EQ(save.alpha(), 1);
  click(save);
  ASSERT_EQ(_services.gallery.added.size(), 1U);
  const BitmapData& saved = _services.gallery.added[0];
  EXPECT_EQ(saved.width(), _app->shareFlow().dst0().width());
  EXPECT_EQ(saved.height(), _app->shareFlow().dst0().height());
  // One pixel in the middle is compared, enough to tell the rendered picture from an empty one of
  // the same size.
  EXPECT_EQ(saved.getPixel(saved.width() / 2, saved.height() / 2),
            _app->shareFlow().dst0().getPixel(saved.width() / 2, saved.height() / 2));
  // The button locks on the click itself, before the gallery has answered.
  EXPECT_EQ(save.currentFrame(), 2);

  // The backdrop lifts the lock; the gallery's answer sets it again.
  touchBackdrop();
  EXPECT_EQ(save.currentFrame(), 1);
  _services.gallery.complete();
  int shown = 0;
  // The sign is counted on each frame it is both attached and visible. Eight frames on and eight
  // off make 64 shown frames out of 128, so 140 frames cover the whole blink with some to spare.
  for (int i = 0; i < 140; ++i) {
    frames(1);
    if (i == 0) {
      EXPECT_EQ(save.currentFrame(), 2);
      // The first frame after the answer has already counted one down from the full number. A
      // value of -1 means that no blink is running.
      EXPECT_EQ(Vexelon::bitmapAddedToGalleryConfirmTimeOut, Vexelon::GALLERY_CONFIRM_FRAMES - 1);
    }
    if (_app->shareFlow().okSign().parent() == _app.get() && _app->shareFlow().okSign().visible())
      ++shown;
  }
  EXPECT_EQ(shown, 64);  // eight frames on, eight off
  EXPECT_EQ(Vexelon::bitmapAddedToGalleryConfirmTimeOut, -1);
  EXPECT_NE(_app->shareFlow().okSign().parent(), _app.get());

  closePanel();
  openPanel();
  // The lock belongs to the picture and not to one opening of the panel: it outlasts a close and
  // is lifted only when markDirty calls for a new render.
  EXPECT_EQ(save.currentFrame(), 2);  // nothing new to save
  closePanel();
  _app->shareFlow().markDirty();
  openPanel();
  EXPECT_EQ(save.currentFrame(), 1);
}

TEST_F(VexelonShareTest, ASecondSaveDuringTheBlinkStartsItAfresh) {
  _services.gallery.addBitmaps = true;
  launchEditor();
  openPanel();
  MovieClip& save = button("b_save_gallery");
  click(save);
  _services.gallery.complete();
  // Gets part of the way into the first blink, so that the second answer arrives while the
  // countdown is still running.
  frames(40);
  ASSERT_GT(Vexelon::bitmapAddedToGalleryConfirmTimeOut, 0);
  // The lock is only the button's look: a further release saves again.
  EXPECT_EQ(save.currentFrame(), 2);
  click(save);
  ASSERT_EQ(_services.gallery.added.size(), 2U);
  _services.gallery.complete();
  frames(1);
  EXPECT_EQ(Vexelon::bitmapAddedToGalleryConfirmTimeOut, Vexelon::GALLERY_CONFIRM_FRAMES - 1);
  // The restart must reuse the sign that is already there; a second entry among the children would
  // mean that it had been added twice.
  EXPECT_EQ(std::count_if(_app->children().begin(), _app->children().end(),
                          [&](const auto& c) { return c.get() == &_app->shareFlow().okSign(); }),
            1);
  // The countdown stood at one less than the full number, so running the full number of frames
  // takes it to exactly -1.
  frames(Vexelon::GALLERY_CONFIRM_FRAMES);
  EXPECT_EQ(Vexelon::bitmapAddedToGalleryConfirmTimeOut, -1);
  EXPECT_NE(_app->shareFlow().okSign().parent(), _app.get());
}

TEST_F(VexelonShareTest, SharingRightAfterTheFirstPhotoKeepsTheControlsHidden) {
  launch();
  runTo(INTERACTIVE_FRAME);
  takePhoto();
  // Only eight frames after the photo, so the share press comes while the controls are still
  // settling in from it. The 70 frames that follow exceed the 65 that the panel needs, and nothing
  // may bring the controls back meanwhile.
  frames(8);
  click(*_app->bShare);
  frames(70);
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(_app->uiState(), Vexelon::UI_STATE_HIDE_ALL);
}

TEST_F(VexelonShareTest, PdfReleaseMailsTheZippedExport) {
  const std::filesystem::path exports = _dir / "exports";
  // The folder is stored before the launch, so that the app finds it when it opens its settings.
  storeSetting(
      [&](SettingsStore& s) { s.setString(Vexelon::SETTING_EXPORT_FOLDER, exports.string()); });
  _services.mail.supported = true;
  launchEditor();
  openPanel();
  MovieClip& pdf = button("b_export_pdf");
  const std::optional<Point> p = pointOn(pdf);
  ASSERT_TRUE(p.has_value());
  // Press and release are sent separately here to catch the pressed look in between. The mail is
  // checked straight after the release, without a frame, so the export has finished by then.
  _stage->pointerDown(p->x, p->y);
  EXPECT_EQ(pdf.currentFrame(), 2);
  _stage->pointerUp(p->x, p->y);
  ASSERT_EQ(_services.mail.sent.size(), 1U);
  EXPECT_EQ(pdf.currentFrame(), 1);
  const MailMessage& m = _services.mail.sent[0];
  EXPECT_EQ(m.subject, "Vexelon PDF Vector Export");
  EXPECT_EQ(m.to, "");
  EXPECT_EQ(m.body.rfind("Your vectors are ready!", 0), 0U);
  const std::filesystem::path zip = m.attachmentPath;
  EXPECT_EQ(zip.filename(), "Vexelon_EXPORT_1.zip");
  // Listing the archive with the system's unzip shows that an independent program can read it and
  // that the PDF inside carries the same number as the zip.
  const ProcessResult list = runProcess({"/usr/bin/unzip", "-l", zip.string()});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("Vexelon_EXPORT_1.pdf"), std::string::npos) << list.out;
  EXPECT_EQ(_app->cookie.getInt("export_id"), 1);
}

TEST_F(VexelonShareTest, WithoutAMailProgramThePdfStaysInTheDocumentsFolder) {
  // An archive already there (another installation's) keeps its name and its bytes.
  const std::filesystem::path folder = _dir / "Documents" / "Vexelon";
  std::filesystem::create_directories(folder);
  // Takes the name that a first export would use. The export must then skip to 2, and the stored
  // counter must follow to 2 instead of staying at 1.
  ASSERT_TRUE(writeFileAtomically((folder / "Vexelon_EXPORT_1.zip").string(),
                                  std::vector<uint8_t>{'o', 'l', 'd'})
                  .ok());
  launchEditor();
  openPanel();
  click(button("b_export_pdf"));
  EXPECT_TRUE(_services.mail.sent.empty());
  Result<std::vector<uint8_t>> old = readFile((folder / "Vexelon_EXPORT_1.zip").string());
  ASSERT_TRUE(old.ok());
  EXPECT_EQ(std::string(old->begin(), old->end()), "old");
  const std::filesystem::path zip = folder / "Vexelon_EXPORT_2.zip";
  // With -t unzip reads every entry and checks its checksum, so a status of 0 covers the contents
  // as well as the listing.
  const ProcessResult test = runProcess({"/usr/bin/unzip", "-t", zip.string()});
  EXPECT_EQ(test.status, 0) << test.err;
  EXPECT_EQ(_app->cookie.getInt("export_id"), 2);
  frames(8);
  EXPECT_TRUE(tooltipShown());
  EXPECT_EQ(tooltipText().rfind("PDF SAVED IN\n", 0), 0U) << tooltipText();
  EXPECT_NE(tooltipText().find("Vexelon"), std::string::npos);
}

TEST_F(VexelonShareTest, APdfAfterOtherProgramsExportedTakesTheNextNumberAndKeepsTheirSettings) {
  launchEditor();  // the app holds the store from here on
  // Three command-line exports, and another setting, while the app is open.
  storeSetting([](SettingsStore& s) {
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(PDFExport::advanceCounter(
                      StoredCounter(s, PDFExport::COUNTER_KEY, PDFExport::COUNTER_NAME))
                      .ok());
    s.setString("elsewhere", "kept");
  });
  openPanel();
  click(button("b_export_pdf"));
  const std::filesystem::path folder = _dir / "Documents" / "Vexelon";
  EXPECT_TRUE(std::filesystem::exists(folder / "Vexelon_EXPORT_4.zip"));
  // The earlier exports only advanced the counter and wrote no archive. Number 1 is therefore free
  // on the disk, and the app must still not take it.
  EXPECT_FALSE(std::filesystem::exists(folder / "Vexelon_EXPORT_1.zip"));
  EXPECT_EQ(_app->cookie.getInt("export_id"), 4);
  // Reads the store afresh from the disk: the app has to write its new number without overwriting
  // the other setting with its older copy.
  Result<SettingsStore> onDisk = SettingsStore::open(Vexelon::COOKIE_NAME);
  ASSERT_TRUE(onDisk.ok());
  EXPECT_EQ(onDisk->getInt("export_id"), 4);
  EXPECT_EQ(onDisk->getString("elsewhere"), "kept");
}

TEST_F(VexelonShareTest, APdfThatCannotBeWrittenSaysSo) {
  // The export folder is a file: nothing can be written under it.
  const std::filesystem::path blocked = _dir / "blocked";
  ASSERT_TRUE(writeFileAtomically(blocked.string(), std::vector<uint8_t>{'x'}).ok());
  storeSetting(
      [&](SettingsStore& s) { s.setString(Vexelon::SETTING_EXPORT_FOLDER, blocked.string()); });
  // Mail is available, so an empty list of sent messages shows that the failed write stopped the
  // export before the hand-off.
  _services.mail.supported = true;
  launchEditor();
  openPanel();
  click(button("b_export_pdf"));
  EXPECT_TRUE(_services.mail.sent.empty());
  EXPECT_TRUE(access().errorMessageShown());
  EXPECT_EQ(access().errorMessageText(), "ERROR #2038");
}

}  // namespace
}  // namespace vexelon::testing
