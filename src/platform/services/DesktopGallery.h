#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/raster/ImageDecoder.h"
#include "platform/services/FileChooser.h"
#include "platform/services/PendingEvents.h"
#include "platform/services/PhotoGallery.h"

namespace vexelon {

// The gallery of a Linux desktop: the user's pictures folder.
//
// Browsing opens the desktop's file chooser when there is one (hasSystemChooser()); without
// one the app shows its own picker over listPictures() and hands the choice to pick(). Either
// way the photo arrives as a select event with the whole file. A pictures folder that cannot
// be read is "denied"; otherwise the desktop has nothing to ask and says "granted".
//
// Added pictures are encoded and written on a worker thread, so that a large picture does not
// stall the frame loop; the answer still comes from poll(), on the app thread.
class MemoryMediaHandle;

class DesktopGallery : public PhotoGallery {
 public:
  // The most pictures listPictures() gives, and the most folder entries it looks at.
  static constexpr size_t MAX_LISTED = 1000;
  static constexpr size_t MAX_SCANNED = 100000;
  // A picked file larger than this is refused rather than read (a photo is far smaller).
  static constexpr uint64_t MAX_FILE_BYTES = 512ULL << 20;
  // How many "_n" names are tried after the dated one before giving up.
  static constexpr int MAX_NAME_TRIES = 1000;
  // A picked photo streams to the app in chunks of this size, at most STREAM_BYTES_PER_POLL a
  // frame, as a phone's gallery delivers one.
  static constexpr size_t STREAM_CHUNK_BYTES = 1 << 20;
  static constexpr size_t STREAM_BYTES_PER_POLL = 16 << 20;

  struct Options {
    // Empty for the user's own (userPicturesFolder()).
    std::string picturesFolder;
    // Added pictures go into this folder inside the pictures folder; empty for the folder
    // itself.
    std::string saveSubfolder = "Vexelon";
    // Jpeg or Png.
    ImageFormat saveFormat = ImageFormat::Jpeg;
    int jpegQuality = 95;
    // Dates the names of added pictures; the system clock when empty.
    std::function<std::time_t()> now;
  };

  DesktopGallery();
  explicit DesktopGallery(Options options);
  // Closes a chooser still open and waits for saves under way to end.
  ~DesktopGallery() override;
  DesktopGallery(const DesktopGallery&) = delete;
  DesktopGallery& operator=(const DesktopGallery&) = delete;

  bool supportsBrowse() const override { return true; }
  bool supportsAddBitmap() const override { return true; }
  std::string permissionStatus() const override;
  // Nothing to ask on a desktop: answers with the status as it is.
  void requestPermission() override;
  // Opens the system chooser in the pictures folder; without one, a cancel (the shell shows
  // its own picker instead). Ignored while the chooser is open.
  void browseForImage(const BrowseOptions& options) override;
  // Saves `name`_YYYYMMDD_HHMMSS.jpg (or .png) in the save folder, with "_1", "_2", ... after
  // the time when that name is taken; an existing file is never replaced, and a save that
  // fails leaves no file behind.
  void addBitmap(const BitmapData& picture, const std::string& name) override;
  void poll() override;

  // Whether browsing opens a chooser of the desktop's own.
  bool hasSystemChooser() const;
  bool needsOwnPicker() const override { return !hasSystemChooser(); }
  // The photo and project files of the pictures folder and its folders (hidden ones left out),
  // newest first, at most `max`.
  std::vector<std::string> listPictures(size_t max = MAX_LISTED) const override;
  // Reads the file and answers with select (an asynchronous handle whose bytes stream in over
  // the next polls), or with error and a code.
  void pick(const std::string& path) override;

  const std::string& picturesFolder() const { return _picturesFolder; }
  std::string location() const override { return _picturesFolder; }
  std::string saveFolder() const;
  GalleryFailure failure() const override { return _failure; }
  std::string savedFolder() const override;
  // The path of the picture saved last, once its complete event was delivered.
  const std::string& lastSavedPath() const { return _lastSavedPath; }

  // `xdg-user-dir PICTURES`; ~/Pictures when it is missing, fails, or names the home folder
  // itself (which is its answer for a folder that was never set up).
  static std::string userPicturesFolder();

 private:
  struct SaveJob {
    std::thread thread;
    std::atomic<bool> done{false};
    int code = 0;  // 0 when saved
    std::string reason;
    std::string path;
  };

  void runSave(SaveJob& job, BitmapData picture, const std::string& stem);
  void streamPicked();
  // Queues an error event; failure is what failure() says while it is delivered.
  void post(int code, GalleryFailure failure);

  Options _options;
  std::string _picturesFolder;
  FileChooser _chooser;
  PendingEvents _events;
  std::mutex _saveMutex;  // one save at a time picks its name and writes
  std::vector<std::unique_ptr<SaveJob>> _saves;
  std::vector<std::weak_ptr<MemoryMediaHandle>> _streaming;
  std::string _lastSavedPath;
  GalleryFailure _failure;
};

}  // namespace vexelon
