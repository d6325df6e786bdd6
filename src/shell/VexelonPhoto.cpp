// A photo's last steps: turned upright and handed to the engine. The way there is the photo
// intake's; the shell answers what it asks.
#include <string>
#include <utility>

#include "engine/Dizor.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/services/MediaHandle.h"
#include "shell/Vexelon.h"
#include "ui/ActivityIndicator.h"
#include "ui/Console.h"
#include "ui/ToolTipModule.h"

namespace vexelon {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double HALF_PI = 1.570796326794897;
constexpr uint32_t FORMAT_FILL = 0xFFFFFF;  // opaque: shows white where a transparent photo is
constexpr uint32_t DST_FILL = 0x0000FF;     // every final render paints over all of it
constexpr uint32_t INDICATOR_BACKGROUND = 0x000000;
constexpr uint32_t INDICATOR_ICON = 0xFFFFFF;
constexpr int ALERT_STYLE = 2;
constexpr double ALERT_SECONDS = 2;

// EXIF orientation codes: how the stored picture must be drawn to stand upright.
enum Orientation {
  MIRROR_HORIZONTAL = 2,
  ROTATE_180 = 3,
  MIRROR_VERTICAL = 4,
  TRANSPOSE = 5,
  ROTATE_90_CW = 6,
  TRANSVERSE = 7,
  ROTATE_90_CCW = 8,
};

bool swapsAxes(int orientation) {
  return orientation >= TRANSPOSE && orientation <= ROTATE_90_CCW;
}

// Maps the stored picture's continuous coordinates onto the upright one, y pointing down, so
// that a positive angle turns clockwise; pixel (x, y) covers [x, x + 1) × [y, y + 1).
Matrix uprightMatrix(int orientation, int w, int h) {
  Matrix m;
  switch (orientation) {
    case MIRROR_HORIZONTAL:  // (x, y) → (w − x, y)
      m.scale(-1, 1);
      m.translate(w, 0);
      break;
    case ROTATE_180:  // (x, y) → (w − x, h − y)
      m.rotate(PI);
      m.translate(w, h);
      break;
    case MIRROR_VERTICAL:  // (x, y) → (x, h − y)
      m.scale(1, -1);
      m.translate(0, h);
      break;
    case TRANSPOSE:  // (x, y) → (y, x)
      m.rotate(HALF_PI);
      m.scale(-1, 1);
      break;
    case ROTATE_90_CW:  // (x, y) → (h − y, x)
      m.rotate(HALF_PI);
      m.translate(h, 0);
      break;
    case TRANSVERSE:  // (x, y) → (h − y, w − x)
      m.scale(-1, 1);
      m.rotate(HALF_PI);
      m.translate(h, w);
      break;
    case ROTATE_90_CCW:  // (x, y) → (y, w − x)
      m.rotate(-HALF_PI);
      m.translate(0, w);
      break;
    default:
      break;
  }
  return m;
}

}  // namespace

Result<BitmapData> Vexelon::getFormattedOriginalBmd(const BitmapData& input, int w, int h,
                                                    int orientation) {
  if (w < 1 || h < 1) {
    const std::string message = "invalid bmd w:" + std::to_string(w) + ", h:" + std::to_string(h);
    Console::log(message);
    return makeError(message);
  }
  const bool swap = swapsAxes(orientation);
  auto upright = BitmapData::create(swap ? h : w, swap ? w : h, false, FORMAT_FILL);
  if (!upright) return upright.error();
  upright->draw(input, uprightMatrix(orientation, w, h), nullptr, false);
  return upright;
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
  _shareFlow.setDst0(std::move(dst).value());
  scaleToOriginal = 1 / scale.value();
  _canvasEditor->photoTaken(scale.value(), _original0.width(), _original0.height());
  _canvas->invalidate();
  restartUI();
  Console::log("photo in: " + std::to_string(_original0.width()) + " x " +
               std::to_string(_original0.height()));
  return Ok{};
}

bool Vexelon::acquiring() const {
  return _photoIntake->acquiring();
}

void Vexelon::openPhotoFile(const std::string& path) {
  _photoIntake->openPhotoFile(path);
}

void Vexelon::onMediaSelected(std::shared_ptr<MediaHandle> media) {
  _photoIntake->onMediaSelected(std::move(media));
}

bool Vexelon::onWheel(double /*x*/, double /*y*/, double dy) {
  return _photoIntake->onWheel(dy);
}

// --- what the photo intake asks of the shell ---

Status Vexelon::takeUprightPhoto(BitmapData photo) {
  return takePhoto(std::move(photo));
}

bool Vexelon::readyForPhoto() const {
  return _dizor != nullptr;
}

bool Vexelon::shareOpen() const {
  return sharing();
}

std::shared_ptr<MovieClip> Vexelon::createScreen(std::string_view asset) {
  return createAsset(asset);
}

DisplayObjectContainer& Vexelon::screenParent() {
  return *this;
}

void Vexelon::pauseTutorial() {
  dispatchEvent(Event(PAUSE_TUTORIAL));
}

void Vexelon::resumeTutorial() {
  dispatchEvent(Event(RESUME_TUTORIAL));
}

void Vexelon::showActivity() {
  activityIndicator->show(INDICATOR_BACKGROUND, INDICATOR_ICON);
}

void Vexelon::hideActivity() {
  activityIndicator->hide();
}

void Vexelon::keepFullScreen() {
  assertFullScreen();
}

void Vexelon::screenOpening() {
  _touchDelay = 0;
}

void Vexelon::screenCancelled() {
  onResize();
}

void Vexelon::showAlert(const std::string& text) {
  _toolTipModule->show(text, ALERT_STYLE, ALERT_SECONDS);
}

void Vexelon::showBanner(const std::string& text, bool invitesReport) {
  showErrorMessage(text, invitesReport);
}

}  // namespace vexelon
