/*
 * Brings photos from the gallery or the camera into the editor, one at a time. A press passes a
 * permission gate and schedules a screen; the handle that comes back reaches onMediaSelected, its
 * bytes go through decodeRead to the decoder, and asyncImageLoaded hands the upright picture to
 * the host. The stage is kept in no single variable: a pending flag, an open screen, a handle or a
 * decoder each make acquiring() true, so every way out has to clear what it set. The tutorial is
 * paused on the way in and resumed when no photo comes of it. tick() has to be called regularly,
 * since the decoder answers when polled.
 */
#include "shell/PhotoIntake.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

#include "camera/PhotoReader.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/MovieClip.h"
#include "platform/raster/ImageLoader.h"
#include "platform/services/CameraCapture.h"
#include "platform/services/GalleryFailure.h"
#include "platform/services/MediaHandle.h"
#include "platform/services/PermissionStatus.h"
#include "platform/services/PhotoGallery.h"
#include "platform/tween/TweenEngine.h"
#include "shell/Vexelon.h"
#include "ui/CameraPreviewUI.h"
#include "ui/Console.h"
#include "ui/PhotoPickerUI.h"

namespace vexelon {

namespace {

constexpr int OPEN_SCREEN_FRAMES = 4;
constexpr int BROWSE_WIDTH = 256;
constexpr int BROWSE_HEIGHT = 512;
constexpr size_t MOST_PICTURES = 1000;
// Stage pixels a wheel step scrolls the picker.
constexpr double WHEEL_STEP = 120;

// A status that is neither granted nor denied counts as undecided, and the gates below then ask
// for permission.
bool granted(const std::string& status) {
  return status == PermissionStatus::GRANTED;
}
bool denied(const std::string& status) {
  return status == PermissionStatus::DENIED;
}

}  // namespace

PhotoIntake::PhotoIntake(Host& host, TweenEngine& tweens) : _host(host), _tweens(tweens) {}

PhotoIntake::~PhotoIntake() {
  // The delayed calls capture `this`, so one that is still waiting would run on a destroyed
  // object.
  for (const TweenId id : _calls) _tweens.kill(id);
  endMediaReading();
  // The services outlive the intake: nothing of theirs may call back into it.
  if (_cameraRoll != nullptr) {
    _cameraRoll->onPermissionStatus = nullptr;
    _cameraRoll->onSelect = nullptr;
    _cameraRoll->onCancel = nullptr;
  }
  if (_camUI != nullptr) {
    _camUI->onPermissionStatus = nullptr;
    _camUI->onComplete = nullptr;
    _camUI->onCancel = nullptr;
    _camUI->onError = nullptr;
  }
}

// --- wiring ---

void PhotoIntake::attachGallery(PhotoGallery& gallery, MovieClip& loadButton,
                                const DisplayObject* browseSpace) {
  // Set even when the gallery cannot browse, because openPhotoFile and the camera's permission
  // checks use it too. It therefore has to be attached before the camera button can be pressed.
  _cameraRoll = &gallery;
  _bLoadPhoto = &loadButton;
  if (!gallery.supportsBrowse()) return;
  const Bounds b = loadButton.getBounds(browseSpace);
  // The casts drop the fraction: a button at x 10.7 that is 99.9 wide gives an anchor at 10 that
  // is 99 wide.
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
  loadButton.addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickLoadFromGallery(e); });
}

bool PhotoIntake::attachCamera(CameraCapture& camera, MovieClip& takeButton) {
  // Kept even without a camera, because onMediaSelected resets both buttons whichever way the
  // photo came.
  _bTakePicture = &takeButton;
  if (!camera.isSupported()) return false;
  _camUI = &camera;
  camera.onPermissionStatus = [this](const std::string& status) {
    onCameraUIPermissionStatus(status);
  };
  camera.onComplete = [this](std::shared_ptr<MediaHandle> media) {
    onCamUIComplete(std::move(media));
  };
  camera.onCancel = [this] { onCamUICancel(); };
  camera.onError = [this](const std::string& message) { onCamUIError(message); };
  takeButton.addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickTakePicture(e); });
  return true;
}

