// The share flow: the final render, the share panel, the gallery save and the PDF mail.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "ass/AssetLibrary.h"
#include "engine/Dizor.h"
#include "platform/base/File.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/services/GalleryErrorCode.h"
#include "platform/services/GalleryFailure.h"
#include "platform/services/Services.h"
#include "platform/services/UserFolder.h"
#include "platform/store/StoredCounter.h"
#include "platform/tween/TweenEngine.h"
#include "renderers/FinalRender.h"
#include "renderers/PDFExport.h"
#include "shell/Vexelon.h"
#include "ui/ActivityIndicator.h"
#include "ui/Console.h"
#include "ui/Razarava.h"
#include "ui/SharePanelUI.h"
#include "ui/ToolTipModule.h"

namespace vexelon {
namespace {

constexpr double SHARE_OPEN_DELAY_SECONDS = 0.5;
constexpr double SHARE_FADE_IN_SECONDS = 0.5;
constexpr uint32_t INDICATOR_BACKGROUND = 0x000000;
constexpr uint32_t INDICATOR_ICON = 0x00FFCC;
constexpr const char* GALLERY_NAME = "Vexelon";
constexpr const char* EXPORT_SUBFOLDER = "Vexelon";
constexpr const char* PDF_SAVED_IN = "PDF SAVED IN";
constexpr const char* SAVED_IN = "SAVED IN";
constexpr int SAVED_TOOLTIP_STYLE = 2;  // two lines
constexpr double SAVED_TOOLTIP_SECONDS = 4;
constexpr size_t TOOLTIP_LINE_CHARS = 30;

}  // namespace

// ~ for the home folder, the middle left out when it is too long for the tooltip's line.
std::string Vexelon::shortFolderName(std::string folder) {
  const std::string home = UserFolder::home();
  if (home != "/" && folder.size() > home.size() && folder.compare(0, home.size(), home) == 0 &&
      folder[home.size()] == '/') {
    std::string shown(1, '~');
    shown.append(folder, home.size(), std::string::npos);
    folder = std::move(shown);
  }
  if (folder.size() <= TOOLTIP_LINE_CHARS) return folder;
  // Cut between characters, never inside one.
  const auto continues = [&folder](size_t i) { return (folder[i] & 0xC0) == 0x80; };
  size_t head = (TOOLTIP_LINE_CHARS - 1) / 2;
  while (head > 0 && continues(head)) --head;
  size_t tail = folder.size() - (TOOLTIP_LINE_CHARS - 1) / 2;
  while (tail < folder.size() && continues(tail)) ++tail;
  std::string shortened = folder.substr(0, head);
  // NOLINTNEXTLINE(readability-suspicious-call-argument): from tail to the end, as meant.
  shortened.append("\u2026").append(folder, tail, std::string::npos);
  return shortened;
}

void Vexelon::initShareFlow() {
  PhotoGallery& gallery = _services.photoGallery();
  _sharePanelUI =
      std::make_shared<SharePanelUI>(createAsset("SharePanel"), &gallery, _services.shareSheet());
  _sharePanelUI->saveToGallery = [this](const BitmapData& bmd, PhotoGallery& cameraRoll) {
    saveBitmapDataToGallery(bmd, cameraRoll);
  };
  _sharePanelUI->exportPDF = [this](const BitmapData& bmd) { exportPDF(bmd); };
  _sharePanelUI->addEventListener(SharePanelUI::CLOSE, [this](Event& e) { onSharePanelClosed(e); });
  _services.mailComposer().onFinished = [this](const MailHandOff& handOff) {
    onMailHandOffFinished(handOff);
  };
  if (gallery.supportsAddBitmap()) {
    gallery.onComplete = [this, &gallery] {
      onBitmapDataAddedToGallery();
      _sharePanelUI->onSaveToGalleryFinished();
      std::string folder = gallery.savedFolder();
      if (folder.empty()) folder = gallery.location();
      if (!folder.empty()) showShareNotice(std::string(SAVED_IN) + "\n" + shortFolderName(folder));
    };
    // Photo acquisition's handler shows the warning or banner for the code first; a save that
    // failed leaves the button ready to try again, never showing "saved".
    gallery.onError = [this, &gallery, first = std::move(gallery.onError)](int code) {
      Console::log("gallery error " + std::to_string(code));
      const bool reading = gallery.failure().action == GalleryFailure::Action::Read;
      if (first) first(code);
      if (!reading) _sharePanelUI->unlockSave();
    };
  }
}

bool Vexelon::sharing() const {
  return _sharePanelOpen != 0 || _shareOpening;
}

void Vexelon::onClickShare(Event& e) {
  if (canClick(e) == 0) return;
  _shareOpening = true;
  activityIndicator->show(INDICATOR_BACKGROUND, INDICATOR_ICON);
  bShare->gotoAndStop(2);
  setUIState(UI_STATE_HIDE_ALL);
  after(SHARE_OPEN_DELAY_SECONDS, [this] { onDelayedClickShare(); });
}

void Vexelon::onDelayedClickShare() {
  finalRender(_dst0);
  _sharePanelUI->bitmapData = &_dst0;
  _sharePanelOpen = 1;
  _shareOpening = false;
  activityIndicator->hide();
  addChild(_sharePanelUI);
  Razarava::uploadToGPU(_sharePanelUI.get());
  _sharePanelUI->setAlpha(0);
  TweenOptions fade;
  fade.onComplete = [this] { onSharePanelIntroComplete(); };
  _engine.to(*_sharePanelUI, SHARE_FADE_IN_SECONDS, {{TweenProperty::Alpha, 1}}, std::move(fade));
}

void Vexelon::onSharePanelIntroComplete() {
  Razarava::releaseFromGPU(_sharePanelUI.get());
}

void Vexelon::onSharePanelClosed(Event& /*e*/) {
  _sharePanelOpen = 0;
  bShare->gotoAndStop(1);
  setUIState(UI_STATE_SHOW_ALL_COLLAPSED);
  if (_heldMedia) onMediaSelected(std::move(_heldMedia));
}

void Vexelon::finalRender(BitmapData& dst) {
  if (_finalRenderDirty != 1) return;
  _finalRenderDirty = 0;
  if (const Status rendered = finalRenderInto(*_dizor, _original0, scaleToOriginal, dst);
      !rendered) {
    Console::log(rendered.error().message);
  }
  _sharePanelUI->unlockSave();
}

// The archive stays where it was written; when the mail program did not take it, the user is
// told where that is.
void Vexelon::onMailHandOffFinished(const MailHandOff& handOff) {
  if (!handOff.output.empty()) Console::log("mail hand-off: " + handOff.output);
  if (handOff.outcome) return;
  Console::log("the mail was not handed over: " + handOff.outcome.error().message);
  if (handOff.message.attachmentPath.empty()) return;
  const std::string folder =
      std::filesystem::path(handOff.message.attachmentPath).parent_path().string();
  showShareNotice(std::string(PDF_SAVED_IN) + "\n" + shortFolderName(folder));
}

// Over the open panel the centre holds its buttons: the notice goes in the wider free band above
// or below it, made smaller if need be.
void Vexelon::showShareNotice(const std::string& text) {
  if (_sharePanelUI->parent() == nullptr) {
    _toolTipModule->show(text, SAVED_TOOLTIP_STYLE, SAVED_TOOLTIP_SECONDS);
    return;
  }
  const Bounds panel = _sharePanelUI->asset().getBounds(stage());
  const double above = std::max(0.0, panel.y);
  const double below = std::max(0.0, fsh - (panel.y + panel.height));
  const Bounds area =
      above >= below ? Bounds{0, 0, fsw, above} : Bounds{0, panel.y + panel.height, fsw, below};
  _toolTipModule->showIn(text, SAVED_TOOLTIP_STYLE, SAVED_TOOLTIP_SECONDS, area);
}

void Vexelon::onBitmapDataAddedToGallery() {
  addChild(_okSign);
  bitmapAddedToGalleryConfirmTimeOut = GALLERY_CONFIRM_FRAMES;
  activityIndicator->hide();
}

void Vexelon::saveBitmapDataToGallery(const BitmapData& bitmapData, PhotoGallery& cameraRoll) {
  cameraRoll.addBitmap(bitmapData, GALLERY_NAME);
}

// The archive is kept in the documents folder whatever happens next, so the user always has
// it; with a mail program it is attached from there.
void Vexelon::exportPDF(const BitmapData& bitmapData) {
  namespace fs = std::filesystem;
  fs::path folder = cookie.getString(SETTING_EXPORT_FOLDER, "");
  if (folder.empty()) folder = fs::path(_services.documentsFolder()) / EXPORT_SUBFOLDER;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // An archive of an earlier installation, of a reset counter or of another Vexelon saving at
  // the same moment is never replaced.
  std::string path;
  std::optional<Error> placeError;
  const auto place = [&](const PDFExport::Archive& a) -> Result<bool> {
    const std::string to = (folder / (a.baseName + ".zip")).string();
    Result<bool> landed = writeNewFile(to, a.zip);
    if (!landed) placeError = landed.error();
    if (landed && *landed) path = to;
    return landed;
  };
  const ExportStyle style{renderStyleName, renderMixMod, renderOutlineMod};
  const StoredCounter counter(cookie, PDFExport::COUNTER_KEY, PDFExport::COUNTER_NAME);
  Result<PDFExport::Archive> archive = PDFExport::run(
      *_dizor, bitmapData.width(), bitmapData.height(), scaleToOriginal, style, counter, place);
  if (!archive) {
    Console::log(archive.error().message);
    const int code =
        placeError ? GalleryErrorCode::fromFileError(*placeError) : GalleryErrorCode::IO_ERROR;
    showErrorMessage(code == GalleryErrorCode::NO_SPACE ? std::string(NOT_ENOUGH_SPACE)
                                                        : "ERROR #" + std::to_string(code));
    return;
  }
  const MailDraft draft = archive->mail();
  MailComposer& composer = _services.mailComposer();
  if (composer.isSupported()) {
    MailMessage message;
    message.to = draft.recipient;
    message.subject = draft.subject;
    message.body = draft.body;
    // The body is plain text and the archive's type is in its name: xdg-email takes neither.
    message.attachmentPath = path;
    const Status sent = composer.compose(message);
    if (sent) return;
    Console::log(sent.error().message);
  }
  showShareNotice(std::string(PDF_SAVED_IN) + "\n" + shortFolderName(folder.string()));
}

}  // namespace vexelon
