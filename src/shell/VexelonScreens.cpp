// The screens of the app's own that stand in for a phone's: the photo picker, for a desktop
// without a file chooser, and the camera's live preview.
#include <string>

#include "platform/services/CameraCapture.h"
#include "platform/services/PhotoGallery.h"
#include "shell/Vexelon.h"
#include "ui/CameraPreviewUI.h"
#include "ui/PhotoPickerUI.h"

namespace vexelon {

namespace {
constexpr size_t MOST_PICTURES = 1000;
// Stage pixels a wheel step scrolls the picker.
constexpr double WHEEL_STEP = 120;
}  // namespace

void Vexelon::openPhotoPicker() {
  if (_photoPicker) return;
  _photoPicker = std::make_shared<PhotoPickerUI>(createAsset("PhotoPicker"),
                                                 _cameraRoll->listPictures(MOST_PICTURES),
                                                 _cameraRoll->location());
  _photoPicker->onPick = [this](const std::string& path) {
    closePhotoPicker();
    _cameraRoll->pick(path);
  };
  _photoPicker->onCancel = [this] {
    closePhotoPicker();
    onCamRollLoadCancel();
  };
  addChild(_photoPicker);
  _photoPicker->layout(fsw, fsh);
}

void Vexelon::closePhotoPicker() {
  if (!_photoPicker) return;
  if (_photoPicker->parent() == this) removeChild(*_photoPicker);
  _closedScreen = std::move(_photoPicker);
}

void Vexelon::openCameraPreview() {
  if (_cameraPreview || _camUI == nullptr) return;
  _cameraPreview = std::make_shared<CameraPreviewUI>(createAsset("CameraPreview"), *_camUI);
  addChild(_cameraPreview);
  _cameraPreview->layout(fsw, fsh);
}

void Vexelon::closeCameraPreview() {
  if (!_cameraPreview) return;
  if (_cameraPreview->parent() == this) removeChild(*_cameraPreview);
  _closedScreen = std::move(_cameraPreview);
}

bool Vexelon::screenKey(const std::string& keyName) {
  if (_photoPicker) return _photoPicker->onKey(keyName);
  if (_cameraPreview) return _cameraPreview->onKey(keyName);
  return false;
}

void Vexelon::layoutScreens() {
  if (_photoPicker) _photoPicker->layout(fsw, fsh);
  if (_cameraPreview) _cameraPreview->layout(fsw, fsh);
}

bool Vexelon::onWheel(double /*x*/, double /*y*/, double dy) {
  if (_photoPicker) {
    // The wheel turned away from the user scrolls back up the list.
    _photoPicker->scrollBy(-dy * WHEEL_STEP);
    return true;
  }
  return _cameraPreview != nullptr;
}

}  // namespace vexelon
