// The ways a photo comes in: the gallery and camera buttons with their permission gates, the
// screens they open, their cancel and error paths, and the warning and error banner the gallery's
// errors show.
#include <exception>
#include <filesystem>
#include <string>

#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/raster/ImageLoader.h"
#include "platform/services/GalleryErrorCode.h"
#include "platform/services/GalleryFailure.h"
#include "platform/services/PermissionStatus.h"
#include "platform/services/Services.h"
#include "platform/tween/TweenEngine.h"
#include "shell/Vexelon.h"
#include "ui/ActivityIndicator.h"
#include "ui/Console.h"
#include "ui/Razarava.h"
#include "ui/ToolTipModule.h"

namespace vexelon {

namespace {

constexpr int OPEN_SCREEN_FRAMES = 4;
constexpr int ALERT_STYLE = 2;
constexpr double ALERT_SECONDS = 2;
constexpr int BROWSE_WIDTH = 256;
constexpr int BROWSE_HEIGHT = 512;

bool granted(const std::string& status) {
  return status == PermissionStatus::GRANTED;
}
bool denied(const std::string& status) {
  return status == PermissionStatus::DENIED;
}

}  // namespace

// --- wiring ---

void Vexelon::initGallery() {
  PhotoGallery& gallery = _services.photoGallery();
  _cameraRoll = &gallery;
  // The decoder answers between frames, before the editor's frame loop exists too.
  _stageListeners.push_back(stage()->addEventListener(Event::ENTER_FRAME, [this](Event&) {
    _closedScreen.reset();
    if (_imgLoader) _imgLoader->poll();
  }));
  if (!gallery.supportsBrowse()) return;
  const Bounds b = bLoadPhoto->getBounds(stage());
  _camRollLoadOptions.anchor = Rect{static_cast<int>(b.x), static_cast<int>(b.y),
                                    static_cast<int>(b.width), static_cast<int>(b.height)};
  _camRollLoadOptions.preferredWidth = BROWSE_WIDTH;
  _camRollLoadOptions.preferredHeight = BROWSE_HEIGHT;
  gallery.onPermissionStatus = [this](const std::string& status) {
    onCameraRollPermissionStatus(status);
  };
  gallery.onSelect = [this](std::shared_ptr<MediaHandle> media) {
    onMediaSelected(std::move(media));
  };
  gallery.onCancel = [this] { onCamRollLoadCancel(); };
  gallery.onError = [this](int code) { onCameraRollError(code); };
  bLoadPhoto->addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickLoadFromGallery(e); });
}

void Vexelon::initCamera() {
  CameraCapture& camera = _services.cameraCapture();
  if (!camera.isSupported()) {
    // Dimmed like the share panel's missing services; its presses stop here, doing nothing.
    bTakePicture->setAlpha(DIMMED_ALPHA);
    bTakePicture->addEventListener(Event::MOUSE_DOWN, [](Event& e) { e.stopPropagation(); });
    return;
  }
  _camUI = &camera;
  camera.onPermissionStatus = [this](const std::string& status) {
    onCameraUIPermissionStatus(status);
  };
  camera.onComplete = [this](std::shared_ptr<MediaHandle> media) {
    onCamUIComplete(std::move(media));
  };
  camera.onCancel = [this] { onCamUICancel(); };
  camera.onError = [this](const std::string& message) { onCamUIError(message); };
  bTakePicture->addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickTakePicture(e); });
}

TweenId Vexelon::afterFrames(int frames, std::function<void()> callBack) {
  std::erase_if(_calls, [this](TweenId id) { return !_engine.isScheduled(id); });
  const TweenId id = _engine.delayedCallFrames(frames, std::move(callBack));
  _calls.push_back(id);
  return id;
}

void Vexelon::assertFullScreen() {
  if (Stage* s = stage()) Razarava::removeIOSStatusBar(*s);
}

// What every cancel and error of the camera or the gallery does.
void Vexelon::endPlatformScreen(MovieClip& button) {
  assertFullScreen();
  activityIndicator->hide();
  button.gotoAndStop(1);
  _screenInFront = false;
  dispatchEvent(Event(RESUME_TUTORIAL));
}

// --- camera ---

void Vexelon::onClickTakePicture(Event& e) {
  e.stopPropagation();
  // One photo at a time, and none under the open share panel.
  if (acquiring() || sharing()) return;
  if (granted(_camUI->permissionStatus())) {
    takePicture();
  } else if (denied(_cameraRoll->permissionStatus())) {
    showPhotoAccessPermissionAlert();
  } else {
    requestCameraPermission();
  }
}

void Vexelon::requestCameraPermission() {
  try {
    _camUI->requestPermission();
  } catch (const std::exception& error) {
    Console::log(std::string("camera permission: ") + error.what());
  }
}

void Vexelon::onCameraUIPermissionStatus(const std::string& status) {
  if (granted(status)) {
    if (!acquiring()) takePicture();
  } else if (denied(status) || denied(_cameraRoll->permissionStatus())) {
    showPhotoAccessPermissionAlert();
  } else {
    requestCameraPermission();
  }
}

void Vexelon::takePicture() {
  bTakePicture->setAlpha(1);
  bTakePicture->gotoAndStop(2);
  _screenInFront = true;
  dispatchEvent(Event(PAUSE_TUTORIAL));
  _screenPending = true;
  afterFrames(OPEN_SCREEN_FRAMES, [this] { onDelayedTakePicture(); });
}

void Vexelon::onDelayedTakePicture() {
  _screenPending = false;
  _touchDelay = 0;
  _camUI->launch(CameraCapture::IMAGE);
  openCameraPreview();
}

