#pragma once

#include <string>

#include "platform/services/CameraCapture.h"
#include "platform/services/MailComposer.h"
#include "platform/services/PhotoGallery.h"
#include "platform/services/RatePrompt.h"
#include "platform/services/ShareSheet.h"

namespace vexelon {

// The services of the device that the shell asks for by kind. Each answers whether it is
// supported here; an unsupported one does nothing, and the shell falls back or leaves the
// control without an action. Tests give the shell a recording set.
class Services {
 public:
  virtual ~Services() = default;

  virtual RatePrompt& ratePrompt() = 0;
  virtual ShareSheet& shareSheet() = 0;
  virtual MailComposer& mailComposer() = 0;
  virtual PhotoGallery& photoGallery() = 0;
  virtual CameraCapture& cameraCapture() = 0;
  // Where files the app makes for the user (PDF exports) belong: the user's documents folder.
  virtual std::string documentsFolder() = 0;
};

}  // namespace vexelon