void PhotoIntake::tick() {
  _closedScreen.reset();
  if (_imgLoader) _imgLoader->poll();
}

TweenId PhotoIntake::afterFrames(int frames, std::function<void()> callBack) {
  // Ids of calls that are no longer scheduled are dropped first, so the list does not grow with
  // every press.
  std::erase_if(_calls, [this](TweenId id) { return !_tweens.isScheduled(id); });
  const TweenId id = _tweens.delayedCallFrames(frames, std::move(callBack));
  _calls.push_back(id);
  return id;
}

// What every cancel and error of the camera or the gallery does.
void PhotoIntake::endPlatformScreen(MovieClip& button) {
  _host.keepFullScreen();
  _host.hideActivity();
  // Undoes the frame 2 that openScreenSoon set.
  button.gotoAndStop(1);
  _screenInFront = false;
  _host.resumeTutorial();
}

// --- camera ---

void PhotoIntake::onClickTakePicture(Event& e) {
  e.stopPropagation();
  // One photo at a time, and none under the open share panel.
  if (acquiring() || _host.shareOpen()) return;
  // The camera's own grant is enough to go on, but a refusal is looked up in the gallery's status.
  // A camera that is not granted while the gallery is not denied leads to a request, whose answer
  // goes to onCameraUIPermissionStatus.
  if (granted(_camUI->permissionStatus())) {
    takePicture();
  } else if (denied(_cameraRoll->permissionStatus())) {
    showPhotoAccessPermissionAlert();
  } else {
    requestCameraPermission();
  }
}

void PhotoIntake::requestCameraPermission() {
  try {
    _camUI->requestPermission();
  } catch (const std::exception& error) {
    Console::log(std::string("camera permission: ") + error.what());
  }
}

void PhotoIntake::onCameraUIPermissionStatus(const std::string& status) {
  if (granted(status)) {
    // The answer may come well after the press, when another photo or screen is already under way,
    // so this is checked again.
    if (!acquiring()) takePicture();
  } else if (denied(status) || denied(_cameraRoll->permissionStatus())) {
    showPhotoAccessPermissionAlert();
  } else {
    requestCameraPermission();
  }
}

void PhotoIntake::takePicture() {
  openScreenSoon(*_bTakePicture, [this] { onDelayedTakePicture(); });
}

// The pressed button shows it, the tour holds still, and the screen opens a few frames later.
void PhotoIntake::openScreenSoon(MovieClip& button, std::function<void()> open) {
  button.setAlpha(1);
  button.gotoAndStop(2);
  _screenInFront = true;
  _host.pauseTutorial();
  // Without this flag a second press during the 4 frames would schedule another screen, as there
  // is no picker or preview yet for acquiring() to see.
  _screenPending = true;
  afterFrames(OPEN_SCREEN_FRAMES, std::move(open));
}

void PhotoIntake::onDelayedTakePicture() {
  _screenPending = false;
  _host.screenOpening();
  _camUI->launch(CameraCapture::IMAGE);
  // From here the preview keeps acquiring() true in place of _screenPending.
  openCameraPreview();
}

void PhotoIntake::onCamUIComplete(std::shared_ptr<MediaHandle> media) {
  closeCameraPreview();
  // endPlatformScreen is not called here: it would resume the tutorial, which stays paused while
  // the photo is read.
  onMediaSelected(std::move(media));
}

void PhotoIntake::onCamUICancel() {
  closeCameraPreview();
  endPlatformScreen(*_bTakePicture);
  _host.screenCancelled();
}

void PhotoIntake::onCamUIError(const std::string& message) {
  Console::log("camera: " + message);
  closeCameraPreview();
  endPlatformScreen(*_bTakePicture);
}

