/*
 * Lets the user pick a picture from disk and saves bitmaps into the pictures folder. Requests
 * leave their outcome as closures in _events, and poll() hands these to the callbacks after it has
 * looked at the chooser, collected finished saves and streamed the bytes of opened picks. Each
 * save encodes and writes on a thread of its own, which touches no callback: it fills in its
 * SaveJob and raises done, and poll() does the rest. Nothing is reported unless poll() keeps being
 * called.
 */
#include "platform/services/DesktopGallery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/base/File.h"
#include "platform/base/FileFaults.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/services/DateStamp.h"
#include "platform/services/GalleryErrorCode.h"
#include "platform/services/ImageFileTypes.h"
#include "platform/services/MemoryMediaHandle.h"
#include "platform/services/PermissionStatus.h"
#include "platform/services/UserFolder.h"

namespace vexelon {

namespace {

namespace fs = std::filesystem;

// Holds either the whole file or a nonzero code with its reason, not both.
struct FileBytes {
  std::vector<uint8_t> bytes;
  int code = 0;  // a GalleryErrorCode, 0 when read
  std::string reason;
};

// The user dropped or named something that is no photo file; the kind tells them what.
std::string notAFileReason(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a photo file";
  if (S_ISFIFO(mode)) return "it is a named pipe, not a photo file";
  if (S_ISSOCK(mode)) return "it is a socket, not a photo file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a photo file";
  return "it is not a regular file";
}

// Reads with the system calls themselves, so that the cause of a failure is known exactly.
FileBytes readPictureFile(const std::string& path) {
  FileBytes got;
  // Non-blocking, so that a named pipe with no writer cannot hold the app up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    got.code = GalleryErrorCode::fromErrno(errno);
    got.reason = std::strerror(errno);
    return got;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    got.code = GalleryErrorCode::fromErrno(errno);
    got.reason = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    got.code = GalleryErrorCode::IO_ERROR;
    got.reason = notAFileReason(st.st_mode);
  } else if (static_cast<uint64_t>(st.st_size) > DesktopGallery::MAX_FILE_BYTES) {
    got.code = GalleryErrorCode::IO_ERROR;
    got.reason =
        "it is larger than " + std::to_string(DesktopGallery::MAX_FILE_BYTES >> 20) + " MB";
  }
  if (got.code != 0) {
    ::close(fd);
    return got;
  }
  got.bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[65536];
  for (;;) {
    // A nonzero fault is used as the errno of a failed read, and the real read is then skipped.
    const int fault = FileFaults::check(FileFaults::Op::Read, path);
    const ssize_t n = fault != 0 ? -1 : ::read(fd, chunk, sizeof chunk);
    const int err = fault != 0 ? fault : errno;
    if (n < 0 && err == EINTR) continue;
    if (n < 0) {
      got.code = GalleryErrorCode::fromErrno(err);
      got.reason = std::strerror(err);
      break;
    }
    if (n == 0) break;
    // The size check above saw only the length at opening; this one keeps the limit when another
    // program appends meanwhile.
    if (got.bytes.size() + static_cast<size_t>(n) > DesktopGallery::MAX_FILE_BYTES) {
      got.code = GalleryErrorCode::IO_ERROR;
      got.reason = "it grew while being read";
      break;
    }
    got.bytes.insert(got.bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  // Cut short while we read it (rewritten in place by another program): what we have is not the
  // photo.
  if (got.code == 0 && got.bytes.size() < static_cast<uint64_t>(st.st_size)) {
    got.code = GalleryErrorCode::IO_ERROR;
    got.reason = "it was cut short while being read";
  }
  if (got.code != 0) got.bytes.clear();
  return got;
}

// Puts the finished file in place under the first free name; 0 or an errno value. The rename
// refuses to replace a file; where the file system cannot promise that, the name is checked
// first, which only a program saving the same name in the same instant could defeat.
int moveToFreeName(const std::string& from, const std::string& folder, const std::string& stem,
                   const std::string& ext, std::string& placed) {
  // Tries stem.jpg, then stem_1.jpg, stem_2.jpg and so on up to MAX_NAME_TRIES itself, then gives
  // up with EEXIST.
  for (int n = 0; n <= DesktopGallery::MAX_NAME_TRIES; ++n) {
    std::string to = folder;
    to.append("/").append(stem);
    if (n > 0) to.append("_").append(std::to_string(n));
    to.append(ext);
    const int fault = FileFaults::check(FileFaults::Op::Rename, to);
    if (fault == 0 &&
        ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      placed = to;
      return 0;
    }
    const int err = fault != 0 ? fault : errno;
    if (err == EEXIST) continue;
    // These three mean that the no-replace rename is not supported here, so the check and plain
    // rename below take over; other errors are final.
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) return err;
    struct stat st {};
    // lstat, not stat, so that a dangling symbolic link also counts as a taken name.
    if (::lstat(to.c_str(), &st) == 0) continue;
    if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    placed = to;
    return 0;
  }
  return EEXIST;
}

}  // namespace

DesktopGallery::DesktopGallery() : DesktopGallery(Options{}) {}

DesktopGallery::DesktopGallery(Options options) : _options(std::move(options)) {
  // Trailing slashes go because saveFolder() joins the subfolder with a slash of its own.
  _picturesFolder = UserFolder::withoutTrailingSlashes(
      _options.picturesFolder.empty() ? userPicturesFolder() : _options.picturesFolder);
}

DesktopGallery::~DesktopGallery() {
  // The threads use this object's options and mutex, so it must outlive them. Jobs that poll() has
  // collected are already erased, so each one left here is still joinable. Destruction therefore
  // waits for unfinished saves, whose outcome is not reported.
  for (const std::unique_ptr<SaveJob>& job : _saves) job->thread.join();
}

std::string DesktopGallery::userPicturesFolder() {
  return UserFolder::find("PICTURES", "Pictures");
}

std::string DesktopGallery::savedFolder() const {
  // Empty until the first successful save has been delivered; a save that is merely finished does
  // not count yet.
  return _lastSavedPath.empty() ? std::string() : fs::path(_lastSavedPath).parent_path().string();
}

std::string DesktopGallery::saveFolder() const {
  if (_options.saveSubfolder.empty()) return _picturesFolder;
  return _picturesFolder + "/" + _options.saveSubfolder;
}

// A folder not made yet holds nothing to keep from the app, and saving makes it.
std::string DesktopGallery::permissionStatus() const {
  struct stat st {};
  if (::stat(_picturesFolder.c_str(), &st) != 0) {
    return errno == ENOENT ? PermissionStatus::GRANTED : PermissionStatus::DENIED;
  }
  // Read permission lists the folder, and execute permission is needed to reach the files in it.
  const bool readable = S_ISDIR(st.st_mode) && ::access(_picturesFolder.c_str(), R_OK | X_OK) == 0;
  return readable ? PermissionStatus::GRANTED : PermissionStatus::DENIED;
}

// The status is taken now, not at delivery, and the answer arrives through _events even though it
// is already known.
void DesktopGallery::requestPermission() {
  _events.post(
      [this, status = permissionStatus()] { PendingEvents::call(onPermissionStatus, status); });
}

bool DesktopGallery::hasSystemChooser() const {
  return FileChooser::find().available();
}

void DesktopGallery::browseForImage(const BrowseOptions&) {
  // A second request while a chooser is open is dropped without an event; the open one still gives
  // its own outcome.
  if (_chooser.running()) return;
  _chooser = FileChooser::find();
  if (!_chooser.available()) {
    _events.post([this] { PendingEvents::call(onCancel); });
    return;
  }
  // The error_code overload keeps an unreadable path from throwing; it counts as no folder, and
  // the chooser starts at home.
  std::error_code ec;
  const std::string start =
      fs::is_directory(_picturesFolder, ec) ? _picturesFolder : UserFolder::home();
  if (!_chooser.start(start)) {
    post(GalleryErrorCode::IO_ERROR,
         {GalleryFailure::Action::Read, {}, "the desktop's file chooser did not start"});
  }
}

// Reads the whole file before returning, so a failure is known before any handle exists. The
// receiver then gets the bytes in chunks from streamPicked(), once it has opened the handle.
void DesktopGallery::pick(const std::string& path) {
  FileBytes file = readPictureFile(path);
  if (file.code != 0) {
    post(file.code, {GalleryFailure::Action::Read, path, std::move(file.reason)});
    return;
  }
  std::shared_ptr<MemoryMediaHandle> media =
      MemoryMediaHandle::streamed(std::move(file.bytes), STREAM_CHUNK_BYTES);
  media->setName(path);
  // Kept only as a weak reference: the queued event holds the handle until delivery, and after
  // that its receivers decide how long it lives.
  _streaming.push_back(media);
  _events.post([this, media] { PendingEvents::call(onSelect, media); });
}

std::vector<std::string> DesktopGallery::listPictures(size_t max) const {
  struct Found {
    fs::file_time_type time;
    std::string path;
  };
  std::vector<Found> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(_picturesFolder,
                                      fs::directory_options::skip_permission_denied, ec);
  // Counts every entry visited, including folders and skipped files, so that a huge tree cannot
  // keep the caller busy without end. Past the limit, newer pictures may be missed.
  size_t scanned = 0;
  for (const fs::recursive_directory_iterator end; !ec && it != end && scanned < MAX_SCANNED;
       it.increment(ec), ++scanned) {
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    std::error_code kindError;
    if (name.front() == '.') {
      // Keeps the walk out of hidden folders; without this only the folder's own entry would be
      // skipped and its contents still listed.
      if (entry.is_directory(kindError)) it.disable_recursion_pending();
      continue;
    }
    if (!isOpenedFileName(name) || !entry.is_regular_file(kindError)) continue;
    std::error_code timeError;
    const fs::file_time_type time = entry.last_write_time(timeError);
    // A file whose time cannot be read, for instance because it was just deleted, is left out.
    if (!timeError) found.push_back({time, entry.path().string()});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    // Newest first; equal times fall back to the path, so the order does not depend on how the
    // disk lists the files.
    return a.time != b.time ? a.time > b.time : a.path < b.path;
  });
  std::vector<std::string> paths;
  paths.reserve(std::min(max, found.size()));
  for (size_t i = 0; i < found.size() && i < max; ++i) paths.push_back(std::move(found[i].path));
  return paths;
}

