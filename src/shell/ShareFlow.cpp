#include "shell/ShareFlow.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/Dizor.h"
#include "platform/base/File.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/services/GalleryErrorCode.h"
#include "platform/services/Services.h"
#include "platform/services/UserFolder.h"
#include "platform/store/SettingsStore.h"
#include "platform/store/StoredCounter.h"
#include "platform/tween/TweenEngine.h"
#include "renderers/FinalRender.h"
#include "ui/Console.h"
#include "ui/Razarava.h"
#include "ui/SharePanelUI.h"
#include "ui/ToolTipModule.h"

namespace vexelon {
namespace {

constexpr double SHARE_FADE_IN_SECONDS = 0.5;
constexpr const char* EXPORT_SUBFOLDER = "Vexelon";
constexpr const char* PDF_SAVED_IN = "PDF SAVED IN";
constexpr const char* SAVED_IN = "SAVED IN";
constexpr int SAVED_TOOLTIP_STYLE = 2;  // two lines
constexpr double SAVED_TOOLTIP_SECONDS = 4;
constexpr size_t TOOLTIP_LINE_CHARS = 30;

}  // namespace

ShareFlow::ShareFlow(Services& services, SettingsStore& cookie, TweenEngine& tweens,
                     ShellState shell)
    : _services(services), _cookie(cookie), _tweens(tweens), _shell(shell) {}

void ShareFlow::init(std::shared_ptr<SharePanelUI> panel, ToolTipModule& toolTips) {
  _sharePanelUI = std::move(panel);
  _toolTips = &toolTips;
}

// ~ for the home folder, the middle left out when it is too long for the tooltip's line.
std::string ShareFlow::shortFolderName(std::string folder) {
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

Status ShareFlow::open(Dizor& dizor, const BitmapData& original0, double scaleToOriginal) {
  _shareOpening = false;
  if (Status rendered = finalRender(_dst0, dizor, original0, scaleToOriginal); !rendered) {
    return rendered;
  }
  _sharePanelUI->bitmapData = &_dst0;
  _sharePanelOpen = 1;
  return Ok{};
}

void ShareFlow::closed() {
  _sharePanelOpen = 0;
  _sharePanelUI->bitmapData = nullptr;
  _dst0.dispose();
}

void ShareFlow::fadeIn(DisplayObjectContainer& shell, std::function<void()> introComplete) {
  shell.addChild(_sharePanelUI);
  Razarava::uploadToGPU(_sharePanelUI.get());
  _sharePanelUI->setAlpha(0);
  TweenOptions fade;
  fade.onComplete = std::move(introComplete);
  _tweens.to(*_sharePanelUI, SHARE_FADE_IN_SECONDS, {{TweenProperty::Alpha, 1}}, std::move(fade));
}

void ShareFlow::introComplete() {
  Razarava::releaseFromGPU(_sharePanelUI.get());
}

Status ShareFlow::finalRender(BitmapData& dst, Dizor& dizor, const BitmapData& original0,
                              double scaleToOriginal) {
  const bool outOfDate = _finalRenderDirty == 1;
  if (!outOfDate && !dst.empty()) return Ok{};
  _finalRenderDirty = 0;
  if (Status rendered = finalRenderInto(dizor, original0, scaleToOriginal, dst); !rendered) {
    Console::log(rendered.error().message);
    // Half a picture is never shown nor saved.
    dst.dispose();
    _finalRenderDirty = 1;
    return rendered;
  }
  // The same picture made again after its release is nothing new to save.
  if (outOfDate) _sharePanelUI->unlockSave();
  return Ok{};
}

void ShareFlow::showSaved(DisplayObjectContainer& shell) {
  shell.addChild(_okSign);
  _shell.savedConfirmTimeOut = GALLERY_CONFIRM_FRAMES;
}

// Eight frames on, eight off.
void ShareFlow::stepSaved(DisplayObjectContainer& shell) {
  int& count = _shell.savedConfirmTimeOut;
  if (count > 0) {
    --count;
    const bool shown = (count & 15) > 7;
    if (shown && _okSign->parent() != &shell) shell.addChild(_okSign);
    _okSign->setVisible(shown);
  } else if (count == 0) {
    count = -1;
    if (_okSign->parent() == &shell) shell.removeChild(*_okSign);
  }
}

void ShareFlow::saveFinished(PhotoGallery& gallery) {
  _sharePanelUI->onSaveToGalleryFinished();
  std::string folder = gallery.savedFolder();
  if (folder.empty()) folder = gallery.location();
  if (!folder.empty()) showNotice(std::string(SAVED_IN) + "\n" + shortFolderName(folder));
}

void ShareFlow::saveFailed() {
  _sharePanelUI->unlockSave();
}

// The archive stays where it was written; when the mail program did not take it, the user is
// told where that is.
void ShareFlow::mailHandOffFinished(const MailHandOff& handOff) {
  if (!handOff.output.empty()) Console::log("mail hand-off: " + handOff.output);
  if (handOff.outcome) return;
  Console::log("the mail was not handed over: " + handOff.outcome.error().message);
  if (handOff.message.attachmentPath.empty()) return;
  const std::string folder =
      std::filesystem::path(handOff.message.attachmentPath).parent_path().string();
  showNotice(std::string(PDF_SAVED_IN) + "\n" + shortFolderName(folder));
}

// Over the open panel the centre holds its buttons: the notice goes in the wider free band above
// or below it, made smaller if need be.
void ShareFlow::showNotice(const std::string& text) {
  if (_sharePanelUI->parent() == nullptr) {
    _toolTips->show(text, SAVED_TOOLTIP_STYLE, SAVED_TOOLTIP_SECONDS);
    return;
  }
  const double fsw = _shell.screenWidth;
  const double fsh = _shell.screenHeight;
  const Bounds panel = _sharePanelUI->asset().getBounds(_sharePanelUI->stage());
  const double above = std::max(0.0, panel.y);
  const double below = std::max(0.0, fsh - (panel.y + panel.height));
  const Bounds area =
      above >= below ? Bounds{0, 0, fsw, above} : Bounds{0, panel.y + panel.height, fsw, below};
  _toolTips->showIn(text, SAVED_TOOLTIP_STYLE, SAVED_TOOLTIP_SECONDS, area);
}

Result<PDFExport::Archive> ShareFlow::writeArchive(Dizor& dizor, const BitmapData& bitmapData,
                                                   double scaleToOriginal, const ExportStyle& style,
                                                   const PDFExport::Place& place) {
  const StoredCounter counter(_cookie, PDFExport::COUNTER_KEY, PDFExport::COUNTER_NAME);
  return PDFExport::run(dizor, bitmapData.width(), bitmapData.height(), scaleToOriginal, style,
                        counter, place);
}

// The archive is kept in the documents folder whatever happens next, so the user always has
// it; with a mail program it is attached from there.
std::optional<int> ShareFlow::exportPDF(const BitmapData& bitmapData, Dizor& dizor,
                                        double scaleToOriginal, const ExportStyle& style) {
  namespace fs = std::filesystem;
  fs::path folder = _cookie.getString(SETTING_EXPORT_FOLDER, "");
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
  Result<PDFExport::Archive> archive =
      writeArchive(dizor, bitmapData, scaleToOriginal, style, place);
  if (!archive) {
    Console::log(archive.error().message);
    return placeError ? GalleryErrorCode::fromFileError(*placeError) : GalleryErrorCode::IO_ERROR;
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
    if (sent) return std::nullopt;
    Console::log(sent.error().message);
  }
  showNotice(std::string(PDF_SAVED_IN) + "\n" + shortFolderName(folder.string()));
  return std::nullopt;
}

}  // namespace vexelon
