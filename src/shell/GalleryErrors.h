#pragma once

#include <functional>
#include <utility>

namespace vexelon {

class PhotoGallery;
struct GalleryFailure;

// The gallery has one error slot, and two flows answer its errors: the photo flow, whose
// screen any error ends and which names a photo that could not be read, and the share flow,
// whose save a failure that is not a read belongs to. Each flow plugs in its own handler.
class GalleryErrors {
 public:
  using Handler = std::function<void(int code, const GalleryFailure& failure)>;

  GalleryErrors() = default;
  ~GalleryErrors();
  GalleryErrors(const GalleryErrors&) = delete;
  GalleryErrors& operator=(const GalleryErrors&) = delete;

  // Takes the gallery's error slot until detach (or the end of this object).
  void attach(PhotoGallery& gallery);
  void detach();
  PhotoGallery* gallery() const { return _gallery; }

  // Every error, first.
  void setPhotoHandler(Handler handler) { _photo = std::move(handler); }
  // Every error but a failed read, after the photo flow's.
  void setShareHandler(Handler handler) { _share = std::move(handler); }

 private:
  void deliver(int code) const;

  PhotoGallery* _gallery = nullptr;
  Handler _photo;
  Handler _share;
};

}  // namespace vexelon