void DesktopGallery::addBitmap(const BitmapData& picture, const std::string& name) {
  // The name becomes the start of a file name: a leading dot would hide the picture, and a slash
  // would put it in another folder.
  if (picture.empty() || name.empty() || name.front() == '.' ||
      name.find('/') != std::string::npos) {
    post(GalleryErrorCode::IO_ERROR,
         {GalleryFailure::Action::Save, saveFolder(), "the picture or its name is empty"});
    return;
  }
  const std::time_t now = _options.now ? _options.now() : std::time(nullptr);
  auto job = std::make_unique<SaveJob>();
  // Stays valid when the unique_ptr moves into _saves and when that vector grows, since the job
  // itself does not move.
  SaveJob& started = *job;
  job->thread = std::thread(
      [this, &started, copy = picture.clone(), stem = name + "_" + dateStamp(now)]() mutable {
        runSave(started, std::move(copy), stem);
      });
  _saves.push_back(std::move(job));
}

// Runs on the job's own thread. Encoding happens before the lock, so several saves can encode at
// once, while their file work goes one at a time. That matters because two saves of one name in
// the same second share a stem, and with it the hidden part file: the first must have moved it
// away before the second writes.
void DesktopGallery::runSave(SaveJob& job, BitmapData picture, const std::string& stem) {
  const bool png = _options.saveFormat == ImageFormat::Png;
  Result<std::vector<uint8_t>> encoded =
      png ? encodePng(picture) : encodeJpeg(picture, _options.jpegQuality);
  // The pixels are no longer needed, so they go before a possibly long wait for the lock.
  picture.dispose();
  const std::lock_guard<std::mutex> lock(_saveMutex);
  if (!encoded) {
    job.code = GalleryErrorCode::IO_ERROR;
    job.reason = encoded.error().message;
  } else {
    const std::string folder = saveFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Written whole under a hidden name first, so that no one sees a part of it under its own.
    const std::string part = folder + "/." + stem + "-" + std::to_string(::getpid()) + ".part";
    if (ec) {
      job.code = GalleryErrorCode::fromErrno(ec.value());
      job.reason = ec.message();
    } else if (const Status written = writeFileAtomically(part, *encoded); !written) {
      job.code = GalleryErrorCode::fromFileError(written.error());
      job.reason = written.error().message;
    } else if (const int err = moveToFreeName(part, folder, stem, png ? ".png" : ".jpg", job.path);
               err != 0) {
      ::unlink(part.c_str());
      job.code = GalleryErrorCode::fromErrno(err);
      job.reason = std::strerror(err);
    }
  }
  // Must stay the last write: it pairs with the acquire load in poll(), which reads code, reason
  // and path only after seeing it.
  job.done.store(true, std::memory_order_release);
}

