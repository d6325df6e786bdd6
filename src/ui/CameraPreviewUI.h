#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/EventListeners.h"
#include "platform/display/StageListeners.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

class Bitmap;
class CameraCapture;
class MouseBlock;
class MovieClip;
class Stage;
class TextField;

// The live camera screen, shown while the camera is launched: the newest frame fitted to the
// stage under the artwork, a status line, and the capture and cancel buttons. The widget only
// calls the camera; the owner takes it down when the camera answers. Nothing under it sees a
// press.
class CameraPreviewUI : public DisplayObjectContainer {
 public:
  static constexpr const char* STARTING = "STARTING THE CAMERA";
  static constexpr const char* LIVE = "CAMERA";
  static constexpr const char* TAKING = "TAKING THE PICTURE";

  // art: the "CameraPreview" asset. The camera must outlive the preview.
  CameraPreviewUI(std::shared_ptr<MovieClip> art, CameraCapture& camera);
  ~CameraPreviewUI() override;

  // Fills width × height (the stage); called once after adding to the stage and on every resize.
  void layout(double width, double height);
  // "Space" / "Return": capture; "Escape": cancel. True when used; once the picture is asked
  // for or the camera cancelled, these keys are still taken and do nothing.
  bool onKey(const std::string& keyName);

  // The live picture, fitted to the stage; without a picture until the first frame.
  const Bitmap& picture() const { return *_picture; }
  MovieClip& art() const { return *_art; }
  const TextField& status() const { return *_status; }
  // Whether capture or cancel was asked of the camera.
  bool finished() const { return _finished; }

 private:
  void onAddedToStage();
  void onRemovedFromStage();
  void onEnterFrame();
  void onPress(Event& e);
  void onRelease();
  void onClick(Event& e);
  void fitPicture();
  void capture();
  void cancel();

  std::shared_ptr<MovieClip> _art;
  CameraCapture& _camera;
  std::shared_ptr<MouseBlock> _backdrop;
  std::shared_ptr<Bitmap> _picture;
  std::shared_ptr<BitmapData> _frame;
  MovieClip* _capture = nullptr;
  MovieClip* _cancel = nullptr;
  TextField* _status = nullptr;
  std::vector<DisplayObject*> _stretched;  // full-width bars
  double _width = 0;
  double _height = 0;
  bool _live = false;
  bool _finished = false;
  MovieClip* _pressed = nullptr;  // the button the press under way went down on
  StageListeners _onStage;
};

}  // namespace vexelon
