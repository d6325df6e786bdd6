/*
 * Converts a project to and from its file: a ZIP archive holding the photo, a JSON description
 * and, if there is one, a preview. Writing goes from projectJson to makeZip. Reading runs through
 * readZip, parseJson and readProjectJson, which checks each value it takes for type and range, and
 * only then looks up the photo, because its entry name comes from the JSON. Errors travel up as
 * Status or Result and gain context on the way, such as the field's path and the file's path.
 */
#include "project/ProjectFile.h"

#include <cctype>
#include <cmath>
#include <unordered_set>

#include "generators/GeneratorCatalogue.h"
#include "platform/base/File.h"
#include "platform/zip/ZipArchive.h"
#include "renderers/RenderStyleCatalogue.h"

namespace vexelon {

namespace {

// The deepest value written here is a site in density.saved, four containers down: the top object,
// density, the saved array and the pair.
constexpr int MAX_DEPTH = 8;
constexpr int JSON_LEVEL = 1;

JsonValue sitesJson(const ProjectFile::Sites& sites) {
  JsonValue::Array a;
  a.reserve(sites.size());
  for (const auto& [x, y] : sites) a.emplace_back(JsonValue::Array{x, y});
  return a;
}

// Reads the fields of one object, each error naming the field's path.
class Fields {
 public:
  Fields(const JsonValue& object, std::string path) : _object(object), _path(std::move(path)) {}

  // Takes the type test as a pointer to a JsonValue member function, so one method serves every
  // kind of field. The pointer returned leads into the parsed document, which must outlive it.
  Result<const JsonValue*> get(const char* key, bool (JsonValue::*is)() const,
                               const char* kind) const {
    const JsonValue* v = _object.find(key);
    if (v == nullptr) return makeError(name(key) + " is missing");
    if (!((*v).*is)()) {
      return makeError(name(key) + " is " + v->kindName() + ", not " + kind);
    }
    return v;
  }
  Status integer(const char* key, int lo, int hi, int& out) const {
    auto v = get(key, &JsonValue::isInt, "an integer");
    if (!v) return v.error();
    // The range is tested at 64 bits, before narrowing. Cast first, 4294967297 would turn into 1
    // and could pass. On failure out is left alone.
    const int64_t i = (*v)->asInt();
    if (i < lo || i > hi) {
      return makeError(name(key) + " is " + std::to_string(i) + ", not " + std::to_string(lo) +
                       "–" + std::to_string(hi));
    }
    out = static_cast<int>(i);
    return Ok{};
  }
  // Gives the dotted path used in messages: key "type" under path "generator" becomes
  // "generator.type", and a key of the top object stands alone.
  std::string name(const char* key) const { return _path.empty() ? key : _path + "." + key; }

 private:
  // Held by reference, so a Fields must not outlive the JSON object it reads.
  const JsonValue& _object;
  std::string _path;
};

// Needs the picture size in p to be read already, since each site is checked against it. An error
// part way through leaves the sites accepted so far in out.
Status readSites(const Fields& f, const char* key, const ProjectFile& p, ProjectFile::Sites& out) {
  auto v = f.get(key, &JsonValue::isArray, "an array");
  if (!v) return v.error();
  const JsonValue::Array& a = (*v)->asArray();
  // The count is limited before memory is reserved for it.
  if (a.size() > ProjectFile::MAX_SITES) {
    return makeError(f.name(key) + " holds " + std::to_string(a.size()) + " sites, more than " +
                     std::to_string(ProjectFile::MAX_SITES));
  }
  std::unordered_set<int64_t> seen;
  seen.reserve(a.size());
  out.clear();
  out.reserve(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const JsonValue& s = a[i];
    const std::string at = f.name(key) + "[" + std::to_string(i) + "]";
    if (!s.isArray() || s.asArray().size() != 2 || !s.asArray()[0].isInt() ||
        !s.asArray()[1].isInt()) {
      return makeError(at + " is not a pair of integers [x, y]");
    }
    const int64_t x = s.asArray()[0].asInt();
    const int64_t y = s.asArray()[1].asInt();
    if (x < 0 || y < 0 || x >= p.pictureWidth || y >= p.pictureHeight) {
      return makeError(at + " (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") is outside the " + std::to_string(p.pictureWidth) + " × " +
                       std::to_string(p.pictureHeight) + " picture");
    }
    // With x below the width, y * width + x is different for each pixel. At width 100, (5, 2)
    // gives 205, and a second 205 can only be the same site again.
    if (!seen.insert(y * p.pictureWidth + x).second) {
      return makeError(at + " (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") is there twice");
    }
    out.emplace_back(static_cast<int>(x), static_cast<int>(y));
  }
  return Ok{};
}

Status readSize(const Fields& f, const char* key, int& w, int& h) {
  auto v = f.get(key, &JsonValue::isObject, "an object");
  if (!v) return v.error();
  const Fields size(**v, f.name(key));
  if (Status s = size.integer("width", 1, ProjectFile::MAX_SIDE, w); !s) return s;
  return size.integer("height", 1, ProjectFile::MAX_SIDE, h);
}

// Indexed by the value of ProjectFile::Modifier when writing and cast back from the index when
// reading, so the order must match the enum.
constexpr const char* MODIFIER_NAMES[] = {"none", "mix", "outline"};

}  // namespace