// The bytes of every opened handle go on; a handle nobody holds any more is forgotten. The
// handlers may pick again, so the list is not walked while they run.
void DesktopGallery::streamPicked() {
  std::vector<std::shared_ptr<MemoryMediaHandle>> opened;
  for (const std::weak_ptr<MemoryMediaHandle>& weak : _streaming) {
    if (std::shared_ptr<MemoryMediaHandle> media = weak.lock(); media && media->isOpen()) {
      opened.push_back(std::move(media));
    }
  }
  for (const std::shared_ptr<MemoryMediaHandle>& media : opened) {
    // The limit is per handle and counts whole chunks: with a limit of four chunks, a handle gets
    // at most four deliveries per poll, fewer when deliverNext() returns false.
    for (size_t sent = 0; sent < STREAM_BYTES_PER_POLL && media->deliverNext();
         sent += STREAM_CHUNK_BYTES) {
    }
  }
  // Drops the strong references first; otherwise they would keep abandoned handles from counting
  // as expired just below.
  opened.clear();
  std::erase_if(_streaming,
                [](const std::weak_ptr<MemoryMediaHandle>& weak) { return weak.expired(); });
}

void DesktopGallery::post(int code, GalleryFailure failure) {
  _events.post([this, code, failure = std::move(failure)] {
    // The details are in _failure only while onError runs, so a handler that wants them later must
    // copy them.
    _failure = failure;
    PendingEvents::call(onError, code);
    _failure = {};
  });
}

