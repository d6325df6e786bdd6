#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/services/FileChooser.h"
#include "platform/store/SettingsStore.h"
#include "renderers/ArtFile.h"

namespace vexelon {

class Dizor;

// "Save as…" of the share panel: the desktop's save chooser, then the picture written in the
// format its name's extension asks for (PNG, JPEG, SVG or PDF), a PNG or JPEG at the size chosen
// in the panel; without a chooser, a PNG in the pictures folder under a dated name that never
// replaces a file. A project is saved the same way as a .vexelon file, or straight to the file
// it was saved to before. Files are written whole or not at all, on a worker thread.
class SaveAsFlow {
 public:
  static constexpr const char* SETTING_SIZE = "save_as_size";
  static constexpr const char* SUBFOLDER = "Vexelon";
  static constexpr const char* NAME_PREFIX = "Vexelon_";
  static constexpr const char* PROJECT_ENDING = ".vexelon";
  // How many "_n" names the built-in save tries after the dated one.
  static constexpr int MAX_NAME_TRIES = 1000;

  // What is saved: the full-size picture and the engine whose triangles it shows, for a
  // width × height photo. Read when the chooser answers; the caller keeps it unchanged while
  // busy().
  struct Art {
    const BitmapData* picture = nullptr;
    const Dizor* dizor = nullptr;
    int width = 0;
    int height = 0;
    double scaleToOriginal = 1;
  };

  SaveAsFlow(SettingsStore& cookie, std::string picturesFolder);
  ~SaveAsFlow();
  SaveAsFlow(const SaveAsFlow&) = delete;
  SaveAsFlow& operator=(const SaveAsFlow&) = delete;

  // How many times smaller than the photo a saved PNG or JPEG is each way: 1, 2 or 4.
  int divisor() const;
  // Full, ½, ¼ and round again; kept in the settings.
  void cycleSize();

  // Opens the chooser on a dated project name (or, without one, saves into the pictures'
  // folder at once) for the project's bytes; with `to`, writes them there without asking.
  Status startProject(std::vector<uint8_t> bytes, std::time_t now, const std::string& to = {});
  // What the save under way, or the one that finished last, keeps.
  FileChooser::Saving saving() const { return _saving; }

  // Whether a chooser is open or a file is being written.
  bool busy() const { return _chooser.running() || _writer != nullptr; }
  bool writing() const { return _writer != nullptr; }
  // Opens the chooser on a dated name in the pictures folder; without one, starts the built-in
  // save there at once. `now` dates the name.
  Status start(const Art& art, std::time_t now);
  // Once a frame while busy: the chooser's answer starts the write; the finished save gives the
  // path written or why nothing was, once. A closed chooser ends it with nothing.
  std::optional<Result<std::string>> poll(const Art& art);

  const std::string& picturesFolder() const { return _picturesFolder; }
  // Where the built-in save writes and the chooser opens.
  std::string saveFolder() const { return _picturesFolder + "/" + SUBFOLDER; }

 private:
  struct Writer {
    std::thread thread;
    std::atomic<bool> done{false};
    Result<std::string> outcome = makeError("not written");
  };
  struct Job {
    ArtFormat format = ArtFormat::Png;
    std::string ending = ".png";  // what the built-in save names its file with
    std::string path;             // where it goes; for the built-in save, the first name tried
    bool keepExisting = false;    // the name was not confirmed in the chooser
    bool freeName = false;        // the built-in save: the first free "_n" name
    BitmapData picture;           // a raster's pixels, or
    std::vector<uint8_t> bytes;   // a drawing's file
    int divisor = 1;
  };

  Status write(Job job);
  static Result<std::string> run(Job& job);
  // The job for the path chosen, or why it cannot be written.
  Result<Job> jobFor(std::string path, const Art& art) const;
  Result<Job> projectJobFor(std::string path);

  SettingsStore& _cookie;
  std::string _picturesFolder;
  FileChooser _chooser;
  std::unique_ptr<Writer> _writer;
  FileChooser::Saving _saving = FileChooser::Saving::Picture;
  // The project's bytes while the chooser is open.
  std::vector<uint8_t> _project;
};

}  // namespace vexelon
