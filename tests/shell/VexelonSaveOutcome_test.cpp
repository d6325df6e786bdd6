/*
 * Drives the share panel's save and PDF buttons and checks what the user is told afterwards: a
 * warning, an error banner or a tooltip, and the look of the save button. The first test saves
 * through a real DesktopGallery in a temporary home, so its answer arrives later and has to be
 * polled for. The others use the harness's fake services, where the test itself decides when a
 * save or mail succeeds or fails. In each test the services are set up before the editor is
 * launched and the panel opened; the buttons are then looked up by name on that open panel.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "platform/display/TextField.h"
#include "platform/services/DesktopGallery.h"
#include "platform/services/GalleryErrorCode.h"
#include "support/EnvOverride.h"
#include "support/ShellHarness.h"
#include "ui/SharePanelUI.h"

namespace vexelon::testing {
namespace {

namespace fs = std::filesystem;

class VexelonSaveOutcome : public ShellTest {
 protected:
  void openSharePanel() {
    launchEditor();
    click(*_app->bShare);
    frames(40);
    ASSERT_TRUE(_app->shareFlow().panelOpen());
  }
  MovieClip& button(std::string_view name) { return _app->sharePanelUI().button(name); }

  // An absent text field reads as an empty string, but the warning itself is not tested for null,
  // so assert that it is shown before calling this.
  std::string warningText() const {
    const auto* tf = access().warning()->getChild<TextField>("tf");
    return tf != nullptr ? tf->text() : std::string();
  }

  // Saves with the desktop's gallery, and runs frames until it has answered.
  void saveAndWait() {
    click(button("b_save_gallery"));
    for (int i = 0; i < 2000 && access().warning() == nullptr && !access().errorMessageShown() &&
                    _gallery->lastSavedPath().empty();
         ++i) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::unique_ptr<DesktopGallery> _gallery;
};

TEST_F(VexelonSaveOutcome, TheDesktopSaysWhereTheSaveFailedOrWentAndTheButtonTellsTheTruth) {
  // With HOME set to the test folder, the Pictures folder lies under it, which is why the expected
  // messages shorten it to "~/Pictures/Vexelon".
  EnvOverride home("HOME", _dir.c_str());
  const fs::path pictures = _dir / "Pictures";
  fs::create_directories(pictures);
  // The save folder's name is taken by a file.
  std::ofstream(pictures / "Vexelon") << "not a folder";
  DesktopGallery::Options options;
  options.picturesFolder = pictures.string();
  _gallery = std::make_unique<DesktopGallery>(options);
  _services.realGallery = _gallery.get();
  openSharePanel();

  saveAndWait();
  ASSERT_NE(access().warning(), nullptr);
  const std::string text = warningText();
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the text begins with this prefix. The reason after the colon is left open, as the system words
  // it.
  EXPECT_EQ(text.rfind(std::string(Vexelon::SAVE_WARNING_TEXT) + "~/Pictures/Vexelon:\n", 0), 0U)
      << text;
  EXPECT_EQ(text.find("device"), std::string::npos) << text;
  EXPECT_EQ(button("b_save_gallery").currentFrame(), 1) << "a failed save shows \"SAVED\"";
  EXPECT_EQ(_app->shareFlow().okSign().parent(), nullptr);

  // Once the folder can be made, the next save goes there, and says so.
  fs::remove(pictures / "Vexelon");
  // The old warning has to be gone first, since saveAndWait would otherwise take it for the answer
  // to the second save.
  frames(5 * Vexelon::FPS + 1);
  ASSERT_EQ(access().warning(), nullptr);
  saveAndWait();
  ASSERT_FALSE(_gallery->lastSavedPath().empty());
  EXPECT_EQ(fs::path(_gallery->lastSavedPath()).parent_path(), pictures / "Vexelon");
  frames(3);
  EXPECT_EQ(tooltipText(), "SAVED IN\n~/Pictures/Vexelon");
  EXPECT_EQ(button("b_save_gallery").currentFrame(), 2);

  // The fixture's gallery is destroyed before the members of its base class, so the app that uses
  // it is released here first, while the gallery still exists.
  _stage.reset();
  _app.reset();
  _services.realGallery = nullptr;
}

TEST_F(VexelonSaveOutcome, EveryFailedSaveNamesTheFolderAndFreesTheButton) {
  _services.gallery.browse = true;
  _services.gallery.addBitmaps = true;
  const std::string folder = "/srv/shared/Pictures/Vexelon";
  struct Case {
    int code;
    bool banner;
    std::string text;
  } cases[] = {
      {GalleryErrorCode::IO_ERROR, false,
       std::string(Vexelon::SAVE_WARNING_TEXT) + folder + ":\nPermission denied."},
      {GalleryErrorCode::NO_SPACE, true,
       std::string(Vexelon::NO_DISK_SPACE) + folder + "\nNo space left on device"},
      {1234, true, "ERROR #1234: THE PICTURE WAS NOT SAVED IN " + folder + "\nit went wrong"},
  };
  const char* reasons[] = {"Permission denied", "No space left on device", "it went wrong"};
  openSharePanel();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.code);
    click(button("b_save_gallery"));
    // The click alone already turns the button to its saved look, so the check for frame 1 further
    // down proves that the failure turned it back.
    ASSERT_EQ(button("b_save_gallery").currentFrame(), 2);
    _services.gallery.fail(c.code, {GalleryFailure::Action::Save, folder, reasons[i]});
    frames(1);
    if (c.banner) {
      ASSERT_TRUE(access().errorMessageShown());
      EXPECT_EQ(access().errorMessageText(), c.text);
    } else {
      ASSERT_NE(access().warning(), nullptr);
      EXPECT_EQ(warningText(), c.text);
    }
    EXPECT_EQ(button("b_save_gallery").currentFrame(), 1);
  }
  // A gallery that does not say where names its own folder in the warning.
  frames(10 * Vexelon::FPS);
  ASSERT_EQ(access().warning(), nullptr);
  _services.gallery.folder = "/home/someone/Pictures";
  // No details are passed with this failure, so the folder in the text can only come from the
  // gallery's own folder.
  _services.gallery.fail(GalleryErrorCode::IO_ERROR);
  frames(1);
  ASSERT_NE(access().warning(), nullptr);
  EXPECT_NE(warningText().find("/home/someone/Pictures"), std::string::npos) << warningText();
  // A photo that failed to load while the panel is open leaves the save button alone.
  click(button("b_save_gallery"));
  _services.gallery.complete();
  frames(1);
  ASSERT_EQ(button("b_save_gallery").currentFrame(), 2);
  _services.gallery.fail(GalleryErrorCode::IO_ERROR,
                         {GalleryFailure::Action::Read, "/p/x.jpg", "No such file or directory"});
  frames(1);
  EXPECT_EQ(button("b_save_gallery").currentFrame(), 2);
}

// Edges that merely touch do not overlap, as the comparisons are strict: with a spanning x 0 to 10
// and b starting at x 10, 10 < 10 is false.
bool overlap(const Bounds& a, const Bounds& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

TEST_F(VexelonSaveOutcome, APdfTheMailProgramDidNotTakeSaysWhereItIsOverNoControl) {
  _services.mail.supported = true;
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1280, 800}, std::pair{600, 900}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    // Messages are answered by their index in this list, so it is emptied for each screen size to
    // make the two exports 0 and 1 again.
    _services.mail.sent.clear();
    launchEditor(w, h);
    click(*_app->bShare);
    frames(40);
    ASSERT_TRUE(_app->shareFlow().panelOpen());

    // Taken by the mail program: nothing to say.
    click(button("b_export_pdf"));
    ASSERT_EQ(_services.mail.sent.size(), 1U);
    _services.mail.finish(0, Ok{});
    frames(3);
    EXPECT_FALSE(tooltipShown());

    // Not taken: only then the notice, once the hand-off has ended.
    click(button("b_export_pdf"));
    ASSERT_EQ(_services.mail.sent.size(), 2U);
    frames(3);
    EXPECT_FALSE(tooltipShown());
    _services.mail.finish(1, makeError("no mail program is set up"));
    frames(3 + 16);
    ASSERT_TRUE(tooltipShown());
    EXPECT_EQ(tooltipText().rfind("PDF SAVED IN\n", 0), 0U) << tooltipText();
    const Bounds notice = _app->toolTipModule().asset().getBounds(_stage.get());
    for (const std::string_view name : SharePanelUI::BUTTONS) {
      EXPECT_FALSE(overlap(notice, button(name).getBounds(_stage.get()))) << name;
    }
    _stage.reset();
    _app.reset();
  }
}

}  // namespace
}  // namespace vexelon::testing
