// The share flow: the final render, the share panel, the gallery save and the PDF mail.
#include <filesystem>
#include <system_error>

#include "Dizor.h"
#include "Vexelon.h"
#include "ass/AssetLibrary.h"
#include "platform/File.h"
#include "platform/display/MovieClip.h"
#include "platform/services/Services.h"
#include "platform/tween/TweenEngine.h"
#include "renderers/FinalRender.h"
#include "renderers/PDFExport.h"
#include "ui/ActivityIndicator.h"
#include "ui/Console.h"
#include "ui/Razarava.h"
#include "ui/SharePanelUI.h"

namespace vexelon {
namespace {

// The final render runs inside the delayed callback and holds up the thread until it returns. The
// wait before it lets frames pass in which the indicator can appear.
constexpr double SHARE_OPEN_DELAY_SECONDS = 0.5;
constexpr double SHARE_FADE_IN_SECONDS = 0.5;
constexpr uint32_t INDICATOR_BACKGROUND = 0x000000;
constexpr uint32_t INDICATOR_ICON = 0x00FFCC;
constexpr const char* GALLERY_NAME = "Vexelon";

}  // namespace

// Must run before the first final render, which uses _sharePanelUI without a null check. The
// callbacks capture a bare this, so none may fire once the shell is gone.
void Vexelon::initShareFlow() {
  PhotoGallery& gallery = _services.photoGallery();
  _sharePanelUI =
      std::make_shared<SharePanelUI>(createAsset("SharePanel"), &gallery, _services.shareSheet());
  _sharePanelUI->saveToGallery = [this](const BitmapData& bmd, PhotoGallery& cameraRoll) {
    saveBitmapDataToGallery(bmd, cameraRoll);
  };
  _sharePanelUI->exportPDF = [this](const BitmapData& bmd) { exportPDF(bmd); };
  _sharePanelUI->addEventListener(SharePanelUI::CLOSE, [this](Event& e) { onSharePanelClosed(e); });
  // A gallery that cannot add bitmaps gets no handlers, leaving whatever it had in place.
  if (gallery.supportsAddBitmap()) {
    gallery.onComplete = [this] {
      onBitmapDataAddedToGallery();
      _sharePanelUI->onSaveToGalleryFinished();
    };
    // Photo acquisition shows the banner for the code; the panel only locks its button.
    gallery.onError = [this](int code) {
      Console::log("gallery error " + std::to_string(code));
      _sharePanelUI->onSaveToGalleryFinished();
    };
  }
}

void Vexelon::onClickShare(Event& e) {
  if (canClick(e) == 0) return;
  activityIndicator->show(INDICATOR_BACKGROUND, INDICATOR_ICON);
  // The button stays on this frame for the whole time the panel is up; onSharePanelClosed() puts
  // it back on frame 1.
  bShare->gotoAndStop(2);
  setUIState(UI_STATE_HIDE_ALL);
  after(SHARE_OPEN_DELAY_SECONDS, [this] { onDelayedClickShare(); });
}

void Vexelon::onDelayedClickShare() {
  finalRender(_dst0);
  // The panel gets a pointer, not a copy, so _dst0 must stay alive while the panel can use it, and
  // a later final render changes the picture the panel refers to.
  _sharePanelUI->bitmapData = &_dst0;
  // While this is non-zero, onMouseUp() returns early, so releases over the canvas do nothing
  // until the panel closes.
  _sharePanelOpen = 1;
  activityIndicator->hide();
  addChild(_sharePanelUI);
  Razarava::uploadToGPU(_sharePanelUI.get());
  // The tween is given just its end value, 1, so the panel has to be made transparent first or
  // there would be no fade to see.
  _sharePanelUI->setAlpha(0);
  TweenOptions fade;
  fade.onComplete = [this] { onSharePanelIntroComplete(); };
  _engine.to(*_sharePanelUI, SHARE_FADE_IN_SECONDS, {{TweenProperty::Alpha, 1}}, std::move(fade));
}

// Ends what onDelayedClickShare() began: the upload made for the fade is released once the fade is
// over.
void Vexelon::onSharePanelIntroComplete() {
  Razarava::releaseFromGPU(_sharePanelUI.get());
}

void Vexelon::onSharePanelClosed(Event& /*e*/) {
  _sharePanelOpen = 0;
  bShare->gotoAndStop(1);
  setUIState(UI_STATE_SHOW_ALL_COLLAPSED);
}

// Renders only when the dirty flag is exactly 1. Otherwise dst keeps its pixels and the save lock
// its state, so sharing an unchanged picture twice costs one render. Callers must therefore pass
// the same bitmap each time: a different one would stay unfilled.
void Vexelon::finalRender(BitmapData& dst) {
  if (_finalRenderDirty != 1) return;
  _finalRenderDirty = 0;
  if (const Status rendered = finalRenderInto(*_dizor, _original0, scaleToOriginal, dst);
      !rendered) {
    Console::log(rendered.error().message);
  }
  _sharePanelUI->unlockSave();
}

void Vexelon::onBitmapDataAddedToGallery() {
  addChild(_okSign);
  // Counted in frames, not seconds. Another save sets it back to the full count, so the sign's
  // time starts over.
  bitmapAddedToGalleryConfirmTimeOut = GALLERY_CONFIRM_FRAMES;
  activityIndicator->hide();
}

// Returns without a result: success or failure arrives through the gallery handlers set in
// initShareFlow().
void Vexelon::saveBitmapDataToGallery(const BitmapData& bitmapData, PhotoGallery& cameraRoll) {
  cameraRoll.addBitmap(bitmapData, GALLERY_NAME);
}

// Only the bitmap's width and height are used here; the drawing itself comes from the engine that
// is passed along.
void Vexelon::exportPDF(const BitmapData& bitmapData) {
  const ExportStyle style{renderStyleName, renderMixMod, renderOutlineMod};
  Result<PDFExport::Archive> archive = PDFExport::run(
      *_dizor, bitmapData.width(), bitmapData.height(), scaleToOriginal, style, cookie);
  if (!archive) {
    Console::log(archive.error().message);
    return;
  }
  MailComposer& composer = _services.mailComposer();
  // Without a mail program nothing is sent; the counter has moved on all the same.
  if (!composer.isSupported()) return;
  const MailDraft draft = archive->mail();
  // The mail program attaches files, so the archive goes to disk first.
  std::filesystem::path folder = cookie.getString(SETTING_EXPORT_FOLDER, "");
  if (folder.empty()) {
    std::error_code ec;
    folder = std::filesystem::temp_directory_path(ec) / "Vexelon";
    // On failure temp_directory_path gives an empty path, which would make the folder a relative
    // "Vexelon" in the working directory, so the export stops here.
    if (ec) {
      Console::log("no folder for the PDF export: " + ec.message());
      return;
    }
  }
  std::error_code ec;
  // The error code is not tested, since a folder that could not be made shows up as a failed write
  // just below.
  std::filesystem::create_directories(folder, ec);
  const std::string path = (folder / draft.attachmentFileName).string();
  if (const Status written = writeFileAtomically(path, draft.attachment); !written) {
    Console::log(written.error().message);
    return;
  }
  MailMessage message;
  message.to = draft.recipient;
  message.subject = draft.subject;
  message.body = draft.body;
  // The body is plain text and the archive's type is in its name: xdg-email takes neither.
  message.attachmentPath = path;
  if (const Status sent = composer.compose(message); !sent) Console::log(sent.error().message);
}

}  // namespace vexelon