// The key "density" appears twice with different meanings: inside generator it is a number, while
// at the top it is an object with the saved sites and their flag. Names and nesting here must stay
// in step with readProjectJson, which refuses a file that lacks any of these fields.
JsonValue projectJson(const ProjectFile& p) {
  JsonValue::Array settings(p.generatorSettings.begin(), p.generatorSettings.end());
  return JsonValue::Object{
      {"format", ProjectFile::FORMAT_NAME},
      {"version", ProjectFile::FORMAT_VERSION},
      {"photo", p.photoName},
      {"screen", JsonValue::Object{{"width", p.screenWidth}, {"height", p.screenHeight}}},
      {"picture", JsonValue::Object{{"width", p.pictureWidth}, {"height", p.pictureHeight}}},
      {"border", p.boundsType},
      {"generator",
       JsonValue::Object{
           {"type", p.generatorType}, {"settings", std::move(settings)}, {"density", p.density}}},
      {"style", JsonValue::Object{{"style", p.style},
                                  {"mix", p.mix},
                                  {"outline", p.outline},
                                  {"modifier", MODIFIER_NAMES[static_cast<int>(p.modifier)]}}},
      {"sites", sitesJson(p.sites)},
      {"density", JsonValue::Object{{"mustSave", p.mustSaveSitesBeforeChangingDensity},
                                    {"saved", sitesJson(p.densitySaved)}}},
  };
}