// --- gallery ---

void PhotoIntake::onClickLoadFromGallery(Event& e) {
  e.stopPropagation();
  if (acquiring() || _host.shareOpen()) return;
  const std::string status = _cameraRoll->permissionStatus();
  if (granted(status)) {
    loadFromGallery();
  } else if (denied(status)) {
    showPhotoAccessPermissionAlert();
  } else {
    requestGalleryPermission();
  }
}

void PhotoIntake::requestGalleryPermission() {
  try {
    _cameraRoll->requestPermission();
  } catch (const std::exception& error) {
    Console::log(std::string("photo permission: ") + error.what());
  }
}

void PhotoIntake::onCameraRollPermissionStatus(const std::string& status) {
  if (granted(status)) {
    // As with the camera, a late grant opens nothing while something else is being acquired.
    if (!acquiring()) loadFromGallery();
  } else if (denied(status)) {
    showPhotoAccessPermissionAlert();
  } else {
    requestGalleryPermission();
  }
}

void PhotoIntake::loadFromGallery() {
  openScreenSoon(*_bLoadPhoto, [this] { onDelayedLoadFromGallery(); });
}

void PhotoIntake::onDelayedLoadFromGallery() {
  _screenPending = false;
  _host.screenOpening();
  if (_cameraRoll->needsOwnPicker()) {
    openPhotoPicker();
  } else {
    _cameraRoll->browseForImage(_camRollLoadOptions);
  }
}

void PhotoIntake::onCamRollLoadCancel() {
  endPlatformScreen(*_bLoadPhoto);
  _host.screenCancelled();
}

void PhotoIntake::onCameraRollError(int code, const GalleryFailure& failure) {
  if (failure.action == GalleryFailure::Action::Read) {
    showPhotoReadError(failure.path, failure.reason);
  } else {
    _host.showGalleryError(code, failure);
  }
  endPlatformScreen(*_bLoadPhoto);
}

void PhotoIntake::showPhotoReadError(const std::string& file, const std::string& reason) {
  // The last part of the path names the file: "pictures/cat.jpg" gives "cat.jpg". A path ending in
  // a slash has no such part and is shown whole, and an empty one gets a fixed wording.
  std::string name = std::filesystem::path(file).filename().string();
  if (name.empty()) name = file.empty() ? "THE PHOTO" : file;
  // Not a fault of ours: the banner offers no problem report.
  _host.showBanner(std::string(PHOTO_NOT_READ) + name + "\n" + reason, false);
}

void PhotoIntake::showPhotoAccessPermissionAlert() {
  _host.showAlert(PHOTO_ACCESS_ALERT);
}

void PhotoIntake::showNoCameraAlert() {
  _host.showAlert(NO_CAMERA_ALERT);
}

// --- reading the photo ---

bool PhotoIntake::acquiring() const {
  // _heldMedia is not counted, because a photo waiting behind the share panel has not begun to be
  // read. A handle or decoder left over from a failed read would block every later press, which is
  // why the failure paths go through endMediaReading.
  return _screenPending || _photoPicker || _cameraPreview || _mediaPromise || _imgLoader;
}

void PhotoIntake::openPhotoFile(const std::string& path) {
  if (!_cameraRoll) return;
  if (acquiring()) {
    Console::log("a photo is being read already; " + path + " is left out");
    return;
  }
  _cameraRoll->pick(path);
}

void PhotoIntake::onShareClosed() {
  // The move empties _heldMedia before onMediaSelected runs, so the photo is handed on once. If
  // the panel still counts as open, it is held again.
  if (_heldMedia) onMediaSelected(std::move(_heldMedia));
}

