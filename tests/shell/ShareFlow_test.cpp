/*
 * Takes ShareFlow through opening and closing its panel, the sign after a save and the export of
 * an archive. The flow owns the full-size picture and lends it to the panel while that is open; a
 * dirty mark or a released picture makes the next opening render it again. The sign runs on a
 * countdown that the fixture holds and the flow changes step by step. An export ends in a mail or
 * a notice, or in an error code that leaves the stored counter alone.
 */
#include "shell/ShareFlow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ass/AssetLibrary.h"
#include "engine/Dizor.h"
#include "platform/base/File.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/MovieClip.h"
#include "platform/display/TextField.h"
#include "platform/raster/PictureFaults.h"
#include "platform/services/GalleryErrorCode.h"
#include "platform/store/SettingsStore.h"
#include "platform/tween/TweenEngine.h"
#include "support/EngineFixture.h"
#include "support/Pictures.h"
#include "support/ScratchDir.h"
#include "support/ShellHarness.h"
#include "ui/SharePanelUI.h"
#include "ui/ToolTipModule.h"

namespace vexelon::testing {
namespace {

// A colour that the pictures here do not use. Set on one pixel, it is still there if the picture
// was kept and gone if it was rendered again.
constexpr uint32_t MARK = 0x123456;
constexpr const char* STORE_NAME = "ShareFlowTest";

// The flow on its own: its panel and sign from the real artwork, a small photo in the engine.
class ShareFlowTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    _services.documents = (_dir / "Documents").string();
    Result<SettingsStore> store = SettingsStore::open(STORE_NAME);
    ASSERT_TRUE(store.ok()) << store.error().message;
    _store.emplace(std::move(store).value());
    // Built only now, as it needs the open store. The countdown in the shell state is shared with
    // the flow, so the tests see it change through _savedTimeOut.
    _flow.emplace(_services, *_store, _tweens,
                  ShareFlow::ShellState{_savedTimeOut, _screenWidth, _screenHeight});
    _flow->init(
        std::make_shared<SharePanelUI>(asset("SharePanel"), &_services.gallery, _services.share),
        *_tips);
    _flow->setOkSign(asset("OKSign"));
    _original = makePicture(40, 30, false, 0xFF406080);
    eatAtScaleOne(_dizor, _original);
    // Gives the flow a finished full-size picture, so the first opening has no need to render one.
    _flow->setDst0(makePicture(40, 30, false, 0xFF0000FF));
  }

  std::shared_ptr<MovieClip> asset(std::string_view name) {
    Result<std::shared_ptr<MovieClip>> clip = _assets.create(name);
    EXPECT_TRUE(clip.ok()) << name;
    // A missing asset is reported above and replaced with an empty clip, so the fixture can still
    // be built.
    return clip ? std::move(clip).value() : std::make_shared<MovieClip>();
  }

  // What the tooltip says once its text is up, a few frames after the show.
  std::string noticeText() {
    // Eight frames make an eighth of a second, time for the tooltip to put up its text.
    for (int i = 0; i < 8; ++i) _tweens.advance(1.0 / 64);
    const auto* tf = _tips->asset().getChild<TextField>("tf");
    return tf != nullptr ? tf->text() : std::string();
  }

  AssetLibrary _assets;
  TweenEngine _tweens;
  RecordingServices _services;
  std::optional<SettingsStore> _store;
  // This initializer calls asset and hands over the tweens, so _assets and _tweens must stay
  // declared above it.
  std::shared_ptr<ToolTipModule> _tips = std::make_shared<ToolTipModule>(asset("ToolTip"), _tweens);
  int _savedTimeOut = -1;
  double _screenWidth = 640;
  double _screenHeight = 480;
  // Declared after the services, store, tweens and shell values it works with, so that it is
  // destroyed before them.
  std::optional<ShareFlow> _flow;
  Dizor _dizor;
  BitmapData _original;
};

