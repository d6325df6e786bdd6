/*
 * Drives the command line from outside: each test hands runVexelon an argument list, then judges
 * the exit status, what was printed and the pictures written. Most tests share a fixture with a
 * folder of their own, so they can count the outputs or require that a refused request left none.
 * Renders are decoded and judged by size, except where two files must agree byte for byte. The
 * listing test at the end writes nothing and so does without the fixture.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "platform/raster/ImageDecoder.h"
#include "support/CliRunner.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;
using testing::expectUserError;
using testing::ProcessResult;
using testing::runVexelon;

const std::string PHOTO = testdata::WALLPAPERS + "/Picture_1A_by_freespace.jpg";  // 1365 × 1074
const std::string OTHER = testdata::ORIENTATION + "/orientation_6.jpg";  // 70 × 50, turned

// The folder's name joins the process id and the test's name, so neither two tests nor two runs at
// the same time share outputs.
class CliRender : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::path(::testing::TempDir()) /
           ("vexelon-render-" + std::to_string(::getpid()) + "-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Process ids come round again, so a folder left by an interrupted run could carry this name,
    // and its files would upset the checks for an empty folder.
    fs::remove_all(_dir);
    fs::create_directories(_dir);
  }
  void TearDown() override { fs::remove_all(_dir); }

  // A failure is recorded with EXPECT, because ASSERT cannot be used in a function that returns a
  // value. The caller then gets an empty bitmap and goes on, and its own size checks decide the
  // rest.
  static BitmapData load(const fs::path& path) {
    auto bytes = readFile(path.string());
    EXPECT_TRUE(bytes.ok()) << path;
    if (!bytes) return {};
    auto picture = decodeImage(*bytes);
    EXPECT_TRUE(picture.ok()) << path;
    return picture ? std::move(picture).value() : BitmapData{};
  }
  fs::path _dir;
};

TEST_F(CliRender, TheFinalRenderHasThePhotosUprightSizeAndThePreviewTheScreensSize) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const fs::path full = _dir / "full.png";
  // The style is named in lower case here, although the styles command lists it in capitals, and
  // given by number in the preview below, so both ways of choosing one are covered.
  ProcessResult r = runVexelon({"render", PHOTO, "--generator", "canny", "--style",
                                "stained glass white", "--seed", "3", "-o", full.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const BitmapData f = load(full);
  EXPECT_EQ(f.width(), 1365);
  EXPECT_EQ(f.height(), 1074);

  // The smaller ratio sets the scale: 768 / 1074 = 0.715 against 1024 / 1365 = 0.750, so the
  // height decides, and 1365 × 768 / 1074 = 976.1 gives a width of 976.
  const fs::path preview = _dir / "preview.jpg";
  r = runVexelon({"render", PHOTO, "--generator", "random", "--style", "24", "--outline", "5",
                  "--mix", "7", "--preview", "-o", preview.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const BitmapData p = load(preview);
  EXPECT_EQ(p.width(), 976);  // 1365 × 1074 fitted into 1024 × 768 touches top and bottom
  EXPECT_EQ(p.height(), 768);
}

TEST_F(CliRender, RefusesBadRequestsAndWritesNothing) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const std::string out = (_dir / "out.png").string();
  // Each request is paired with a text its error must contain: the refused value, the option at
  // fault, or the option or argument that was needed. Style 28 is one past the 27 in the styles
  // listing. A density of 0.5 is refused here, though the sites command takes it together with
  // --sites.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"render", PHOTO, "--style", "28", "-o", out}, "28"},
      {{"render", PHOTO, "--style", "NO SUCH STYLE", "-o", out}, "NO SUCH STYLE"},
      {{"render", PHOTO, "--mix", "9", "-o", out}, "--mix"},
      {{"render", PHOTO, "--outline", "13", "-o", out}, "--outline"},
      {{"render", PHOTO, "-o", (_dir / "out.gif").string()}, "out.gif"},
      {{"render", PHOTO}, "OUT.png"},
      {{"render", PHOTO, OTHER, "-o", out}, "--out-dir"},
      {{"render", PHOTO, "--density", "0.5", "-o", out}, "--density"},
      {{"render", PHOTO, "--generator", "squares", "--setting", "9", "-o", out}, "--setting"},
  };
  for (const auto& [args, names] : cases) {
    SCOPED_TRACE(names);
    expectUserError(runVexelon(args), names);
  }
  // Checked once after all the cases, so a file under any name counts, including a temporary one.
  EXPECT_TRUE(fs::is_empty(_dir));
}

// The missing photo stands between two good ones, so the test also shows that a failure does not
// keep the later photo from being rendered.
TEST_F(CliRender, SeveralPhotosRenderInParallelAndFailuresAreReportedOneLineEach) {
  VEXELON_REQUIRE_FILE(PHOTO);
  VEXELON_REQUIRE_FILE(OTHER);
  const std::string missing = (_dir / "gone.jpg").string();
  const fs::path outDir = _dir / "out";
  const ProcessResult r =
      runVexelon({"render", PHOTO, missing, OTHER, "--generator", "fractal", "--style", "SODA",
                  "--out-dir", outDir.string(), "--format", "jpg", "-j", "3"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("gone.jpg"), std::string::npos) << r.err;
  // One newline in all: the single failure takes a single line, and the two successful photos add
  // nothing to standard error.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(load(outDir / "Picture_1A_by_freespace.jpg").width(), 1365);
  const BitmapData turned = load(outDir / "orientation_6.jpg");
  EXPECT_EQ(turned.width(), 50);  // upright
  EXPECT_EQ(turned.height(), 70);
  // A default-constructed iterator marks the end, so the distance is the number of entries. Two
  // means that the missing photo left no file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(outDir), fs::directory_iterator()), 2);
}

TEST_F(CliRender, WithoutASiteSourceCannyPlacesTheSites) {
  VEXELON_REQUIRE_FILE(OTHER);
  const fs::path plain = _dir / "plain.png";
  const fs::path canny = _dir / "canny.png";
  // Only the site source differs between the two commands. No seed is given, so the equality below
  // also needs canny and this style to repeat themselves from run to run.
  ASSERT_EQ(runVexelon({"render", OTHER, "--style", "5", "-o", plain.string()}).status, 0);
  ASSERT_EQ(
      runVexelon({"render", OTHER, "--style", "5", "--generator", "canny", "-o", canny.string()})
          .status,
      0);
  EXPECT_EQ(readFile(plain.string()).value(), readFile(canny.string()).value());
  // So that the equality says something: canny finds more than the four corners here.
  const ProcessResult sites = runVexelon({"sites", OTHER, "--generator", "canny"});
  ASSERT_EQ(sites.status, 0) << sites.err;
  // The list opens one bracket and each site another, so the four corners alone would give 5. More
  // than 6 means at least six sites.
  EXPECT_GT(std::count(sites.out.begin(), sites.out.end(), '['), 6) << sites.out;
  const ProcessResult help = runVexelon({"render", "--help"});
  EXPECT_NE(help.out.find("default is canny"), std::string::npos) << help.out;
}

TEST_F(CliRender, GeneratorsAnswerToTheAppsLabelsAndAnUnknownOneListsTheNames) {
  VEXELON_REQUIRE_FILE(OTHER);
  // Pairs of a label and the name it must stand for, some in other letter case. Where both are the
  // same word, the comparison shows that the word is accepted and that the seed repeats its
  // result.
  const std::vector<std::pair<std::string, std::string>> same = {
      {"edges", "canny"},     {"posterize", "isolines"}, {"slices", "slice"},
      {"EDGES", "canny"},     {"Squares", "squares"},    {"fractal", "fractal"},
      {"circles", "circles"}, {"random", "random"},      {"lines", "lines"},
  };
  for (const auto& [label, name] : same) {
    SCOPED_TRACE(label);
    // Both runs need the same seed, or a generator that draws random numbers would differ even
    // under the right name.
    const ProcessResult byLabel = runVexelon({"sites", OTHER, "--generator", label, "--seed", "4"});
    const ProcessResult byName = runVexelon({"sites", OTHER, "--generator", name, "--seed", "4"});
    ASSERT_EQ(byLabel.status, 0) << byLabel.err;
    EXPECT_EQ(byLabel.out, byName.out);
  }
  const ProcessResult unknown =
      runVexelon({"render", OTHER, "--generator", "sparkles", "-o", (_dir / "o.png").string()});
  expectUserError(unknown, "sparkles");
  for (const char* listed : {"canny", "lines-h", "edges", "posterize", "slices"}) {
    EXPECT_NE(unknown.err.find(listed), std::string::npos) << listed << ": " << unknown.err;
  }
  EXPECT_TRUE(fs::is_empty(_dir));
}

TEST(CliLists, StylesAndGeneratorsAreListed) {
  const ProcessResult styles = runVexelon({"styles"});
  ASSERT_EQ(styles.status, 0);
  // The number is padded to two places, which is why the first entry begins with a space.
  for (const char* name : {" 1  ZOZAZOVOVAD", "27  CONNECT THE DOTS", "STAINED GLASS WHITE",
                           "MULTICOLOR GRADIENT LINES", "SHADOW MIX"}) {
    EXPECT_NE(styles.out.find(name), std::string::npos) << name;
  }
  const ProcessResult generators = runVexelon({"generators"});
  ASSERT_EQ(generators.status, 0);
  for (const char* name : {"canny", "squares", "--setting 3-6", "lines-h"}) {
    EXPECT_NE(generators.out.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace vexelon