void PhotoIntake::onMediaSelected(std::shared_ptr<MediaHandle> media) {
  if (!media || !_host.readyForPhoto()) return;
  // The open panel keeps its picture; the photo comes in once it is closed.
  if (_host.shareOpen()) {
    Console::log("the share panel is open; the new photo waits for it to close");
    // A later photo replaces the one held, so the last to arrive before the panel closes is the
    // one taken in.
    _heldMedia = std::move(media);
    return;
  }
  // One photo at a time: the one being read goes on.
  if (_mediaPromise || _imgLoader) {
    Console::log("a photo is being read already; the new one is left out");
    return;
  }
  _screenInFront = false;
  _host.keepFullScreen();
  _bLoadPhoto->gotoAndStop(1);
  _bTakePicture->gotoAndStop(1);
  _host.showActivity();
  // The start screen and the introduction wait: they go only with a photo that is taken in,
  // so one that cannot be read leaves them as they were.
  _host.pauseTutorial();
  // Copied now, because the handle can be gone by the time an error or the host needs the name.
  _mediaName = media->name();
  _mediaPromise = std::move(media);
  if (_mediaPromise->isAsync()) {
    // The orientation is read from the bytes as they arrive.
    _mediaOrientation = 0;
    _exifParsed = 0;
    _mediaBytes = ByteArray{};
    // The source is borrowed and not deleted here. Wherever the handle is closed, this pointer is
    // set to null first.
    _mediaSource = _mediaPromise->open();
    if (_mediaSource == nullptr) {
      Console::log("!!! mediaDispatcher: null");
      // The error is shown before onImageLoaderError, because that call ends the reading and
      // clears _mediaName.
      showPhotoReadError(_mediaName, "its bytes cannot be read");
      onImageLoaderError();
      return;
    }
    _mediaSource->onProgress = [this] { onMediaPromiseProgress(); };
    _mediaSource->onComplete = [this] { onMediaPromiseComplete(); };
    return;
  }
  // A synchronous handle's picture is taken as it comes: no EXIF is read.
  _mediaOrientation = 0;
  // Copied before the handle is let go of, so that the decoder works from memory the intake owns.
  _readBytes.assign(_mediaPromise->bytes().begin(), _mediaPromise->bytes().end());
  _mediaPromise.reset();
  decodeRead(false);
  // A project that could not be read has already ended the reading inside decodeRead, and then
  // there is no decoder.
  if (!_imgLoader) return;
  // Delivers the answer within this call instead of at the next tick.
  _imgLoader->poll();
}

void PhotoIntake::onMediaPromiseProgress() {
  if (_mediaSource == nullptr) return;
  _mediaSource->readBytes(_mediaBytes);
  // _exifParsed lets this happen once per photo. With 65535 bytes nothing is looked at, with 65536
  // the orientation is read, unless orientationComesLater puts it off. Then each further progress
  // call asks again, and completion reads it at the latest.
  if (_exifParsed == 0 && _mediaBytes.length() >= EXIF_THRESHOLD &&
      !orientationComesLater(_mediaBytes.bytes())) {
    _exifParsed = 1;
    _mediaOrientation = photoOrientation(_mediaBytes.bytes());
  }
}

void PhotoIntake::onMediaPromiseComplete() {
  if (_mediaSource != nullptr) {
    // Takes in what arrived after the last progress call, before the source is dropped.
    _mediaSource->readBytes(_mediaBytes);
    _mediaSource->onProgress = nullptr;
    _mediaSource->onComplete = nullptr;
    _mediaSource = nullptr;
  }
  if (_mediaPromise) {
    _mediaPromise->close();
    _mediaPromise.reset();
  }
  // The whole file is here: a photo shorter than the threshold is not left sideways.
  if (_exifParsed == 0) {
    _exifParsed = 1;
    _mediaOrientation = photoOrientation(_mediaBytes.bytes());
  }
  // Kept for the project of the photo, once it is taken in.
  _readBytes.assign(_mediaBytes.bytes().begin(), _mediaBytes.bytes().end());
  // The gathered bytes now live in _readBytes, so the file is not held twice while it is decoded.
  _mediaBytes = ByteArray{};
  decodeRead(true);
  _host.keepFullScreen();
}