TEST_F(ShareFlowTest, OpensOnTheFullSizePictureRenderedOnlyWhenOutOfDate) {
  EXPECT_FALSE(_flow->sharing());
  _flow->beginOpening();
  // Sharing begins with the announcement and not with the open panel, so the time spent on
  // rendering already counts.
  EXPECT_TRUE(_flow->sharing());
  EXPECT_FALSE(_flow->panelOpen());

  // Up to date: the last full-size render stands.
  _flow->dst0().setPixel(0, 0, MARK);
  ASSERT_TRUE(_flow->open(_dizor, _original, 1).ok());
  EXPECT_TRUE(_flow->panelOpen());
  EXPECT_TRUE(_flow->sharing());
  // The panel points at the flow's own picture and holds no copy, which is why closing has to
  // clear the pointer.
  EXPECT_EQ(_flow->panel().bitmapData, &_flow->dst0());
  EXPECT_EQ(_flow->dst0().getPixel(0, 0) & 0xFFFFFF, MARK);
  _flow->closed();
  EXPECT_FALSE(_flow->sharing());

  _flow->markDirty();
  ASSERT_TRUE(_flow->open(_dizor, _original, 1).ok());
  EXPECT_EQ(_flow->finalRenderDirty(), 0);
  // With the picture marked dirty, the opening must have rendered it anew, and the planted pixel
  // is gone.
  EXPECT_NE(_flow->dst0().getPixel(0, 0) & 0xFFFFFF, MARK);
  EXPECT_EQ(_flow->panel().button("b_save_gallery").currentFrame(), 1);
}

// The full-size picture lives only while the panel is open; made again as it was, it is nothing
// new to save.
TEST_F(ShareFlowTest, ClosingReleasesThePictureAndTheNextOpeningMakesItAgain) {
  _flow->markDirty();
  ASSERT_TRUE(_flow->open(_dizor, _original, 1).ok());
  // A copy of the pixels, needed because closing empties the picture they come from.
  const std::vector<uint32_t> made = _flow->dst0().getVector();
  MovieClip& save = _flow->panel().button("b_save_gallery");
  // Frame 2 stands for a picture already saved. It must outlast the reopening, because the render
  // gives the same picture and nothing marked it dirty in between.
  save.gotoAndStop(2);
  _flow->closed();
  EXPECT_TRUE(_flow->dst0().empty());
  EXPECT_EQ(_flow->panel().bitmapData, nullptr);

  ASSERT_TRUE(_flow->open(_dizor, _original, 1).ok());
  EXPECT_EQ(_flow->dst0().getVector(), made);
  EXPECT_EQ(_flow->panel().bitmapData, &_flow->dst0());
  EXPECT_EQ(save.currentFrame(), 2);
}

// A picture that cannot be had: the panel stays closed with nothing to show or save, and the
// next opening tries again.
TEST_F(ShareFlowTest, APictureThatCannotBeMadeKeepsThePanelClosed) {
  // Takes the fixture's picture away, so that there is no earlier one to fall back on.
  _flow->setDst0({});
  _flow->markDirty();
  {
    // Makes pictures of exactly 40 by 30 fail for as long as this object lives. The block ends
    // before the second opening, which can then succeed.
    const PictureFaults noFullSize([](int w, int h) { return w == 40 && h == 30; });
    _flow->beginOpening();
    const Status opened = _flow->open(_dizor, _original, 1);
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().message.find("40 x 30"), std::string::npos) << opened.error().message;
    EXPECT_FALSE(_flow->sharing());
    EXPECT_TRUE(_flow->dst0().empty());
    EXPECT_EQ(_flow->panel().bitmapData, nullptr);
    // The mark must survive the failure, since it tells the next opening that a render is still
    // due.
    EXPECT_EQ(_flow->finalRenderDirty(), 1);
  }
  ASSERT_TRUE(_flow->open(_dizor, _original, 1).ok());
  EXPECT_EQ(_flow->dst0().width(), 40);
}

