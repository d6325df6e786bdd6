// The share flow's wiring: the share button, the panel's events and the services' answers.
#include <ctime>

#include "ass/AssetLibrary.h"
#include "platform/display/MovieClip.h"
#include "platform/services/GalleryErrorCode.h"
#include "platform/services/GalleryFailure.h"
#include "platform/services/Services.h"
#include "shell/Vexelon.h"
#include "ui/ActivityIndicator.h"
#include "ui/Console.h"
#include "ui/SharePanelUI.h"

namespace vexelon {
namespace {

constexpr double SHARE_OPEN_DELAY_SECONDS = 0.5;
constexpr uint32_t INDICATOR_BACKGROUND = 0x000000;
constexpr uint32_t INDICATOR_ICON = 0x00FFCC;
constexpr const char* GALLERY_NAME = "Vexelon";

}  // namespace

void Vexelon::initShareFlow() {
  PhotoGallery& gallery = _services.photoGallery();
  auto panel =
      std::make_shared<SharePanelUI>(createAsset("SharePanel"), &gallery, _services.shareSheet());
  _shareFlow.init(panel, *_toolTipModule);
  panel->saveToGallery = [this](const BitmapData& bmd, PhotoGallery& cameraRoll) {
    saveBitmapDataToGallery(bmd, cameraRoll);
  };
  panel->exportPDF = [this](const BitmapData& bmd) { exportPDF(bmd); };
  // The panel asks each time it needs to know, so it sees the present state of the save and not a
  // copy from set-up.
  panel->busy = [this] { return _saveAs.busy(); };
  // The panel's bitmap is ignored because saveAsArt() takes the picture from the share flow
  // itself.
  panel->offerSaveAs([this](const BitmapData& /*bmd*/) { startSaveAs(); },
                     [this] {
                       // The size is stepped first and shown second, so the panel shows the
                       // divisor the next save will use.
                       _saveAs.cycleSize();
                       _shareFlow.panel().showSaveSize(_saveAs.divisor());
                     });
  panel->showSaveSize(_saveAs.divisor());
  panel->addEventListener(SharePanelUI::CLOSE, [this](Event& e) { onSharePanelClosed(e); });
  // The composer outlives the shell, so the destructor has to clear this callback again.
  _services.mailComposer().onFinished = [this](const MailHandOff& handOff) {
    onMailHandOffFinished(handOff);
  };
  if (gallery.supportsAddBitmap()) {
    // The gallery is captured by reference, which holds because the services outlive the shell.
    // The destructor clears this callback too.
    gallery.onComplete = [this, &gallery] {
      onBitmapDataAddedToGallery();
      _shareFlow.saveFinished(gallery);
    };
    // After the photo flow's warning or banner for the code: a save that failed leaves the
    // button ready to try again, never showing "saved".
    _galleryErrors.setShareHandler([this](int code, const GalleryFailure& /*failure*/) {
      Console::log("gallery error " + std::to_string(code));
      _shareFlow.saveFailed();
    });
  }
}

void Vexelon::onClickShare(Event& e) {
  if (canClick(e) == 0) return;
  _shareFlow.beginOpening();
  activityIndicator->show(INDICATOR_BACKGROUND, INDICATOR_ICON);
  bShare->gotoAndStop(2);
  setUIState(UI_STATE_HIDE_ALL);
  // The opening is put off so that frames can run in between and the busy sign is drawn before
  // open() starts its work.
  after(SHARE_OPEN_DELAY_SECONDS, [this] { onDelayedClickShare(); });
}

void Vexelon::onDelayedClickShare() {
  // The result decides between two ways on: a failure goes through endSharing() to the editor, a
  // success fades the panel in and reports back through onSharePanelIntroComplete().
  const Status opened = _shareFlow.open(*_dizor, _original0, scaleToOriginal);
  activityIndicator->hide();
  if (!opened) {
    // Back to the editor as if the panel had been closed, and the banner says why.
    endSharing();
    showErrorMessage(std::string(FINAL_RENDER_FAILED) + opened.error().message);
    return;
  }
  _shareFlow.fadeIn(*this, [this] { onSharePanelIntroComplete(); });
}

void Vexelon::onSharePanelIntroComplete() {
  _shareFlow.introComplete();
}

void Vexelon::onSharePanelClosed(Event& /*e*/) {
  endSharing();
}

void Vexelon::endSharing() {
  // Takes back what onClickShare() did, the button's frame and the hidden controls, and then tells
  // the intake that sharing is over. Closing the panel and failing to open it both come through
  // here, so the two leave the same state.
  _shareFlow.closed();
  bShare->gotoAndStop(1);
  setUIState(UI_STATE_SHOW_ALL_COLLAPSED);
  _photoIntake->onShareClosed();
}

Status Vexelon::finalRender(BitmapData& dst) {
  return _shareFlow.finalRender(dst, *_dizor, _original0, scaleToOriginal);
}

SaveAsFlow::Art Vexelon::saveAsArt() {
  // The first two members are plain pointers to the share flow's picture and the engine, which
  // this value does not keep alive. It is built anew for each call, so the pointers and sizes are
  // current.
  return {&_shareFlow.dst0(), _dizor.get(), _original0.width(), _original0.height(),
          scaleToOriginal};
}

void Vexelon::startSaveAs() {
  if (Status started = _saveAs.start(saveAsArt(), std::time(nullptr)); !started) {
    showErrorMessage(std::string(SAVE_AS_FAILED) + started.error().message);
    return;
  }
  stepSaveAs();
}

void Vexelon::stepSaveAs() {
  // Nothing is done when no save is under way, so it can be called at any time.
  if (!_saveAs.busy()) return;
  // An empty optional means the save is still going on. A filled one holds either the path that
  // was written or the error that ended it.
  std::optional<Result<std::string>> finished = _saveAs.poll(saveAsArt());
  // The sign shows only while the file is being written and goes off once there is a result. A
  // save that is neither writing nor finished leaves the sign as it was.
  if (_saveAs.writing()) {
    activityIndicator->show(INDICATOR_BACKGROUND, INDICATOR_ICON);
  } else if (finished) {
    activityIndicator->hide();
  }
  if (!finished) return;
  // Pictures and projects share this one flow, so the kind of save picks the texts below.
  const bool project = _saveAs.saving() == FileChooser::Saving::Project;
  if (!*finished) {
    showErrorMessage(std::string(project ? PROJECT_SAVE_FAILED : SAVE_AS_FAILED) +
                     finished->error().message);
    return;
  }
  // Kept so that the next saveProject() can pass it to startProject(). A picture's path is not
  // kept, and a failed save has returned before this and leaves the old path.
  if (project) _projectPath = finished->value();
  _shareFlow.showNotice(std::string(project ? PROJECT_SAVED_AS : SAVED_AS) + "\n" +
                        shortFolderName(finished->value()));
}

void Vexelon::onMailHandOffFinished(const MailHandOff& handOff) {
  _shareFlow.mailHandOffFinished(handOff);
}

void Vexelon::onBitmapDataAddedToGallery() {
  _shareFlow.showSaved(*this);
  activityIndicator->hide();
}

void Vexelon::saveBitmapDataToGallery(const BitmapData& bitmapData, PhotoGallery& cameraRoll) {
  // The outcome is not known here: it comes back through the gallery's onComplete or the share
  // handler, both set in initShareFlow().
  cameraRoll.addBitmap(bitmapData, GALLERY_NAME);
}

void Vexelon::exportPDF(const BitmapData& bitmapData) {
  // The optional holds an error code, and an empty one means there is nothing to report. NO_SPACE
  // has its own text; another code, say 7, shows as "ERROR #7".
  const std::optional<int> failed =
      _shareFlow.exportPDF(bitmapData, *_dizor, scaleToOriginal, _stylePanel.exportStyle());
  if (!failed) return;
  showErrorMessage(*failed == GalleryErrorCode::NO_SPACE ? std::string(NOT_ENOUGH_SPACE)
                                                         : "ERROR #" + std::to_string(*failed));
}

}  // namespace vexelon
