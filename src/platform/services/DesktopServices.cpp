/*
 * Creates the desktop's services together in the constructor and hands out references to them, so
 * a reference is good only while the DesktopServices object lives. Rating and sharing get
 * do-nothing objects, which lets callers reach them without a null check.
 */
#include "platform/services/DesktopServices.h"

#include "platform/services/UserFolder.h"
#include "platform/services/XdgEmailComposer.h"

namespace vexelon {
namespace {

// Calls made without asking isSupported() first are simply ignored.
class NoRatePrompt : public RatePrompt {
 public:
  bool isSupported() const override { return false; }
  void setUp(const std::string&, const std::string&, const std::string&) override {}
  void applicationLaunched() override {}
  void show(const std::string&, const std::string&) override {}
};

class NoShareSheet : public ShareSheet {
 public:
  bool isSupported() const override { return false; }
  void share(const std::string&, const std::string&) override {}
};

}  // namespace

DesktopServices::DesktopServices()
    : _ratePrompt(std::make_unique<NoRatePrompt>()),
      _shareSheet(std::make_unique<NoShareSheet>()),
      _mailComposer(std::make_unique<XdgEmailComposer>()),
      _photoGallery(std::make_unique<DesktopGallery>()),
      _cameraCapture(std::make_unique<V4l2Camera>()) {}

// The members go in reverse order of declaration, camera first; the gallery's destructor waits for
// saves under way, so this can block.
DesktopServices::~DesktopServices() = default;

RatePrompt& DesktopServices::ratePrompt() {
  return *_ratePrompt;
}

ShareSheet& DesktopServices::shareSheet() {
  return *_shareSheet;
}

MailComposer& DesktopServices::mailComposer() {
  return *_mailComposer;
}

DesktopGallery& DesktopServices::photoGallery() {
  return *_photoGallery;
}

V4l2Camera& DesktopServices::cameraCapture() {
  return *_cameraCapture;
}

std::string DesktopServices::documentsFolder() {
  return UserFolder::find("DOCUMENTS", "Documents");
}

}  // namespace vexelon
