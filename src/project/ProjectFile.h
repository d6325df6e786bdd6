#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Result.h"

namespace vexelon {

// A `.vexelon` project: a ZIP archive holding the photo's bytes as they were read (so that it is
// turned upright the same way when reopened), `project.json` with the artwork's state and
// `preview.jpg`, a thumbnail of the art.
struct ProjectFile {
  static constexpr int FORMAT_VERSION = 1;
  static constexpr const char* FORMAT_NAME = "vexelon project";
  static constexpr const char* JSON_ENTRY = "project.json";
  static constexpr const char* PREVIEW_ENTRY = "preview.jpg";
  static constexpr int PREVIEW_MAX_SIDE = 512;
  // Far beyond what a hand or a generator leaves (the generators stop at 6000).
  static constexpr size_t MAX_SITES = 1'000'000;
  static constexpr int MAX_SIDE = 8192;
  static constexpr size_t MAX_JSON_BYTES = 64U << 20;
  static constexpr uint64_t MAX_PHOTO_BYTES = 512ULL << 20;
  static constexpr size_t GENERATOR_SETTINGS = 8;

  using Sites = std::vector<std::pair<int, int>>;

  // The screen the work was done on, which fits the photo to the picture below.
  int screenWidth = 0;
  int screenHeight = 0;
  // The screen-size picture of the photo, which the sites lie in.
  int pictureWidth = 0;
  int pictureHeight = 0;
  // In store order, which the triangles depend on.
  Sites sites;
  // The density control's saved full set, and whether the next density step saves it afresh.
  Sites densitySaved;
  int mustSaveSitesBeforeChangingDensity = 1;
  int boundsType = 1;
  int generatorType = 0;
  std::array<int, GENERATOR_SETTINGS> generatorSettings{};
  double density = 1;
  int style = 0;
  int mix = 0;
  int outline = 0;
  // At most one modifier applies, the one pressed last; the other keeps its place in its cycle.
  enum class Modifier { None, Mix, Outline };
  Modifier modifier = Modifier::None;

  // The photo file as read; its name in the archive keeps the file's own extension.
  std::string photoName = "photo.jpg";
  std::vector<uint8_t> photo;
  std::vector<uint8_t> preview;

  bool operator==(const ProjectFile&) const = default;
};

// project.json of the project, keys in a fixed order.
JsonValue projectJson(const ProjectFile& project);
// The fields of project.json into `project` (the archive's entries left alone), or what is
// wrong: a newer format, a missing or mistyped field, a value out of range, a site outside the
// picture or given twice.
Status readProjectJson(const JsonValue& json, ProjectFile& project);

// The archive's bytes; the photo and the preview are stored as they are, the JSON compressed.
Result<std::vector<uint8_t>> writeProjectFile(const ProjectFile& project);
// The whole project from an archive's bytes, or one error saying what is wrong with it.
Result<ProjectFile> readProjectFile(std::span<const uint8_t> bytes);
// The same from a file; the error starts with the path.
Result<ProjectFile> openProjectFile(const std::string& path);
// Whether a path names a project by its extension, in any case.
bool isProjectPath(std::string_view path);

}  // namespace vexelon
