#pragma once

#include <memory>

#include "platform/services/DesktopGallery.h"
#include "platform/services/Services.h"
#include "platform/services/V4l2Camera.h"

namespace vexelon {

// What a Linux desktop offers: e-mail through xdg-email when it is installed, the pictures
// folder as the gallery and a V4L2 device as the camera. There is no store to rate the
// application in and no system share sheet, so those two are not supported. The frame driver
// polls the gallery and the camera once a frame.
class DesktopServices : public Services {
 public:
  DesktopServices();
  ~DesktopServices() override;

  RatePrompt& ratePrompt() override;
  ShareSheet& shareSheet() override;
  MailComposer& mailComposer() override;
  DesktopGallery& photoGallery() override;
  V4l2Camera& cameraCapture() override;
  // `xdg-user-dir DOCUMENTS`, else ~/Documents.
  std::string documentsFolder() override;

 private:
  std::unique_ptr<RatePrompt> _ratePrompt;
  std::unique_ptr<ShareSheet> _shareSheet;
  std::unique_ptr<MailComposer> _mailComposer;
  std::unique_ptr<DesktopGallery> _photoGallery;
  std::unique_ptr<V4l2Camera> _cameraCapture;
};

}  // namespace vexelon