// Fills p as it goes, so after an error p may be partly written and should be dropped, as
// readProjectFile does.
Status readProjectJson(const JsonValue& json, ProjectFile& p) {
  if (!json.isObject())
    return makeError("project.json is " + std::string(json.kindName()) + ", not an object");
  const Fields top(json, "");
  auto format = top.get("format", &JsonValue::isString, "a string");
  if (!format) return format.error();
  if ((*format)->asString() != ProjectFile::FORMAT_NAME) {
    return makeError("format is \"" + (*format)->asString() + "\", not \"" +
                     ProjectFile::FORMAT_NAME + "\"");
  }
  auto version = top.get("version", &JsonValue::isInt, "an integer");
  if (!version) return version.error();
  // Tested ahead of the remaining fields, so that a file of a later format gets this message and
  // not a complaint about some field that changed.
  if ((*version)->asInt() > ProjectFile::FORMAT_VERSION) {
    return makeError("it was made by a newer Vexelon (project format " +
                     std::to_string((*version)->asInt()) + "; this one reads up to " +
                     std::to_string(ProjectFile::FORMAT_VERSION) + ")");
  }
  if ((*version)->asInt() < 1) return makeError("version is below 1");
  auto photo = top.get("photo", &JsonValue::isString, "a string");
  if (!photo) return photo.error();
  const std::string& photoName = (*photo)->asString();
  // The photo shares the archive with these two entries. Under either name it would clash with
  // that entry, and the lookup by name would return the wrong bytes as the photo.
  if (photoName.empty() || photoName == ProjectFile::JSON_ENTRY ||
      photoName == ProjectFile::PREVIEW_ENTRY) {
    return makeError("photo names no file of its own");
  }
  p.photoName = photoName;
  if (Status s = readSize(top, "screen", p.screenWidth, p.screenHeight); !s) return s;
  // Has to come before the two readSites calls below, which use the picture's width and height as
  // bounds.
  if (Status s = readSize(top, "picture", p.pictureWidth, p.pictureHeight); !s) return s;
  if (Status s = top.integer("border", 0, 2, p.boundsType); !s) return s;

  auto generator = top.get("generator", &JsonValue::isObject, "an object");
  if (!generator) return generator.error();
  const Fields gen(**generator, "generator");
  if (Status s = gen.integer("type", 0, GeneratorCatalogue::DENSITY_TYPE, p.generatorType); !s) {
    return s;
  }
  auto settings = gen.get("settings", &JsonValue::isArray, "an array");
  if (!settings) return settings.error();
  const JsonValue::Array& list = (*settings)->asArray();
  // An exact count is required because the loop below uses the list's index on
  // p.generatorSettings.
  if (list.size() != ProjectFile::GENERATOR_SETTINGS) {
    return makeError("generator.settings holds " + std::to_string(list.size()) + " values, not " +
                     std::to_string(ProjectFile::GENERATOR_SETTINGS));
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].isInt() || list[i].asInt() < 0 || list[i].asInt() > 1'000'000) {
      return makeError("generator.settings[" + std::to_string(i) + "] is not an integer 0–1000000");
    }
    p.generatorSettings[i] = static_cast<int>(list[i].asInt());
  }
  auto density = gen.get("density", &JsonValue::isNumber, "a number");
  if (!density) return density.error();
  p.density = (*density)->asNumber();
  // Written as a negated range so that NaN, for which both comparisons are false, is refused as
  // well.
  if (!(p.density > 0 && p.density <= 1)) return makeError("generator.density is not in (0, 1]");

  auto style = top.get("style", &JsonValue::isObject, "an object");
  if (!style) return style.error();
  const Fields st(**style, "style");
  if (Status s = st.integer("style", 0, RenderStyleCatalogue::NUM_STYLES - 1, p.style); !s)
    return s;
  // Unlike the style above, the upper bound is the count itself, so there is one more accepted
  // value than there are modifiers: a count of 3 would allow 0 to 3. The outline works the same
  // way.
  if (Status s = st.integer("mix", 0, RenderStyleCatalogue::NUM_MIX_MODIFIERS, p.mix); !s) return s;
  if (Status s = st.integer("outline", 0, RenderStyleCatalogue::NUM_OUTLINE_MODIFIERS, p.outline);
      !s) {
    return s;
  }
  auto modifier = st.get("modifier", &JsonValue::isString, "a string");
  if (!modifier) return modifier.error();
  bool known = false;
  for (int i = 0; i < 3; ++i) {
    if ((*modifier)->asString() == MODIFIER_NAMES[i]) {
      p.modifier = static_cast<ProjectFile::Modifier>(i);
      known = true;
    }
  }
  if (!known) return makeError("style.modifier is not \"none\", \"mix\" or \"outline\"");

  if (Status s = readSites(top, "sites", p, p.sites); !s) return s;
  auto saved = top.get("density", &JsonValue::isObject, "an object");
  if (!saved) return saved.error();
  const Fields dens(**saved, "density");
  // The flag is kept as the integer 0 or 1, so a JSON true or false is refused.
  if (Status s = dens.integer("mustSave", 0, 1, p.mustSaveSitesBeforeChangingDensity); !s) return s;
  return readSites(dens, "saved", p, p.densitySaved);
}

