/*
 * Runs one camera session at a time: launch starts a device, grabFrame keeps its latest picture in
 * _frame, and capture, cancel or a failure ends it. Each of those endings drops the device at once
 * but only queues its callback, which poll delivers later. So live() is already false when a
 * handler runs, and poll must be called regularly for answers to arrive.
 */
#include "platform/services/V4l2Camera.h"

#include <utility>

#include "platform/raster/ImageEncoder.h"
#include "platform/services/MemoryMediaHandle.h"
#include "platform/services/PermissionStatus.h"

namespace vexelon {

V4l2Camera::V4l2Camera(std::string deviceFolder)
    : _folder(std::move(deviceFolder)), _devices(V4l2Device::list(_folder)) {}

V4l2Camera::~V4l2Camera() = default;

std::string V4l2Camera::permissionStatus() const {
  for (const CameraDevice& d : _devices) {
    if (!d.denied) return PermissionStatus::GRANTED;
  }
  // Also when there is no camera at all, so that a shell that asks anyway stops asking.
  return PermissionStatus::DENIED;
}

void V4l2Camera::requestPermission() {
  if (!live()) _devices = V4l2Device::list(_folder);
  _events.post(
      [this, status = permissionStatus()] { PendingEvents::call(onPermissionStatus, status); });
}

void V4l2Camera::launch(const std::string& mediaType) {
  if (live()) return;
  if (mediaType != IMAGE) {
    fail("the camera takes still pictures (\"image\"), not \"" + mediaType + "\"");
    return;
  }
  // _frame still holds the last session's picture; clearing the flag makes a capture right after
  // launch wait for a new one.
  _hasFrame = false;
  _captureWanted = false;
  std::string why = "there is no camera";
  for (CameraDevice& d : _devices) {
    bool denied = false;
    Result<V4l2Device> opened = V4l2Device::open(d.path, &denied);
    // Refreshes the rights noted at listing time, so permissionStatus follows what this attempt
    // found.
    d.denied = denied;
    if (!opened) {
      why = opened.error().message;
      continue;
    }
    if (Status started = opened->start(); !started) {
      why = started.error().message;
      continue;
    }
    _device = std::move(opened).value();
    return;
  }
  fail(why);
}

const BitmapData* V4l2Camera::grabFrame() {
  if (!live()) return nullptr;
  Result<bool> got = _device.readFrame(_frame);
  if (!got) {
    fail(got.error().message);
    return nullptr;
  }
  if (!*got) return nullptr;
  _hasFrame = true;
  // This ends the session, yet the pointer returned below stays usable: it points to the member
  // _frame, which the next grab overwrites.
  if (_captureWanted) deliverCapture();
  return &_frame;
}

void V4l2Camera::capture() {
  if (!live()) return;
  if (_hasFrame) {
    deliverCapture();
  } else {
    _captureWanted = true;  // the first frame to come
  }
}

void V4l2Camera::cancel() {
  if (!live()) return;
  _device = V4l2Device();
  _events.post([this] { PendingEvents::call(onCancel); });
}

void V4l2Camera::poll() {
  // A capture asked for before the first frame completes even if nobody grabs previews. Grabbing
  // comes before delivering, so its result can go out in this same poll.
  if (live() && _captureWanted) grabFrame();
  _events.deliver();
}

void V4l2Camera::fail(const std::string& message) {
  _device = V4l2Device();
  _events.post([this, message] { PendingEvents::call(onError, message); });
}

void V4l2Camera::deliverCapture() {
  _captureWanted = false;
  Result<std::vector<uint8_t>> png = encodePng(_frame);
  if (!png) {
    fail("cannot keep the camera's picture: " + png.error().message);
    return;
  }
  _device = V4l2Device();
  _events.post([this, media = MemoryMediaHandle::whole(std::move(png).value())] {
    PendingEvents::call(onComplete, media);
  });
}

}  // namespace vexelon