// Delivery comes last, so that outcomes found earlier in the call are already queued when it runs.
void DesktopGallery::poll() {
  switch (_chooser.poll()) {
    case FileChooser::Outcome::Chosen:
      pick(_chooser.chosenPath());
      break;
    case FileChooser::Outcome::Cancelled:
      _events.post([this] { PendingEvents::call(onCancel); });
      break;
    case FileChooser::Outcome::Failed:
      post(GalleryErrorCode::IO_ERROR,
           {GalleryFailure::Action::Read, {}, "the desktop's file chooser failed"});
      break;
    case FileChooser::Outcome::Idle:
    case FileChooser::Outcome::Running:
      break;
  }
  for (auto it = _saves.begin(); it != _saves.end();) {
    SaveJob& job = **it;
    if (!job.done.load(std::memory_order_acquire)) {
      ++it;
      continue;
    }
    // The thread sets done as its final step, so this join hardly waits.
    job.thread.join();
    if (job.code == 0) {
      _events.post([this, path = job.path] {
        // Set before the callback, so that savedFolder() already names this save's folder inside
        // onComplete.
        _lastSavedPath = path;
        PendingEvents::call(onComplete);
      });
    } else {
      post(job.code, {GalleryFailure::Action::Save, saveFolder(), std::move(job.reason)});
    }
    it = _saves.erase(it);
  }
  streamPicked();
  _events.deliver();
}

}  // namespace vexelon
