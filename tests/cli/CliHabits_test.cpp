/*
 * Checks how the command line behaves towards its user: dashes for standard input and output, JPEG
 * quality, hints for mistyped words, and the version and help texts. Each test starts the program
 * through runVexelon, at times with bytes for its standard input, and judges its status and
 * output. Pictures sent to standard output are captured as strings and decoded again, so strings
 * here often hold binary data rather than text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "platform/raster/ImageDecoder.h"
#include "support/CliRunner.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

using nlohmann::json;
using testing::expectUserError;
using testing::ProcessResult;
using testing::runProcess;
using testing::runVexelon;

// 70 × 50 stored, turned upright to 50 × 70.
const std::string PHOTO = testdata::ORIENTATION + "/orientation_6.jpg";

// The string carries the file's raw bytes, fit to be piped into the program or compared with its
// output. A failed read is recorded and gives an empty string, so the test runs on.
std::string fileText(const std::string& path) {
  auto bytes = readFile(path);
  EXPECT_TRUE(bytes.ok()) << path;
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Turns captured output back into the bytes the decoder takes. A picture that cannot be decoded
// fails the test and comes back as a default BitmapData, so the size checks after it fail too.
BitmapData decoded(const std::string& text) {
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  auto picture = decodeImage(bytes);
  EXPECT_TRUE(picture.ok()) << (picture ? "" : picture.error().message);
  return picture ? std::move(picture).value() : BitmapData{};
}

TEST(CliStandardStreams, ADashReadsThePhotoFromStandardInputAndWritesThePicture) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const std::string photo = fileText(PHOTO);

  const ProcessResult byName = runVexelon({"inspect", PHOTO});
  const ProcessResult piped = runVexelon({"inspect", "-"}, photo);
  ASSERT_EQ(piped.status, 0) << piped.err;
  // Compared as parsed JSON, so only the content has to agree, not the layout.
  EXPECT_EQ(json::parse(piped.out), json::parse(byName.out));

  // Each format is known by its first bytes. Standard output has no file extension to choose by,
  // so no option means PNG, and JPEG has to be asked for.
  const struct {
    std::vector<std::string> format;
    std::string signature;
  } outputs[] = {{{}, "\x89PNG"}, {{"--format", "jpg"}, "\xFF\xD8\xFF"}};
  for (const auto& o : outputs) {
    std::vector<std::string> args = {"render", "-", "--generator", "canny", "-o", "-"};
    args.insert(args.end(), o.format.begin(), o.format.end());
    const ProcessResult r = runVexelon(args, photo);
    ASSERT_EQ(r.status, 0) << r.err;
    // With the picture going to standard output, a successful run has nothing to say on stderr
    // either.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(o.signature, 0), 0u) << "not the asked format";
    const BitmapData picture = decoded(r.out);
    EXPECT_EQ(picture.width(), 50);  // upright, full size
    EXPECT_EQ(picture.height(), 70);
  }

  const std::string mapFile = ::testing::TempDir() + "vexelon-streams-map.png";
  // The same map is made once by file name and once through the streams; the bytes must be equal,
  // so nothing else may slip into standard output.
  ASSERT_EQ(runVexelon({"analyze", PHOTO, "--map", "canny", "-o", mapFile}).status, 0);
  const ProcessResult map = runVexelon({"analyze", "-", "--map", "canny", "-o", "-"}, photo);
  ASSERT_EQ(map.status, 0) << map.err;
  EXPECT_EQ(map.out, fileText(mapFile));
  // TempDir() is shared between tests, unlike a scratch folder, so the file is removed by hand.
  std::filesystem::remove(mapFile);

  const ProcessResult sites = runVexelon({"sites", "-", "--generator", "random", "-o", "-"}, photo);
  ASSERT_EQ(sites.status, 0) << sites.err;
  EXPECT_FALSE(json::parse(sites.out)["sites"].empty());
}

TEST(CliStandardStreams, BadInputOnStandardInputIsNamedAndDashesDoNotMix) {
  VEXELON_REQUIRE_FILE(PHOTO);
  // Piped input has no file name, so errors call it <stdin>. Both unreadable and empty input are
  // covered.
  expectUserError(runVexelon({"inspect", "-"}, "this is not a picture"), "<stdin>");
  expectUserError(runVexelon({"render", "-", "-o", "-"}, ""), "<stdin>");
  const std::string dir = ::testing::TempDir();
  // Standard input is refused with --out-dir, both beside another photo and by itself.
  expectUserError(runVexelon({"render", "-", PHOTO, "--out-dir", dir}), "standard input");
  expectUserError(runVexelon({"render", "-", "--out-dir", dir}), "standard input");
  // Here the piped "{}" already occupies standard input, so the photo cannot come from there as
  // well.
  expectUserError(runVexelon({"triangulate", "--photo", "-"}, "{}"), "--photo -");
  // Two outputs cannot share standard output, so the second dash is refused.
  expectUserError(runVexelon({"analyze", PHOTO, "--map", "canny", "-o", "-", "--raw", "-"}),
                  "--raw -");
}

TEST(CliRenderQuality, QualitySetsTheJpegsCompressionAndGoesWithJpegOnly) {
  VEXELON_REQUIRE_FILE(PHOTO);
  // A lambda that returns a value cannot use ASSERT_, which returns without one, so a failed run
  // is recorded with EXPECT_.
  auto jpeg = [](const std::string& quality) {
    const ProcessResult r = runVexelon({"render", PHOTO, "--generator", "canny", "--format", "jpg",
                                        "--quality", quality, "-o", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const std::string coarse = jpeg("10");
  const std::string fine = jpeg("100");
  // Asking for less than half the size leaves no doubt that the option reached the encoder; a tiny
  // difference would not pass.
  EXPECT_LT(coarse.size(), fine.size() / 2) << coarse.size() << " vs " << fine.size();
  const BitmapData picture = decoded(coarse);
  EXPECT_EQ(picture.width(), 50);

  const std::string png = ::testing::TempDir() + "vexelon-quality.png";
  const std::string jpg = ::testing::TempDir() + "vexelon-quality.jpg";
  // 0 and 101 are refused, while 100 was accepted above. The last two rows would write PNG, one by
  // its extension and one by the default for a dash, and quality does not apply there.
  const std::vector<std::vector<std::string>> refused = {
      {"render", PHOTO, "--quality", "0", "-o", jpg},
      {"render", PHOTO, "--quality", "101", "-o", jpg},
      {"render", PHOTO, "--quality", "80", "-o", png},
      {"render", PHOTO, "--quality", "80", "-o", "-"},
  };
  for (const auto& args : refused) {
    // Every row has the same shape: the quality is at index 3 and the output at index 5.
    SCOPED_TRACE(args[3] + " " + args[5]);
    expectUserError(runVexelon(args), "--quality");
  }
  EXPECT_FALSE(std::filesystem::exists(png));
  EXPECT_FALSE(std::filesystem::exists(jpg));
}

TEST(CliMistakes, AMistypedSubcommandGetsTheNearestOneAndABadOptionItsHelp) {
  // The second member is a piece of the expected message. A mistyped option must also point to the
  // help of its own subcommand, or to the general help if there is none.
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"rendr", "photo.jpg", "-o", "art.png"}, "did you mean render?"},
      {{"inspcet", "photo.jpg"}, "did you mean inspect?"},
      {{"stiles"}, "did you mean styles?"},
      {{"generator"}, "did you mean generators?"},
      {{"render", "photo.jpg", "--qualty", "80"},
       "--qualty; did you mean --quality? (see vexelon render --help)"},
      {{"inspect", "--bogus"}, "(see vexelon inspect --help)"},
      {{"sites", "photo.jpg", "--generator"}, "(see vexelon sites --help)"},
      {{"--bogus"}, "(see vexelon --help)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    expectUserError(runVexelon(c.args), c.says);
  }
  // Nothing is near enough to guess at: the word is taken for a photo, as before.
  const ProcessResult far = runVexelon({"paint"});
  // Without a suggestion the command still fails.
  EXPECT_EQ(far.status, 2);
  EXPECT_EQ(far.err.find("did you mean"), std::string::npos) << far.err;
}

TEST(CliVersion, NamesTheProgramAndTheLibrariesItWasBuiltWith) {
  const ProcessResult r = runVexelon({"--version"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("^vexelon [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
  // The name the program prints and the name pkg-config knows can differ, as with librsvg and
  // librsvg-2.0, so both are listed.
  const struct {
    std::string name;
    std::string pkgConfig;
  } libraries[] = {
      {"libjpeg-turbo", "libturbojpeg"},
      {"libpng", "libpng"},
      {"libheif", "libheif"},
      {"libwebp", "libwebp"},
      {"cairo", "cairo"},
      {"pango", "pango"},
      {"librsvg", "librsvg-2.0"},
      {"SDL2", "sdl2"},
      {"libzip", "libzip"},
  };
  for (const auto& lib : libraries) {
    // The expected version is asked of the machine at run time, so an updated library needs no
    // change here.
    const ProcessResult version =
        runProcess({"/usr/bin/pkg-config", "--modversion", lib.pkgConfig});
    ASSERT_EQ(version.status, 0) << lib.pkgConfig << ": " << version.err;
    // pkg-config ends its answer with a newline. An answer of "1.2.3\n" for libpng would become
    // "libpng 1.2.3".
    const std::string expected = lib.name + " " + version.out.substr(0, version.out.find('\n'));
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected << " in " << r.out;
  }
  // These are not looked up with pkg-config, so just the shape is checked: the name, a space and
  // at least two numbers with a dot between.
  for (const char* name : {"libharu ", "CLI11 ", "nlohmann-json "}) {
    EXPECT_TRUE(std::regex_search(r.out, std::regex(std::string(name) + "[0-9]+\\.[0-9]+")))
        << name << " in " << r.out;
  }
}

TEST(CliHelp, EveryPhotoTakingHelpNamesEveryFormatRead) {
  // The general help comes first, then that of each subcommand expected to list the formats. The
  // format names must appear exactly as spelt below.
  const std::vector<std::vector<std::string>> helps = {
      {"--help"},          {"inspect", "--help"}, {"triangulate", "--help"},
      {"sites", "--help"}, {"analyze", "--help"}, {"render", "--help"}};
  for (const auto& args : helps) {
    const ProcessResult r = runVexelon(args);
    ASSERT_EQ(r.status, 0) << args.front();
    for (const char* format : {"JPEG", "PNG", "HEIF / HEIC / AVIF", "WebP"}) {
      EXPECT_NE(r.out.find(format), std::string::npos) << args.front() << " lacks " << format;
    }
  }
}

}  // namespace
}  // namespace vexelon