Result<std::vector<uint8_t>> writeProjectFile(const ProjectFile& p) {
  // Compact: indented, the sites alone would be most of the archive and of its reading time.
  const std::string json = dumpJson(projectJson(p)) + "\n";
  std::vector<ZipEntry> entries;
  // The photo and the preview are stored without deflating. The photo's name must pass makeZip's
  // checks, and a clash with another entry fails the whole write.
  entries.push_back({p.photoName, p.photo, false});
  // Rows of sites are so alike that the slowest levels search them for long; the fastest packs
  // them nearly as small.
  entries.push_back(
      {ProjectFile::JSON_ENTRY, std::vector<uint8_t>(json.begin(), json.end()), true, JSON_LEVEL});
  // An absent preview gets no entry at all, and the reader accepts a file without one.
  if (!p.preview.empty()) entries.push_back({ProjectFile::PREVIEW_ENTRY, p.preview, false});
  return makeZip(entries);
}

Result<ProjectFile> readProjectFile(std::span<const uint8_t> bytes) {
  // The entry limit leaves room for files beyond the three known ones; they are unpacked and
  // checked by readZip and then ignored here.
  const ZipLimits limits{16, ProjectFile::MAX_PHOTO_BYTES,
                         ProjectFile::MAX_PHOTO_BYTES + 2 * ProjectFile::MAX_JSON_BYTES};
  Result<std::vector<ZipEntry>> entries = readZip(bytes, limits);
  if (!entries) return entries.error();
  // Returns a pointer into entries, so that the caller can move the bytes out without copying
  // them. readZip has refused repeated names, so the first match is the only one.
  const auto entry = [&](const std::string& name) -> ZipEntry* {
    for (ZipEntry& e : *entries) {
      if (e.name == name) return &e;
    }
    return nullptr;
  };
  ZipEntry* json = entry(ProjectFile::JSON_ENTRY);
  if (json == nullptr) return makeError("it holds no project.json");
  Result<JsonValue> doc = parseJson(json->bytes, ProjectFile::MAX_JSON_BYTES, MAX_DEPTH);
  if (!doc) return makeError("project.json: " + doc.error().message);
  ProjectFile project;
  if (Status s = readProjectJson(*doc, project); !s) {
    return makeError("project.json: " + s.error().message);
  }
  ZipEntry* photo = entry(project.photoName);
  if (photo == nullptr) return makeError("it holds no photo (" + project.photoName + ")");
  if (photo->bytes.empty()) return makeError("its photo " + project.photoName + " is empty");
  project.photo = std::move(photo->bytes);
  // Unlike the photo, a missing or empty preview is no error; project.preview is then empty.
  if (ZipEntry* preview = entry(ProjectFile::PREVIEW_ENTRY)) {
    project.preview = std::move(preview->bytes);
  }
  return project;
}

Result<ProjectFile> openProjectFile(const std::string& path) {
  // Nothing larger can hold a photo and the state the reader accepts.
  constexpr uint64_t MAX_FILE_BYTES =
      ProjectFile::MAX_PHOTO_BYTES + 2 * ProjectFile::MAX_JSON_BYTES;
  Result<std::vector<uint8_t>> bytes = readFile(path, MAX_FILE_BYTES);
  if (!bytes) return bytes.error();
  Result<ProjectFile> project = readProjectFile(*bytes);
  // The path is added here because readProjectFile sees only bytes. An error from readFile is
  // passed on as it is.
  if (!project) return makeError(path + ": " + project.error().message);
  return project;
}

// Matches the ending without regard to case and wants at least one character of file name before
// it: "a.VEXELON" passes, while ".vexelon" and "dir/.vexelon" do not.
bool isProjectPath(std::string_view path) {
  constexpr std::string_view EXT = ".vexelon";
  if (path.size() <= EXT.size()) return false;
  const std::string_view tail = path.substr(path.size() - EXT.size());
  for (size_t i = 0; i < EXT.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, hence the cast for bytes above
    // 0x7F.
    if (std::tolower(static_cast<unsigned char>(tail[i])) != EXT[i]) return false;
  }
  // The length test above guarantees that there is a character before the extension.
  return path[path.size() - EXT.size() - 1] != '/';
}

}  // namespace vexelon