TEST_F(ShareFlowTest, TheSavedSignBlinksEightFramesOnEightOffThenLeaves) {
  DisplayObjectContainer shell;
  _flow->showSaved(shell);
  EXPECT_EQ(_flow->okSign().parent(), &shell);
  EXPECT_EQ(_savedTimeOut, ShareFlow::GALLERY_CONFIRM_FRAMES);
  std::vector<bool> shown;
  // Counts down to 0 and notes after each step whether the sign is both attached to the shell and
  // visible.
  while (_savedTimeOut > 0) {
    _flow->stepSaved(shell);
    shown.push_back(_flow->okSign().parent() == &shell && _flow->okSign().visible());
  }
  ASSERT_EQ(shown.size(), static_cast<size_t>(ShareFlow::GALLERY_CONFIRM_FRAMES));
  for (size_t i = 0; i < shown.size(); ++i) {
    // The count left after step i. The first step leaves one less than the full number and the
    // last leaves 0.
    const int left = ShareFlow::GALLERY_CONFIRM_FRAMES - 1 - static_cast<int>(i);
    // The lowest four bits run from 15 to 0: on for 15 to 8, off for 7 to 0. The countdown thus
    // ends with eight dark frames.
    EXPECT_EQ(shown[i], (left & 15) > 7) << "frame " << i;
  }
  // One more step at 0 removes the sign and sets the countdown to -1, the value it has when no
  // sign is due.
  _flow->stepSaved(shell);
  EXPECT_EQ(_savedTimeOut, -1);
  EXPECT_EQ(_flow->okSign().parent(), nullptr);
}

TEST_F(ShareFlowTest, ExportsTheArchiveUnderItsNumberAndNamesTheStyleInTheMail) {
  const struct {
    const char* what;
    bool mail;
  } cases[] = {{"with a mail program", true}, {"without one", false}};
  const std::filesystem::path folder = _dir / "Documents" / "Vexelon";
  int64_t number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    _services.mail.supported = c.mail;
    _services.mail.sent.clear();
    const std::optional<int> failed =
        _flow->exportPDF(_flow->dst0(), _dizor, 1, ExportStyle{"SCHEMATIC", 1, 0});
    // An empty result means success; a value would be the error code.
    EXPECT_FALSE(failed.has_value());
    ++number;
    // The file takes the counter's new value, so the first export is number 1 and the second 2,
    // whether or not there is a mail program.
    const std::filesystem::path zip =
        folder / ("Vexelon_EXPORT_" + std::to_string(number) + ".zip");
    EXPECT_TRUE(std::filesystem::exists(zip));
    EXPECT_EQ(_store->getInt(PDFExport::COUNTER_KEY), number);
    if (c.mail) {
      ASSERT_EQ(_services.mail.sent.size(), 1U);
      EXPECT_EQ(_services.mail.sent[0].attachmentPath, zip.string());
      EXPECT_NE(_services.mail.sent[0].body.find("SCHEMATIC ( modified )"), std::string::npos);
    } else {
      EXPECT_TRUE(_services.mail.sent.empty());
      // Without a mail program the user is told where the file went. Only the first line is
      // compared, as the rest depends on the scratch folder.
      EXPECT_EQ(noticeText().rfind("PDF SAVED IN\n", 0), 0U) << noticeText();
    }
  }
}

TEST_F(ShareFlowTest, AnArchiveThatCannotLandGivesTheCodeAndKeepsTheCounter) {
  // The export folder is a file: nothing can be written under it.
  const std::filesystem::path blocked = _dir / "blocked";
  ASSERT_TRUE(writeFileAtomically(blocked.string(), std::vector<uint8_t>{'x'}).ok());
  // Sends the export into a path that is a plain file, so no folder can be made there.
  _store->setString(ShareFlow::SETTING_EXPORT_FOLDER, blocked.string());
  _services.mail.supported = true;
  const std::optional<int> failed =
      _flow->exportPDF(_flow->dst0(), _dizor, 1, ExportStyle{"ZOZAZOVOVAD", 0, 0});
  EXPECT_EQ(failed, GalleryErrorCode::IO_ERROR);
  EXPECT_TRUE(_services.mail.sent.empty());
  // A failed export uses up no number, so the next one that succeeds leaves no gap.
  EXPECT_EQ(_store->getInt(PDFExport::COUNTER_KEY), 0);
}

}  // namespace
}  // namespace vexelon::testing