void PhotoIntake::decodeRead(bool onWorker) {
  // asyncImageLoaded goes by _project to tell a project from a plain photo, so it has to start out
  // empty.
  _project.reset();
  const std::span<const uint8_t> read = _readBytes;
  static constexpr uint8_t ZIP_MAGIC[] = {'P', 'K', 3, 4};
  const bool zip = read.size() >= 4 && std::equal(read.begin(), read.begin() + 4, ZIP_MAGIC);
  // Either sign is enough. A renamed project is still recognised by its ZIP signature, and a
  // damaged file with a project's name gets the project reader's error instead of the decoder's.
  if (zip || isProjectPath(_mediaName)) {
    Result<ProjectFile> project = readProjectFile(read);
    if (!project) {
      Console::log("the project cannot be read: " + project.error().message);
      showPhotoReadError(_mediaName, project.error().message);
      onImageLoaderError();
      return;
    }
    // `read` is a view of _readBytes, whose contents are replaced just below, so it must not be
    // used from here on.
    _project = std::move(project).value();
    // Its photo is read as it was when the project was saved, turned upright the same way.
    _readBytes = std::move(_project->photo);
    // The host gets the project with this field empty; the photo's bytes travel in _readBytes and
    // end in _photoBytes.
    _project->photo = {};
    _mediaOrientation = photoOrientation(_readBytes);
  }
  startDecoder(_readBytes, onWorker);
}

// On the worker for gathered bytes; at once for a synchronous handle's. Either way the answer
// comes from the decoder's poll.
void PhotoIntake::startDecoder(std::span<const uint8_t> bytes, bool onWorker) {
  _imgLoader = std::make_unique<ImageLoader>();
  _imgLoader->onComplete = [this] { asyncImageLoaded(); };
  _imgLoader->onError = [this](const std::string& reason) {
    Console::log("the photo cannot be decoded: " + reason);
    showPhotoReadError(_mediaName, reason);
    onImageLoaderError();
  };
  if (onWorker) {
    _imgLoader->loadBytes(bytes);
  } else {
    _imgLoader->loadNow(bytes);
  }
}

// The common end of a failed read, also when no decoder was ever made. The photo in the editor and
// its _photoBytes stay as they are.
void PhotoIntake::onImageLoaderError() {
  endMediaReading();
  _host.keepFullScreen();
  _host.hideActivity();
  _host.resumeTutorial();
}

void PhotoIntake::asyncImageLoaded() {
  ImageLoader& loader = *_imgLoader;
  loader.onComplete = nullptr;
  loader.onError = nullptr;
  Result<BitmapData> upright =
      Vexelon::getFormattedOriginalBmd(loader.takeContent(), _mediaOrientation);
  // A failure to turn the picture upright never reaches the host. Otherwise _project decides which
  // of the host's two calls gets it, and a refusal by the host is handled like any other failure.
  Status taken = !upright ? Status(upright.error())
                 : _project
                     ? _host.takeUprightProject(std::move(upright).value(), *_project, _mediaName)
                     : _host.takeUprightPhoto(std::move(upright).value());
  if (!taken) {
    Console::log(taken.error().message);
    showPhotoReadError(_mediaName, taken.error().message);
  } else {
    // Replaced once the host has accepted the picture, so a refused one leaves photoBytes() and
    // photoName() as they were. This has to come before endMediaReading, which clears _readBytes,
    // _project and _mediaName.
    _photoBytes = std::move(_readBytes);
    _photoName = _project ? _project->photoName : _mediaName;
  }
  endMediaReading();
  _host.hideActivity();
  _host.keepFullScreen();
  if (!taken) _host.resumeTutorial();
}

