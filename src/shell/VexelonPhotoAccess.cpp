// The shell's side of the photo's way in: the intake wired to the gallery and the camera, and
// the warning and error banner the gallery's errors show.
#include <string>

#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/services/GalleryErrorCode.h"
#include "platform/services/GalleryFailure.h"
#include "platform/services/Services.h"
#include "shell/Vexelon.h"
#include "ui/Console.h"
#include "ui/Razarava.h"

namespace vexelon {

// --- wiring ---

void Vexelon::initGallery() {
  PhotoGallery& gallery = _services.photoGallery();
  // The decoder answers between frames, before the editor's frame loop exists too.
  _stageListeners.push_back(
      stage()->addEventListener(Event::ENTER_FRAME, [this](Event&) { _photoIntake->tick(); }));
  // The destructor asks _galleryErrors for this gallery again in order to clear its onComplete, so
  // the attachment has to last as long as the shell does.
  _galleryErrors.attach(gallery);
  _photoIntake->attachGallery(gallery, *bLoadPhoto, stage());
  // A gallery that cannot browse gets no photo handler. The share panel's handler does not depend
  // on this return, because initShareFlow() sets it under a test of its own.
  if (!gallery.supportsBrowse()) return;
  _galleryErrors.setPhotoHandler([this](int code, const GalleryFailure& failure) {
    _photoIntake->onCameraRollError(code, failure);
  });
}

void Vexelon::initCamera() {
  // A false answer means the intake did not take the camera button, so the shell looks after its
  // presses here.
  if (!_photoIntake->attachCamera(_services.cameraCapture(), *bTakePicture)) {
    // Dimmed like the share panel's missing services; its presses stop here, doing nothing.
    bTakePicture->setAlpha(DIMMED_ALPHA);
    bTakePicture->addEventListener(Event::MOUSE_DOWN, [](Event& e) { e.stopPropagation(); });
  }
}

void Vexelon::assertFullScreen() {
  // stage() is null while the shell is off the stage, and then nothing is done.
  if (Stage* s = stage()) Razarava::removeIOSStatusBar(*s);
}

// --- gallery errors that are not a photo's ---

void Vexelon::showGalleryError(int code, const GalleryFailure& failure) {
  // The action is tested before the code because IO_ERROR and NO_SPACE are handled on both paths
  // with different texts. A failed save names the folder of the path that failed, while the
  // branches below have only the gallery's own location to go by.
  if (failure.action == GalleryFailure::Action::Save) {
    showSaveError(code, failure);
  } else if (code == GalleryErrorCode::IO_ERROR) {
    PhotoGallery& gallery = _services.photoGallery();
    showWarning(std::string(SAVE_WARNING_TEXT) + shortFolderName(gallery.location()) + ".");
  } else if (code == GalleryErrorCode::NO_SPACE) {
    showErrorMessage(NOT_ENOUGH_SPACE);
  } else {
    showErrorMessage("ERROR #" + std::to_string(code));
  }
}

void Vexelon::showSaveError(int code, const GalleryFailure& failure) {
  // The folder and the reason both come from the failure itself, so the message fits the file that
  // was being written even when that is not the gallery's current location.
  const std::string folder = shortFolderName(failure.path);
  if (code == GalleryErrorCode::IO_ERROR) {
    showWarning(std::string(SAVE_WARNING_TEXT) + folder + ":\n" + failure.reason + ".");
  } else if (code == GalleryErrorCode::NO_SPACE) {
    showErrorMessage(std::string(NO_DISK_SPACE) + folder + "\n" + failure.reason);
  } else {
    // A code without a text of its own is shown as a number: code 7 for the folder Pictures gives
    // "ERROR #7: THE PICTURE WAS NOT SAVED IN Pictures", with the reason on the next line.
    showErrorMessage("ERROR #" + std::to_string(code) + ": THE PICTURE WAS NOT SAVED IN " + folder +
                     "\n" + failure.reason);
  }
}

// --- warning and error banner ---

void Vexelon::showWarning(const std::string& text) {
  // One warning shows at a time. The pointer doubles as the "already up" flag, so a further
  // warning is dropped until removeWarning() resets it.
  if (_warningCameraRollSave) return;
  _warningCameraRollSave = createAsset("WarningCameraRollSave");
  if (auto* tf = _warningCameraRollSave->getChild<TextField>("tf")) tf->setText(text);
  _warningCameraRollSave->setMouseEnabled(false);
  _warningCameraRollSave->setPosition(fsw / 2, fsh / 2);
  addChild(_warningCameraRollSave);
  _warningRemoval = after(WARNING_SECONDS, [this] { removeWarning(); });
}

void Vexelon::removeWarning() {
  // Nothing happens when no warning is up, so a repeated call does no harm. The reset below is
  // what lets the next warning through.
  if (!_warningCameraRollSave) return;
  if (_warningCameraRollSave->parent() == this) removeChild(*_warningCameraRollSave);
  _warningCameraRollSave.reset();
}

void Vexelon::showErrorMessage(const std::string& text, bool invitesReport) {
  _errorMessageText->setText(text);
  // The visibility set here is also read back by onClickErrorMessage() to decide whether a press
  // starts a mail, so it has to be set for each message and not left from the one before.
  _supportMessage->setVisible(invitesReport);
  // On top of everything of the application's.
  if (_errorMessage->parent() == this) removeChild(*_errorMessage);
  // A child that is added goes to the end of the list and is drawn last, which is why a banner
  // already up is taken off first.
  addChild(_errorMessage);
  // The height is read after the text is set. With a stage 800 high and a banner 100 high, y
  // becomes 700.
  _errorMessage->setPosition(fsw / 2, fsh - _errorMessage->height());
  after(ERROR_MESSAGE_SECONDS, [this] { removeErrorMessage(); });
}

void Vexelon::onClickErrorMessage(Event& e) {
  e.stopPropagation();
  MailComposer& mail = _services.mailComposer();
  if (_supportMessage->visible() && mail.isSupported()) {
    MailMessage message;
    message.to = _supportAddress;
    message.subject = BUG_REPORT_SUBJECT;
    message.body = _errorMessageText->text();
    // A mail that cannot be composed is only logged, and the banner still comes down below.
    if (const Status sent = mail.compose(message); !sent) Console::log(sent.error().message);
  }
  removeErrorMessage();
}

void Vexelon::removeErrorMessage() {
  // Both the timer and a press lead here, so the banner may be off already; the parent test makes
  // the second call do nothing.
  if (_errorMessage->parent() == this) removeChild(*_errorMessage);
}

}  // namespace vexelon
