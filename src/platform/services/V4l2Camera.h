#pragma once

#include <string>
#include <vector>

#include "platform/services/CameraCapture.h"
#include "platform/services/PendingEvents.h"
#include "platform/services/V4l2Device.h"

namespace vexelon {

// The camera of a Linux desktop: the first V4L2 capture device that opens, found among the
// video nodes of a folder (/dev). Supported when there is at least one; "denied" when none
// can be opened for lack of rights, which the user fixes (the "video" group), not the app.
//
// The captured frame arrives as a synchronous handle holding a PNG of the picture the preview
// showed, so that the photo flow reads it like any picked file, without loss.
class V4l2Camera : public CameraCapture {
 public:
  explicit V4l2Camera(std::string deviceFolder = "/dev");
  ~V4l2Camera() override;
  V4l2Camera(const V4l2Camera&) = delete;
  V4l2Camera& operator=(const V4l2Camera&) = delete;

  bool isSupported() const override { return !_devices.empty(); }
  std::string permissionStatus() const override;
  // Nothing to ask on a desktop: looks at the devices again and answers with the status.
  void requestPermission() override;
  void launch(const std::string& mediaType) override;
  const BitmapData* grabFrame() override;
  void capture() override;
  void cancel() override;
  void poll() override;

  // Between launch and its answer.
  bool live() const { return _device.streaming(); }
  const std::vector<CameraDevice>& devices() const { return _devices; }

 private:
  void fail(const std::string& message);
  void deliverCapture();

  std::string _folder;
  std::vector<CameraDevice> _devices;
  V4l2Device _device;
  BitmapData _frame;
  bool _hasFrame = false;
  bool _captureWanted = false;
  PendingEvents _events;
};

}  // namespace vexelon
