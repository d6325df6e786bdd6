#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/raster/BitmapData.h"
#include "platform/services/BrowseOptions.h"
#include "platform/services/GalleryFailure.h"
#include "platform/services/MediaHandle.h"

namespace vexelon {

// The user's photo gallery: picking a photo from it, and adding a picture to it.
//
// Everything runs on the app thread. The calls return at once; their answers are the events
// below, set by the shell, which are only ever delivered from poll(): the frame driver calls
// it once a frame, so answers arrive between frames, never inside the call that asked.
class PhotoGallery {
 public:
  virtual ~PhotoGallery() = default;

  virtual bool supportsBrowse() const = 0;
  virtual bool supportsAddBitmap() const = 0;
  // "granted", "denied" (PermissionStatus), or anything else while the user has not decided.
  virtual std::string permissionStatus() const = 0;
  // Asks the user; the answer is a permission-status event.
  virtual void requestPermission() = 0;
  // Lets the user pick a photo: select with its handle, cancel, or error with a code.
  virtual void browseForImage(const BrowseOptions& options) = 0;
  // Adds the picture under a new name made from `name`: complete, or error with a code.
  virtual void addBitmap(const BitmapData& picture, const std::string& name) = 0;
  // Delivers the events that are due.
  virtual void poll() = 0;

  // Whether browsing needs the app's own picker, for a gallery without a chooser of its own:
  // the app then shows listPictures() and hands the user's choice to pick().
  virtual bool needsOwnPicker() const { return false; }
  // The gallery's pictures, newest first, at most `max`.
  virtual std::vector<std::string> listPictures(size_t max) const {
    (void)max;
    return {};
  }
  // Answers with select, or with error and a code, as a browse would.
  virtual void pick(const std::string& path) { (void)path; }
  // Where the pictures are, as the user knows the place (a folder).
  virtual std::string location() const { return {}; }
  // What the error event being delivered is about; an unknown action when the gallery does
  // not say.
  virtual GalleryFailure failure() const { return {}; }
  // The folder the picture of the complete event being delivered went into; empty when the
  // gallery does not say.
  virtual std::string savedFolder() const { return {}; }

  std::function<void(const std::string& status)> onPermissionStatus;
  std::function<void(std::shared_ptr<MediaHandle> media)> onSelect;
  std::function<void()> onCancel;
  // The codes are GalleryErrorCode's, or the platform's own.
  std::function<void(int code)> onError;
  // A picture given to addBitmap is saved.
  std::function<void()> onComplete;
};

}  // namespace vexelon