// Drops whatever is left of the reading: the handle, the bytes, the decoder.
void PhotoIntake::endMediaReading() {
  // Works at any stage, even with nothing being read, since each part is checked for null.
  // Callbacks are removed before their owner is dropped, so that none arrives for a reading that
  // is over.
  if (_mediaSource != nullptr) {
    _mediaSource->onProgress = nullptr;
    _mediaSource->onComplete = nullptr;
    _mediaSource = nullptr;
  }
  if (_mediaPromise) {
    _mediaPromise->close();
    _mediaPromise.reset();
  }
  _mediaBytes = ByteArray{};
  _readBytes = {};
  _project.reset();
  if (_imgLoader) {
    _imgLoader->onComplete = nullptr;
    _imgLoader->onError = nullptr;
    _imgLoader.reset();
  }
  _mediaName.clear();
}

// --- the app's own screens: the picker, for a desktop without a file chooser, and the
// camera's live preview ---

void PhotoIntake::openPhotoPicker() {
  if (_photoPicker) return;
  _photoPicker = std::make_shared<PhotoPickerUI>(_host.createScreen("PhotoPicker"),
                                                 _cameraRoll->listPictures(MOST_PICTURES),
                                                 _cameraRoll->location());
  // Closing merely parks the picker in _closedScreen, so this handler, and a `path` that belongs
  // to the picker, outlive the call and can still be used for the pick.
  _photoPicker->onPick = [this](const std::string& path) {
    closePhotoPicker();
    _cameraRoll->pick(path);
  };
  _photoPicker->onCancel = [this] {
    closePhotoPicker();
    onCamRollLoadCancel();
  };
  _host.screenParent().addChild(_photoPicker);
  _photoPicker->layout(_host.screenWidth(), _host.screenHeight());
}

void PhotoIntake::closePhotoPicker() {
  if (!_photoPicker) return;
  DisplayObjectContainer& parent = _host.screenParent();
  if (_photoPicker->parent() == &parent) parent.removeChild(*_photoPicker);
  // The move leaves _photoPicker null, so acquiring(), screen() and the key and wheel handling
  // stop seeing it at once, although the object lives on until tick().
  _closedScreen = std::move(_photoPicker);
}

void PhotoIntake::openCameraPreview() {
  if (_cameraPreview || _camUI == nullptr) return;
  _cameraPreview = std::make_shared<CameraPreviewUI>(_host.createScreen("CameraPreview"), *_camUI);
  _host.screenParent().addChild(_cameraPreview);
  _cameraPreview->layout(_host.screenWidth(), _host.screenHeight());
}

void PhotoIntake::closeCameraPreview() {
  if (!_cameraPreview) return;
  DisplayObjectContainer& parent = _host.screenParent();
  if (_cameraPreview->parent() == &parent) parent.removeChild(*_cameraPreview);
  _closedScreen = std::move(_cameraPreview);
}

// The picker comes first here, as it does for keys and the wheel. With neither open, the empty
// pointer gives null.
DisplayObject* PhotoIntake::screen() const {
  if (_photoPicker) return _photoPicker.get();
  return _cameraPreview.get();
}

bool PhotoIntake::screenKey(const std::string& keyName) {
  if (_photoPicker) return _photoPicker->onKey(keyName);
  if (_cameraPreview) return _cameraPreview->onKey(keyName);
  return false;
}

void PhotoIntake::layoutScreens() {
  if (_photoPicker) _photoPicker->layout(_host.screenWidth(), _host.screenHeight());
  if (_cameraPreview) _cameraPreview->layout(_host.screenWidth(), _host.screenHeight());
}

bool PhotoIntake::onWheel(double dy) {
  // A dy of 1 scrolls by -120 and a dy of -0.5 by 60.
  if (_photoPicker) {
    // The wheel turned away from the user scrolls back up the list.
    _photoPicker->scrollBy(-dy * WHEEL_STEP);
    return true;
  }
  // The preview does not scroll, but it still reports the wheel as taken.
  return _cameraPreview != nullptr;
}

}  // namespace vexelon
