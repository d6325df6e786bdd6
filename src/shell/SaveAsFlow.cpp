/*
 * Saves a picture or a project to a file, with the writing done on a thread of its own. Where a
 * file chooser is available it is asked for the name first, and poll() turns its answer into a
 * job; otherwise the job starts at once under a dated name in the save folder. One writer exists
 * at a time, and poll() has to be called regularly, because it joins the finished thread and
 * delivers the path or the error. Raster pictures are encoded on the thread from a copy, drawings
 * before it starts.
 */
#include "shell/SaveAsFlow.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/base/File.h"
#include "platform/services/DateStamp.h"
#include "project/ProjectFile.h"

namespace vexelon {

namespace {

namespace fs = std::filesystem;

constexpr int SIZES[] = {1, 2, 4};

}  // namespace

// The settings are held by reference and must outlive the flow.
SaveAsFlow::SaveAsFlow(SettingsStore& cookie, std::string picturesFolder)
    : _cookie(cookie), _picturesFolder(std::move(picturesFolder)) {}

SaveAsFlow::~SaveAsFlow() {
  // A save under way is finished, not dropped. The thread writes into the Writer owned here, and
  // destroying a std::thread that was not joined would end the program.
  if (_writer != nullptr) _writer->thread.join();
}

int SaveAsFlow::divisor() const {
  const int64_t kept = _cookie.getInt(SETTING_SIZE, 1);
  for (const int size : SIZES) {
    if (kept == size) return size;
  }
  return 1;  // a value written by hand or a damaged store
}

void SaveAsFlow::cycleSize() {
  const int now = divisor();
  // A damaged value such as 3 is read as 1 and so becomes 2.
  _cookie.setInt(SETTING_SIZE, now == 1 ? 2 : now == 2 ? 4 : 1);
}

// Ok means that a chooser or a writer has started; whether the save worked comes from poll().
Status SaveAsFlow::start(const Art& art, std::time_t now) {
  if (busy()) return makeError("a save is under way already");
  _saving = FileChooser::Saving::Picture;
  // The store is required even though a PNG does not use it, because the chosen name may turn out
  // to ask for a drawing.
  if (art.picture == nullptr || art.picture->empty() || art.dizor == nullptr) {
    return makeError("there is no picture to save");
  }
  const std::string folder = saveFolder();
  const std::string name = NAME_PREFIX + dateStamp(now);
  if (!_chooser.running()) _chooser = FileChooser::find();
  if (!_chooser.available()) {
    Job job;
    job.format = ArtFormat::Png;
    job.path = folder + "/" + name;
    // The path is just a stem here: run() adds a number if the name is taken, and then the ending.
    job.freeName = true;
    job.picture = art.picture->clone();
    job.divisor = divisor();
    return write(std::move(job));
  }
  // The chooser opens where the pictures go, or in the pictures folder before the first save.
  std::error_code ec;
  // With the error code, a folder that cannot be examined counts as absent instead of throwing.
  const std::string opensIn = fs::is_directory(folder, ec) ? folder : _picturesFolder;
  return _chooser.startSave(opensIn + "/" + name + ".png");
}

Status SaveAsFlow::startProject(std::vector<uint8_t> bytes, std::time_t now,
                                const std::string& to) {
  if (busy()) return makeError("a save is under way already");
  _saving = FileChooser::Saving::Project;
  Job job;
  job.bytes = std::move(bytes);
  job.ending = PROJECT_ENDING;
  // A given path skips the chooser and sets neither freeName nor keepExisting, the case in which
  // run() replaces the file.
  if (!to.empty()) {
    job.path = to;
    return write(std::move(job));
  }
  const std::string folder = saveFolder();
  const std::string name = NAME_PREFIX + dateStamp(now);
  if (!_chooser.running()) _chooser = FileChooser::find();
  if (!_chooser.available()) {
    job.path = folder + "/" + name;
    job.freeName = true;
    return write(std::move(job));
  }
  std::error_code ec;
  const std::string opensIn = fs::is_directory(folder, ec) ? folder : _picturesFolder;
  // The bytes wait here for the chooser's answer, when projectJobFor moves them into the job.
  _project = std::move(job.bytes);
  return _chooser.startSave(opensIn + "/" + name + PROJECT_ENDING, FileChooser::Saving::Project);
}

Result<SaveAsFlow::Job> SaveAsFlow::projectJobFor(std::string path) {
  Job job;
  if (!isProjectPath(path)) {
    // "trip" gets the ending added, while "trip.png" is refused, and so is "my.trip", whose last
    // part counts as an extension.
    if (fs::path(path).has_extension()) {
      return makeError(path + ": the name of a project must end in .vexelon");
    }
    path += PROJECT_ENDING;
    job.keepExisting = true;
  }
  job.path = std::move(path);
  job.bytes = std::move(_project);
  _project = {};
  return job;
}

// An empty result means there is nothing to report: no save, one still running, or one that was
// cancelled.
std::optional<Result<std::string>> SaveAsFlow::poll(const Art& art) {
  if (_writer != nullptr) {
    // The acquire pairs with the release in write(), so the outcome is complete once the flag
    // reads true.
    if (!_writer->done.load(std::memory_order_acquire)) return std::nullopt;
    _writer->thread.join();
    Result<std::string> outcome = std::move(_writer->outcome);
    _writer.reset();
    return outcome;
  }
  switch (_chooser.poll()) {
    case FileChooser::Outcome::Chosen: {
      Result<Job> job = _saving == FileChooser::Saving::Project
                            ? projectJobFor(_chooser.chosenPath())
                            : jobFor(_chooser.chosenPath(), art);
      if (!job) return Result<std::string>(job.error());
      // A chosen name just starts the writer; its outcome comes from a later poll.
      if (Status s = write(std::move(job).value()); !s) return Result<std::string>(s.error());
      return std::nullopt;
    }
    case FileChooser::Outcome::Failed:
      _project = {};
      return Result<std::string>(makeError("the file chooser (" + _chooser.program() + ") failed"));
    case FileChooser::Outcome::Cancelled:
      _project = {};
      break;
    case FileChooser::Outcome::Idle:
    case FileChooser::Outcome::Running:
      break;
  }
  return std::nullopt;
}

Result<SaveAsFlow::Job> SaveAsFlow::jobFor(std::string path, const Art& art) const {
  // Checked again because what is saved is the art as it is now, which may have changed while the
  // chooser was open.
  if (art.picture == nullptr || art.picture->empty() || art.dizor == nullptr) {
    return makeError("there is no picture to save");
  }
  Job job;
  std::optional<ArtFormat> format = artFormatOf(path);
  if (!format) {
    if (fs::path(path).has_extension()) {
      return makeError(path + ": the name must end in .png, .jpg, .svg or .pdf");
    }
    // A name typed without an ending is a PNG; the chooser asked about the name as typed.
    path += ".png";
    format = ArtFormat::Png;
    job.keepExisting = true;
  }
  job.format = *format;
  job.path = std::move(path);
  if (isRaster(job.format)) {
    job.picture = art.picture->clone();
    job.divisor = divisor();
  } else {
    // Encoded here on the caller's thread, because the store is not copied and could change while
    // a writer read it.
    auto bytes =
        encodeArtDrawing(job.format, *art.dizor, art.width, art.height, art.scaleToOriginal);
    if (!bytes) return makeError(job.path + ": " + bytes.error().message);
    job.bytes = std::move(bytes).value();
  }
  return job;
}

Status SaveAsFlow::write(Job job) {
  auto writer = std::make_unique<Writer>();
  // The Writer stays at the same address when its unique_ptr moves into _writer, so the thread's
  // reference remains valid.
  Writer& w = *writer;
  try {
    w.thread = std::thread([&w, job = std::move(job)]() mutable {
      w.outcome = run(job);
      // Set after the outcome, because poll() reads that as soon as it sees the flag.
      w.done.store(true, std::memory_order_release);
    });
  } catch (const std::system_error& e) {
    return makeError(std::string("no thread to write the picture on: ") + e.what());
  }
  // Assigned once the thread runs, so a failed start leaves no writer behind to wait for.
  _writer = std::move(writer);
  return Ok{};
}

Result<std::string> SaveAsFlow::run(Job& job) {
  // An empty picture means the bytes are ready already, as for a drawing or a project.
  if (!job.picture.empty()) {
    auto encoded = encodeArtPicture(job.format, job.picture, job.divisor);
    job.picture.dispose();
    if (!encoded) return makeError(job.path + ": " + encoded.error().message);
    job.bytes = std::move(encoded).value();
  }
  if (!job.freeName && !job.keepExisting) {
    if (Status s = writeFileAtomically(job.path, job.bytes); !s) return s.error();
    return job.path;
  }
  if (!job.freeName) {
    Result<bool> written = writeNewFile(job.path, job.bytes);
    if (!written) return written.error();
    if (!*written) return makeError(job.path + " exists already; nothing was written");
    return job.path;
  }
  const fs::path stem(job.path);
  std::error_code ec;
  fs::create_directories(stem.parent_path(), ec);
  if (ec) return makeError(stem.parent_path().string() + ": " + ec.message());
  // For a stem "art" and the ending ".png" this tries "art.png", then "art_1.png", "art_2.png" and
  // so on up to MAX_NAME_TRIES.
  for (int n = 0; n <= MAX_NAME_TRIES; ++n) {
    std::string to = job.path;
    if (n > 0) to.append("_").append(std::to_string(n));
    to.append(job.ending);
    Result<bool> written = writeNewFile(to, job.bytes);
    // An error ends the search, while a false result means the name is taken and the next number
    // is tried.
    if (!written) return written.error();
    if (*written) return to;
  }
  return makeError(stem.parent_path().string() + ": every name for the picture is taken");
}

}  // namespace vexelon
