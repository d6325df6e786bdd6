#include "shell/GalleryErrors.h"

#include "platform/services/GalleryFailure.h"
#include "platform/services/PhotoGallery.h"

namespace vexelon {

GalleryErrors::~GalleryErrors() {
  detach();
}

void GalleryErrors::attach(PhotoGallery& gallery) {
  detach();
  _gallery = &gallery;
  gallery.onError = [this](int code) { deliver(code); };
}

void GalleryErrors::detach() {
  if (_gallery == nullptr) return;
  _gallery->onError = nullptr;
  _gallery = nullptr;
}

void GalleryErrors::deliver(int code) const {
  // Read once: the gallery says what failed only while its event is delivered.
  const GalleryFailure failure = _gallery->failure();
  // Copies: a handler may replace itself while it runs.
  if (const Handler photo = _photo) photo(code, failure);
  if (failure.action == GalleryFailure::Action::Read) return;
  if (const Handler share = _share) share(code, failure);
}

}  // namespace vexelon
