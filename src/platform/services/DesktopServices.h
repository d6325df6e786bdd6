#pragma once

#include <memory>

#include "platform/services/Services.h"

namespace vexelon {

// What a Linux desktop offers: e-mail through xdg-email when it is installed. There is no store
// to rate the application in and no system share sheet, so those two are not supported.
class DesktopServices : public Services {
 public:
  DesktopServices();
  ~DesktopServices() override;

  RatePrompt& ratePrompt() override;
  ShareSheet& shareSheet() override;
  MailComposer& mailComposer() override;

 private:
  std::unique_ptr<RatePrompt> _ratePrompt;
  std::unique_ptr<ShareSheet> _shareSheet;
  std::unique_ptr<MailComposer> _mailComposer;
};

}  // namespace vexelon
