/*
 * Tests the project file as a ZIP archive of photo, project.json and preview. One sample project
 * is written and must read back equal; the refusal test then damages bytes, leaves out entries or
 * edits a JSON value, and looks for the particular reason in the error. The edited files come from
 * the same sample, so the rest of their JSON stays valid.
 */
#include "project/ProjectFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/zip/ZipArchive.h"

namespace vexelon {
namespace {

ProjectFile sample() {
  ProjectFile p;
  p.screenWidth = 1280;
  p.screenHeight = 800;
  p.pictureWidth = 1067;
  p.pictureHeight = 800;
  // The corners at 1066 and 799 are the last places inside a 1067 × 800 picture, and style 26
  // below is the highest allowed, so the round trip covers these limits too.
  p.sites = {{0, 0}, {1066, 0}, {1066, 799}, {0, 799}, {500, 321}, {17, 400}};
  p.densitySaved = {{0, 0}, {500, 321}, {800, 1}};
  p.mustSaveSitesBeforeChangingDensity = 0;
  p.boundsType = 2;
  p.generatorType = 3;
  p.generatorSettings = {10, 20, 30, 40, 50, 60, 70, 80};
  p.density = 0.625;
  p.style = 26;
  p.mix = 8;
  p.outline = 12;
  p.modifier = ProjectFile::Modifier::Outline;
  p.photoName = "photo.heic";
  // The product is taken before the shift: i = 1 gives 7919 >> 3 = 989, cut to the byte 221.
  for (int i = 0; i < 3000; ++i) p.photo.push_back(static_cast<uint8_t>(i * 7919 >> 3));
  p.preview = {0xFF, 0xD8, 0xFF, 0xD9};
  return p;
}

TEST(ProjectFile, AProjectComesBackAsItWasWrittenWithThePhotosBytesStoredAsTheyAre) {
  const ProjectFile p = sample();
  auto bytes = writeProjectFile(p);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  auto back = readProjectFile(*bytes);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(*back, p);

  // Opened as a plain ZIP as well, since a writer and reader sharing a mistake would still agree
  // with each other.
  auto entries = readZip(*bytes);
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 3U);
  EXPECT_EQ((*entries)[0].name, "photo.heic");
  EXPECT_FALSE((*entries)[0].deflate);
  EXPECT_EQ((*entries)[1].name, "project.json");
  const std::string json((*entries)[1].bytes.begin(), (*entries)[1].bytes.end());
  // rfind from position 0 can match only at the start, so the text must begin with the format and
  // version.
  EXPECT_EQ(json.rfind("{\"format\":\"vexelon project\",\"version\":1,", 0), 0U) << json;
  EXPECT_EQ((*entries)[2].name, "preview.jpg");
}

// The project with one edit to its JSON, written through the archive as the app would.
std::vector<uint8_t> withJson(const std::function<void(JsonValue::Object&)>& edit) {
  // The edit changes a copy of the valid JSON object, which is then packed with an undamaged
  // photo. No preview goes in, and the cases still expect a complaint about the JSON.
  const ProjectFile p = sample();
  JsonValue json = projectJson(p);
  JsonValue::Object o = json.asObject();
  edit(o);
  const std::string text = dumpJson(JsonValue(std::move(o)));
  auto zip = makeZip(std::vector<ZipEntry>{{p.photoName, p.photo, false},
                                           {"project.json", {text.begin(), text.end()}, true}});
  // A failed makeZip gives empty bytes, so the case misses its expected message instead of passing
  // unnoticed.
  return zip.ok() ? *zip : std::vector<uint8_t>{};
}

// Replaces the value of a key already there and never adds one: with an unknown key the JSON stays
// as it was.
void set(JsonValue::Object& o, const std::string& key, JsonValue v) {
  for (auto& [k, value] : o) {
    if (k == key) value = std::move(v);
  }
}

TEST(ProjectFile, EveryDamagedOrForeignProjectIsRefusedWithOneReason) {
  const std::vector<uint8_t> good = writeProjectFile(sample()).value();
  std::vector<uint8_t> flipped = good;
  // The photo comes first: after a 30-byte header and a 10-byte name its data starts at 40, so
  // this is its byte 20.
  flipped[60] ^= 0x10;  // inside the stored photo
  // The JSON is whole and still names photo.heic; only that entry is left out.
  const std::vector<uint8_t> photoless =
      makeZip(std::vector<ZipEntry>{{"project.json",
                                     [] {
                                       const std::string t = dumpJson(projectJson(sample()));
                                       return std::vector<uint8_t>(t.begin(), t.end());
                                     }(),
                                     true}})
          .value();
  const std::vector<uint8_t> noJson =
      makeZip(std::vector<ZipEntry>{{"photo.jpg", {1, 2, 3}, false}}).value();
  const std::vector<uint8_t> notJson =
      makeZip(std::vector<ZipEntry>{{"photo.heic", {1}, false}, {"project.json", {'{', '"'}, true}})
          .value();
  // An edit replaces a whole top-level value, so the style and generator objects list their other
  // fields again and go wrong in one. Several cases sit just past a limit: x = 1067 in a picture
  // 1067 wide, style 27, density 0. The half archive is the first 100 bytes, which end inside the
  // photo.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"a flipped byte", flipped, "damaged"},
      {"half the archive", {good.begin(), good.begin() + 100}, "ZIP archive"},
      {"no archive at all", {'h', 'i'}, "ZIP archive"},
      {"no photo", photoless, "holds no photo (photo.heic)"},
      {"no project.json", noJson, "holds no project.json"},
      {"damaged JSON", notJson, "project.json: not valid JSON"},
      {"a newer format", withJson([](JsonValue::Object& o) { set(o, "version", 2); }),
       "made by a newer Vexelon (project format 2; this one reads up to 1)"},
      {"another format", withJson([](JsonValue::Object& o) { set(o, "format", "zip"); }),
       "format is \"zip\""},
      {"a site outside", withJson([](JsonValue::Object& o) {
         set(o, "sites", JsonValue::Array{JsonValue::Array{1067, 5}});
       }),
       "sites[0] (1067, 5) is outside the 1067 × 800 picture"},
      {"a site twice", withJson([](JsonValue::Object& o) {
         set(o, "sites", JsonValue::Array{JsonValue::Array{1, 5}, JsonValue::Array{1, 5}});
       }),
       "sites[1] (1, 5) is there twice"},
      {"a site that is no pair", withJson([](JsonValue::Object& o) {
         set(o, "sites", JsonValue::Array{JsonValue::Array{1, 5.5}});
       }),
       "sites[0] is not a pair of integers"},
      {"a style out of range", withJson([](JsonValue::Object& o) {
         set(o, "style",
             JsonValue::Object{{"style", 27}, {"mix", 0}, {"outline", 0}, {"modifier", "none"}});
       }),
       "style.style is 27, not 0–26"},
      {"a border of the wrong kind", withJson([](JsonValue::Object& o) { set(o, "border", "8"); }),
       "border is a string, not an integer"},
      {"a missing screen", withJson([](JsonValue::Object& o) {
         set(o, "screen", JsonValue::Object{{"width", 5}});
       }),
       "screen.height is missing"},
      {"a density of nothing", withJson([](JsonValue::Object& o) {
         set(o, "generator",
             JsonValue::Object{{"type", 0},
                               {"settings", JsonValue::Array{0, 0, 0, 0, 0, 0, 0, 0}},
                               {"density", 0}});
       }),
       "generator.density is not in (0, 1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = readProjectFile(c.bytes);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().message.find(c.says), std::string::npos) << read.error().message;
  }
}

}  // namespace
}  // namespace vexelon
