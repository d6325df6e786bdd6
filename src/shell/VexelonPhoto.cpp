// A photo's way in: its bytes gathered, its EXIF orientation read, decoded, turned upright and
// handed to the engine.
#include <string>

#include "camera/PhotoReader.h"
#include "camera/Upright.h"
#include "engine/Dizor.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/raster/ImageLoader.h"
#include "platform/services/MediaHandle.h"
#include "platform/services/PhotoGallery.h"
#include "shell/Vexelon.h"
#include "ui/ActivityIndicator.h"
#include "ui/Console.h"

namespace vexelon {

namespace {

constexpr uint32_t DST_FILL = 0x0000FF;  // every final render paints over all of it
constexpr uint32_t INDICATOR_BACKGROUND = 0x000000;
constexpr uint32_t INDICATOR_ICON = 0xFFFFFF;

}  // namespace

Result<BitmapData> Vexelon::getFormattedOriginalBmd(const BitmapData& input, int w, int h,
                                                    int orientation) {
  return turnUpright(input, w, h, orientation);
}

// The photo's road from here: fitted to the screen, kept whole for the final render, and the
// editor restarted on it. Everything that can fail is made before anything is replaced.
Status Vexelon::takePhoto(BitmapData photo) {
  if (!_dizor) return makeError("the application is not on the screen yet");
  // The panel shares the full-size render of the picture it opened on.
  if (sharing()) return makeError("the share panel is open");
  if (photo.transparent()) {
    Result<BitmapData> opaque = getFormattedOriginalBmd(photo, photo.width(), photo.height(), 1);
    if (!opaque) return opaque.error();
    photo = std::move(opaque).value();
  }
  Result<BitmapData> dst = BitmapData::create(photo.width(), photo.height(), false, DST_FILL);
  if (!dst) return dst.error();
  const Result<double> scale = _dizor->eat(photo, static_cast<int>(fsw), static_cast<int>(fsh));
  if (!scale) return scale.error();
  // The start screen's buttons and the introduction go with the first photo.
  removeTuto();
  removeTutoButton();
  removeShareAppButton();
  removeSupportButton();
  _original0 = std::move(photo);
  _dst0 = std::move(dst).value();
  scaleToOriginal = 1 / scale.value();
  _photoScale = scale.value();
  _canvas->invalidate();
  restartUI();
  Console::log("photo in: " + std::to_string(_original0.width()) + " x " +
               std::to_string(_original0.height()));
  return Ok{};
}

bool Vexelon::acquiring() const {
  return _screenPending || _photoPicker || _cameraPreview || _mediaPromise || _imgLoader;
}

void Vexelon::openPhotoFile(const std::string& path) {
  if (!_cameraRoll) return;
  if (acquiring()) {
    Console::log("a photo is being read already; " + path + " is left out");
    return;
  }
  _cameraRoll->pick(path);
}

void Vexelon::onMediaSelected(std::shared_ptr<MediaHandle> media) {
  if (!media || !_dizor) return;
  // The open panel keeps its picture; the photo comes in once it is closed.
  if (sharing()) {
    Console::log("the share panel is open; the new photo waits for it to close");
    _heldMedia = std::move(media);
    return;
  }
  // One photo at a time: the one being read goes on.
  if (_mediaPromise || _imgLoader) {
    Console::log("a photo is being read already; the new one is left out");
    return;
  }
  // 1–3.
  _screenInFront = false;
  assertFullScreen();
  bLoadPhoto->gotoAndStop(1);
  bTakePicture->gotoAndStop(1);
  activityIndicator->show(INDICATOR_BACKGROUND, INDICATOR_ICON);
  // 4. The start screen and the introduction wait: they go only with a photo that is taken in
  // (takePhoto), so one that cannot be read leaves them as they were.
  dispatchEvent(Event(PAUSE_TUTORIAL));
  // 5.
  _mediaName = media->name();
  _mediaPromise = std::move(media);
  if (_mediaPromise->isAsync()) {
    // 6.
    _mediaOrientation = 0;
    _exifParsed = 0;
    _mediaBytes = ByteArray{};
    _mediaSource = _mediaPromise->open();
    if (_mediaSource == nullptr) {
      Console::log("!!! mediaDispatcher: null");
      showPhotoReadError(_mediaName, "its bytes cannot be read");
      onImageLoaderError();
      return;
    }
    _mediaSource->onProgress = [this] { onMediaPromiseProgress(); };
    _mediaSource->onComplete = [this] { onMediaPromiseComplete(); };
    return;
  }
  // 7. A synchronous handle's picture is taken as it comes: no EXIF is read.
  _mediaOrientation = 0;
  startDecoder(_mediaPromise->bytes(), false);
  _mediaPromise.reset();
  _imgLoader->poll();
}

void Vexelon::onMediaPromiseProgress() {
  if (_mediaSource == nullptr) return;
  _mediaSource->readBytes(_mediaBytes);
  if (_exifParsed == 0 && _mediaBytes.length() >= EXIF_THRESHOLD &&
      !orientationComesLater(_mediaBytes.bytes())) {
    _exifParsed = 1;
    _mediaOrientation = photoOrientation(_mediaBytes.bytes());
  }
}

void Vexelon::onMediaPromiseComplete() {
  if (_mediaSource != nullptr) {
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
  startDecoder(_mediaBytes.bytes(), true);
  // The decoder has its own copy.
  _mediaBytes = ByteArray{};
  assertFullScreen();
}

// On the worker for gathered bytes; at once for a synchronous handle's. Either way the answer
// comes from the decoder's poll.
void Vexelon::startDecoder(std::span<const uint8_t> bytes, bool onWorker) {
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

void Vexelon::onImageLoaderError() {
  endMediaReading();
  assertFullScreen();
  activityIndicator->hide();
  dispatchEvent(Event(RESUME_TUTORIAL));
}

void Vexelon::asyncImageLoaded() {
  ImageLoader& loader = *_imgLoader;
  loader.onComplete = nullptr;
  loader.onError = nullptr;
  Result<BitmapData> upright =
      getFormattedOriginalBmd(loader.content(), loader.width(), loader.height(), _mediaOrientation);
  loader.unload();
  Status taken = upright ? takePhoto(std::move(upright).value()) : Status(upright.error());
  if (!taken) {
    Console::log(taken.error().message);
    showPhotoReadError(_mediaName, taken.error().message);
  }
  endMediaReading();
  activityIndicator->hide();
  assertFullScreen();
  if (!taken) dispatchEvent(Event(RESUME_TUTORIAL));
}

// Drops whatever is left of the reading: the handle, the bytes, the decoder.
void Vexelon::endMediaReading() {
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
  if (_imgLoader) {
    _imgLoader->onComplete = nullptr;
    _imgLoader->onError = nullptr;
    _imgLoader.reset();
  }
  _mediaName.clear();
}

}  // namespace vexelon
