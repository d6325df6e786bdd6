#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/raster/BitmapData.h"
#include "platform/services/MediaHandle.h"

namespace vexelon {

// The device's camera, for taking a still picture.
//
// A desktop camera has no screen of its own, so the app shows the live picture itself:
// after launch, grabFrame() gives the newest frame for the preview, and the preview's buttons
// call capture() or cancel(). As with the gallery, every event is delivered from poll(),
// which the frame driver calls once a frame, on the app thread.
class CameraCapture {
 public:
  static constexpr const char* IMAGE = "image";

  virtual ~CameraCapture() = default;

  virtual bool isSupported() const = 0;
  // "granted", "denied" (PermissionStatus), or anything else while the user has not decided.
  virtual std::string permissionStatus() const = 0;
  // Asks the user; the answer is a permission-status event.
  virtual void requestPermission() = 0;
  // Starts the camera for a still picture (mediaType "image"); it ends with complete, cancel
  // or error.
  virtual void launch(const std::string& mediaType) = 0;
  // While launched: a frame newer than the one returned last time, or null. Never waits.
  virtual const BitmapData* grabFrame() = 0;
  // While launched: takes the newest frame (or the first to come) and ends with complete.
  virtual void capture() = 0;
  // While launched: ends with cancel.
  virtual void cancel() = 0;
  // Delivers the events that are due.
  virtual void poll() = 0;

  std::function<void(const std::string& status)> onPermissionStatus;
  std::function<void(std::shared_ptr<MediaHandle> media)> onComplete;
  std::function<void()> onCancel;
  // The camera could not start or stopped working; the message says why.
  std::function<void(const std::string& message)> onError;
};

}  // namespace vexelon