void Vexelon::onCamUIComplete(std::shared_ptr<MediaHandle> media) {
  closeCameraPreview();
  onMediaSelected(std::move(media));
}

void Vexelon::onCamUICancel() {
  closeCameraPreview();
  endPlatformScreen(*bTakePicture);
  onResize();
}

void Vexelon::onCamUIError(const std::string& message) {
  Console::log("camera: " + message);
  closeCameraPreview();
  endPlatformScreen(*bTakePicture);
}

// --- gallery ---

void Vexelon::onClickLoadFromGallery(Event& e) {
  e.stopPropagation();
  if (acquiring() || sharing()) return;
  const std::string status = _cameraRoll->permissionStatus();
  if (granted(status)) {
    loadFromGallery();
  } else if (denied(status)) {
    showPhotoAccessPermissionAlert();
  } else {
    requestGalleryPermission();
  }
}

void Vexelon::requestGalleryPermission() {
  try {
    _cameraRoll->requestPermission();
  } catch (const std::exception& error) {
    Console::log(std::string("photo permission: ") + error.what());
  }
}

void Vexelon::onCameraRollPermissionStatus(const std::string& status) {
  if (granted(status)) {
    if (!acquiring()) loadFromGallery();
  } else if (denied(status)) {
    showPhotoAccessPermissionAlert();
  } else {
    requestGalleryPermission();
  }
}

void Vexelon::loadFromGallery() {
  bLoadPhoto->setAlpha(1);
  bLoadPhoto->gotoAndStop(2);
  _screenInFront = true;
  dispatchEvent(Event(PAUSE_TUTORIAL));
  _screenPending = true;
  afterFrames(OPEN_SCREEN_FRAMES, [this] { onDelayedLoadFromGallery(); });
}

void Vexelon::onDelayedLoadFromGallery() {
  _screenPending = false;
  _touchDelay = 0;
  if (_cameraRoll->needsOwnPicker()) {
    openPhotoPicker();
  } else {
    _cameraRoll->browseForImage(_camRollLoadOptions);
  }
}

void Vexelon::onCamRollLoadCancel() {
  endPlatformScreen(*bLoadPhoto);
  onResize();
}

void Vexelon::onCameraRollError(int code) {
  const GalleryFailure failure = _cameraRoll->failure();
  if (failure.action == GalleryFailure::Action::Read) {
    showPhotoReadError(failure.path, failure.reason);
  } else if (failure.action == GalleryFailure::Action::Save) {
    showSaveError(code, failure);
  } else if (code == GalleryErrorCode::IO_ERROR) {
    showWarning(std::string(SAVE_WARNING_TEXT) + shortFolderName(_cameraRoll->location()) + ".");
  } else if (code == GalleryErrorCode::NO_SPACE) {
    showErrorMessage(NOT_ENOUGH_SPACE);
  } else {
    showErrorMessage("ERROR #" + std::to_string(code));
  }
  endPlatformScreen(*bLoadPhoto);
}

void Vexelon::showSaveError(int code, const GalleryFailure& failure) {
  const std::string folder = shortFolderName(failure.path);
  if (code == GalleryErrorCode::IO_ERROR) {
    showWarning(std::string(SAVE_WARNING_TEXT) + folder + ":\n" + failure.reason + ".");
  } else if (code == GalleryErrorCode::NO_SPACE) {
    showErrorMessage(std::string(NO_DISK_SPACE) + folder + "\n" + failure.reason);
  } else {
    showErrorMessage("ERROR #" + std::to_string(code) + ": THE PICTURE WAS NOT SAVED IN " + folder +
                     "\n" + failure.reason);
  }
}

void Vexelon::showPhotoReadError(const std::string& file, const std::string& reason) {
  std::string name = std::filesystem::path(file).filename().string();
  if (name.empty()) name = file.empty() ? "THE PHOTO" : file;
  showErrorMessage(std::string(PHOTO_NOT_READ) + name + "\n" + reason, false);
}

void Vexelon::showPhotoAccessPermissionAlert() {
  _toolTipModule->show(PHOTO_ACCESS_ALERT, ALERT_STYLE, ALERT_SECONDS);
}

void Vexelon::showNoCameraAlert() {
  _toolTipModule->show(NO_CAMERA_ALERT, ALERT_STYLE, ALERT_SECONDS);
}

// --- warning and error banner ---

void Vexelon::showWarning(const std::string& text) {
  if (_warningCameraRollSave) return;
  _warningCameraRollSave = createAsset("WarningCameraRollSave");
  if (auto* tf = _warningCameraRollSave->getChild<TextField>("tf")) tf->setText(text);
  _warningCameraRollSave->setMouseEnabled(false);
  _warningCameraRollSave->setPosition(fsw / 2, fsh / 2);
  addChild(_warningCameraRollSave);
  _warningRemoval = after(WARNING_SECONDS, [this] { removeWarning(); });
}

void Vexelon::removeWarning() {
  if (!_warningCameraRollSave) return;
  if (_warningCameraRollSave->parent() == this) removeChild(*_warningCameraRollSave);
  _warningCameraRollSave.reset();
}

void Vexelon::showErrorMessage(const std::string& text, bool invitesReport) {
  _errorMessageText->setText(text);
  _supportMessage->setVisible(invitesReport);
  // On top of everything of the application's.
  if (_errorMessage->parent() == this) removeChild(*_errorMessage);
  addChild(_errorMessage);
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
    if (const Status sent = mail.compose(message); !sent) Console::log(sent.error().message);
  }
  removeErrorMessage();
}

void Vexelon::removeErrorMessage() {
  if (_errorMessage->parent() == this) removeChild(*_errorMessage);
}

}  // namespace vexelon
