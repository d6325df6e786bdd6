// A photo's last steps: turned upright and handed to the engine. The way there is the photo
// intake's; the shell answers what it asks.
#include <string>
#include <utility>

#include "camera/Upright.h"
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

constexpr uint32_t INDICATOR_BACKGROUND = 0x000000;
constexpr uint32_t INDICATOR_ICON = 0xFFFFFF;
constexpr int ALERT_STYLE = 2;
constexpr double ALERT_SECONDS = 2;

}  // namespace

Result<BitmapData> Vexelon::getFormattedOriginalBmd(const BitmapData& input, int w, int h,
                                                    int orientation) {
  return turnUpright(input, w, h, orientation);
}

Result<BitmapData> Vexelon::getFormattedOriginalBmd(BitmapData&& input, int orientation) {
  return turnUpright(std::move(input), orientation);
}

// The photo's road from here: fitted to the screen, kept whole for the final render, and the
// editor restarted on it. Everything that can fail is made before anything is replaced.
Status Vexelon::takePhoto(BitmapData photo) {
  return takePhotoAt(std::move(photo), static_cast<int>(fsw), static_cast<int>(fsh));
}

Status Vexelon::takePhotoAt(BitmapData photo, int screenWidth, int screenHeight) {
  if (!_dizor) return makeError("the application is not on the screen yet");
  // The panel shares the full-size render of the picture it opened on.
  if (sharing()) return makeError("the share panel is open");
  if (photo.transparent()) {
    Result<BitmapData> opaque = getFormattedOriginalBmd(std::move(photo), 1);
    if (!opaque) return opaque.error();
    photo = std::move(opaque).value();
  }
  const Result<double> scale = _dizor->eat(photo, screenWidth, screenHeight);
  if (!scale) return scale.error();
  // The start screen's buttons and the introduction go with the first photo.
  // The intake names the file again once a photo it read is in.
  _photoIntake->forgetPhotoFile();
  removeTuto();
  removeTutoButton();
  removeShareAppButton();
  removeSupportButton();
  _original0 = std::move(photo);
  _projectPath.clear();
  _photoScreenWidth = screenWidth;
  _photoScreenHeight = screenHeight;
  // The full-size picture is made when the share panel opens, and released when it closes.
  _shareFlow.setDst0({});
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

Status Vexelon::takeUprightProject(BitmapData photo, const ProjectFile& project,
                                   const std::string& file) {
  Status taken = takeProject(std::move(photo), project);
  // A project opened from its file is saved back to it, as an editor saves the document it has
  // open.
  if (taken && !file.empty() && file.front() == '/' && isProjectPath(file)) _projectPath = file;
  return taken;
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
