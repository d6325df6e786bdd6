#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "camera/PhotoReader.h"
#include "cli/ScreenSize.h"
#include "cli/SiteSource.h"
#include "engine/Dizor.h"
#include "platform/base/Result.h"
#include "project/ProjectFile.h"
#include "renderers/RenderStyleCatalogue.h"

namespace vexelon::cli {

// Exit status for every error a user can cause.
constexpr int EXIT_USAGE = 2;

struct InspectOptions {
  std::string photo;
  ScreenSize screen;
};
int runInspect(const InspectOptions& options);

struct TriangulateOptions {
  std::string sitesFile;  // empty: standard input
  std::optional<std::string> photo;
  ScreenSize screen;
};
int runTriangulate(const TriangulateOptions& options);

struct SitesOptions {
  std::string photo;
  SiteSource source;
  ScreenSize screen;
  std::optional<uint64_t> seed;
  std::string output;  // empty: standard output
  std::string overlay;
};
int runSites(const SitesOptions& options);

struct AnalyzeOptions {
  std::string photo;
  std::string map;
  std::optional<int> setting;
  ScreenSize screen;
  std::string output;
  std::string raw;
};
int runAnalyze(const AnalyzeOptions& options);

struct RenderOptions {
  std::vector<std::string> photos;
  std::optional<SiteSource> source;  // none: the photo alone, as before the first generator
  std::string style = "1";
  std::optional<int> mix;  // the modifier given last on the command line wins
  std::optional<int> outline;
  ScreenSize screen;
  std::optional<uint64_t> seed;
  bool preview = false;
  std::string output;  // one photo; "-" is standard output, in the --format
  std::string outDir;  // several photos
  std::string format = "png";
  std::optional<int> quality;  // JPEG only
  bool overwrite = false;      // with outDir: pictures already there may be replaced
  std::optional<int> jobs;     // none: one for each core
  long batchParent = 0;        // a worker of that batch process
  std::string pdf;  // a folder (the archive takes the export counter's name) or a .zip file
  std::string svg;
  std::string saveProject;  // a .vexelon file of the photo's work, written at the end
  // Given on the command line rather than left at their defaults; a project brings its own.
  bool sourceGiven = false;
  bool screenGiven = false;
  bool styleGiven = false;
};
int runRender(const RenderOptions& options);

// Writes the PDF archive and its mail text for the current triangles, after a final render of
// width x height. Errors name the file.
Status writePdfExport(const Dizor& dizor, int width, int height, double scaleToOriginal,
                      const std::string& renderStyleName, const RenderStyleState& state,
                      const std::string& destination);
Status writeSvgExport(const Dizor& dizor, int width, int height, double scaleToOriginal,
                      const std::string& path);

int runExportCounter();

int runListStyles();
int runListGenerators();

// The shortest text that reads back as the same number: what the user typed, not six decimals
// that may round 1.0000001 to 1.000000.
std::string shortestText(double value);

// The text with its control characters written as escapes (\n, \t, \r, \xNN), so that a file
// name holding a newline or a terminal command stays one harmless line. Escaping twice changes
// nothing more.
std::string escapeControls(std::string_view text);

// Writes "vexelon: <what>: <problem>" to standard error, escaped, and returns EXIT_USAGE.
int fail(const std::string& what, const std::string& problem);
// The same for a message that already names its file.
int fail(const std::string& message);

// A photo file read and turned upright; "-" reads it from standard input.
Result<Photo> readPhotoArgument(const std::string& path);

// A photo read, turned upright and fitted to the screen by the engine.
struct EatenPhoto {
  Photo photo;
  double scale = 1;
};
// Errors name the file; "-" is standard input.
Result<EatenPhoto> eatPhotoFile(Dizor& dizor, const std::string& path, ScreenSize screen);

// A project's photo eaten at the project's screen size and its artwork put back; errors name
// the project.
Result<EatenPhoto> eatProjectFile(Dizor& dizor, const std::string& path, ProjectFile& project);
// The work on a photo as a project at `path` (a .vexelon file, written whole or not at all):
// the photo's file as read, the engine's artwork on that screen, the style as applied, and a
// preview, which this draws into the engine's screen-size picture.
Status saveProjectFile(const std::string& path, Dizor& dizor, std::vector<uint8_t> photo,
                       const std::string& photoName, ScreenSize screen,
                       const RenderStyleState& state, RenderQuality previewQuality,
                       const std::optional<SiteSource>& source);

// Writes text to the file (whole or not at all), or to standard output when path is empty or "-".
Status writeOutput(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace vexelon::cli
