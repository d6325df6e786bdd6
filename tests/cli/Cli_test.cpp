/*
 * Checks the inspect and triangulate commands, the help texts and the form of error messages, by
 * running the program with arguments and, for triangulate, with JSON on standard input. Results
 * are parsed before they are compared, so spacing does not matter. Much of the code builds input
 * that must fail in one particular way: damaged EXIF blocks, extreme picture shapes, unprintable
 * file names, altered AVIF and HEIC files and malformed JSON. Such a request must yield an error
 * that names its cause, while a photo that can still be read must leave standard error empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageEncoder.h"
#include "support/CliRunner.h"
#include "support/EnvOverride.h"
#include "support/ExifJpeg.h"
#include "support/HeifCodedSizeEdit.h"
#include "support/HeifWriter.h"
#include "support/ScratchDir.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

using nlohmann::json;
using testing::expectUserError;
using testing::ProcessResult;

// Most commands read nothing from standard input, so the input may be left out and is then empty.
ProcessResult vexelon(std::vector<std::string> args, const std::string& input = "") {
  return testing::runVexelon(std::move(args), input);
}

TEST(CliInspect, ReportsStoredAndUprightSizesOfARotatedPhoto) {
  const std::string photo = testdata::ORIENTATION + "/orientation_6.jpg";
  VEXELON_REQUIRE_FILE(photo);
  const ProcessResult r = vexelon({"inspect", photo, "--screen", "768x1024"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["orientation"], 6);
  // Orientation 6 means a quarter turn, so the upright width is the stored height and the other
  // way round.
  EXPECT_EQ(j["uprightWidth"], j["height"]);
  EXPECT_EQ(j["uprightHeight"], j["width"]);
  const std::vector<std::string> keys = {"width",        "height",        "orientation",
                                         "uprightWidth", "uprightHeight", "scale",
                                         "screenWidth",  "screenHeight",  "otsuThreshold"};
  // The plain json type sorts its keys by name, which would hide the order in which they were
  // printed. ordered_json keeps it, so the test can hold the output to the sequence above.
  const auto ordered = nlohmann::ordered_json::parse(r.out);
  std::vector<std::string> got;
  for (const auto& [k, v] : ordered.items()) got.push_back(k);
  EXPECT_EQ(got, keys);
}

TEST(CliInspect, FitsARealPhotoToTheScreen) {
  const std::string photo = testdata::WALLPAPERS + "/Fossa_by_Jasper_Roks.jpg";
  VEXELON_REQUIRE_FILE(photo);
  const ProcessResult r = vexelon({"inspect", photo});
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["orientation"], 0);
  const int w = j["width"];
  const double s = j["scale"];
  EXPECT_LE(j["screenWidth"].get<int>(), 1024);
  EXPECT_LE(j["screenHeight"].get<int>(), 768);
  // A fitted picture must reach the screen's edge in at least one direction. Staying within both
  // limits would also be true of a picture made too small.
  EXPECT_TRUE(j["screenWidth"] == 1024 || j["screenHeight"] == 768);
  // The screen width is a whole number while the scale is not, so they may differ by up to half a
  // pixel: a photo 1365 wide at a scale of 0.7151 comes to 976.1 and is given as 976.
  EXPECT_NEAR(w * s, j["screenWidth"].get<double>(), 0.5);
  EXPECT_GT(j["otsuThreshold"].get<int>(), 0);
}

TEST(CliInspect, UserErrorsNameTheFile) {
  const std::string dir = ::testing::TempDir();
  const std::string garbage = dir + "vexelon-garbage.jpg";
  std::ofstream(garbage) << "this is not a picture";
  expectUserError(vexelon({"inspect", dir + "no-such-photo.jpg"}), "no-such-photo.jpg");
  // Three kinds of bad path: one that does not exist, a file with a picture's extension but plain
  // text inside, and a folder.
  expectUserError(vexelon({"inspect", garbage}), garbage);
  expectUserError(vexelon({"inspect", dir}), dir);
  // A screen larger than any window is refused before the photo is read.
  for (const char* screen : {"1024by768", "15488x9680"}) {
    // The first value is not written as a size at all, and in the second both sides exceed 8192.
    // Either way the message must name the option and state the limit.
    const ProcessResult badScreen = vexelon({"inspect", garbage, "--screen", screen});
    EXPECT_EQ(badScreen.status, 2);
    EXPECT_NE(badScreen.err.find("--screen"), std::string::npos) << badScreen.err;
    EXPECT_NE(badScreen.err.find("8192"), std::string::npos) << badScreen.err;
  }
}

// The EXIF reader's notes on a damaged block are debug lines: a photo that is read all the same
// leaves standard error empty, and the command line keeps them quiet even where the environment
// asks the app for them.
TEST(CliInspect, ADamagedExifBlockSaysNothingOnSuccess) {
  const std::string source = testdata::ORIENTATION + "/orientation_0.jpg";
  VEXELON_REQUIRE_FILE(source);
  auto jpeg = readFile(source);
  ASSERT_TRUE(jpeg.ok());
  struct Case {
    const char* what;
    size_t offset;  // into the inserted APP1 segment
    uint8_t value;
  };
  // After SOI: marker 2, length 2, "Exif\0\0" 6, byte order 2, then the TIFF magic and offset.
  const Case cases[] = {{"bad TIFF magic", 13, 0x2B}, {"bad first IFD offset", 17, 0x09}};
  // Counted from the start of the segment, the magic fills bytes 12 and 13 and the offset bytes 14
  // to 17, so each case changes the last byte of one field.
  for (const Case& c : cases) {
    // The block is written with orientation 6 before it is damaged. The 0 expected below therefore
    // proves that the damaged block was disregarded: had the change hit a harmless byte, 6 would
    // come back.
    std::vector<uint8_t> bytes = testing::withExifOrientation(*jpeg, 6);
    // The segment is inserted right after the two bytes of the SOI marker, hence the 2: offset 13
    // is byte 15 of the file.
    bytes[2 + c.offset] = c.value;
    const std::string path = ::testing::TempDir() + "vexelon-damaged-exif.jpg";
    ASSERT_TRUE(writeFileAtomically(path, bytes).ok());
    // The cast gives both items the type const char*. A bare nullptr has a type of its own, and
    // the list could not be deduced.
    for (const char* debug : {static_cast<const char*>(nullptr), "1"}) {
      const testing::EnvOverride env("VEXELON_DEBUG", debug);
      const ProcessResult r = vexelon({"inspect", path});
      EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
      EXPECT_EQ(r.err, "") << c.what << (debug ? " with VEXELON_DEBUG=1" : "");
      EXPECT_EQ(json::parse(r.out)["orientation"], 0) << c.what;
    }
  }
}

// A scratch folder is needed both for the files with odd names and for the check that no refused
// render left its output.
class CliErrors : public testing::ScratchDirTest {};

// Whatever went wrong, and whatever the file is called, the error is one line of our own: no
// codec's chatter around it, no name split over two lines, the number as the user gave it.
TEST_F(CliErrors, EveryErrorIsOneLineOfOurOwn) {
  const std::string photo = testdata::ORIENTATION + "/orientation_1.jpg";
  VEXELON_REQUIRE_FILE(photo);
  // Returns the full path, ready to be used as an argument. It checks with EXPECT because a lambda
  // that returns a value cannot use ASSERT.
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (_dir / name).string();
    EXPECT_TRUE(writeFileAtomically(path, bytes).ok()) << path;
    return path;
  };
  // Fitting 20000 rows into a screen 768 high scales by 0.0384, which leaves less than a twentieth
  // of a pixel for the single column. The flat picture below has the same trouble in the other
  // direction.
  const std::string thin =
      write("thin.png", encodePng(BitmapData::create(1, 20000, false, 0x808080).value()).value());
  const std::string flat =
      write("flat.png", encodePng(BitmapData::create(20000, 1, false, 0x808080).value()).value());
  const std::string newline = write("two\nlines.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'p'});
  // These bytes tell a terminal to clear its screen, so a message that printed the name unchanged
  // would act on the user's window. The hex escape ends at the bracket, which is no hex digit.
  const std::string escape = write("\x1b[2Jclear.jpg", {'n', 'o', 'p', 'e'});
  // An AVIF whose sequence header is made a unit of a reserved type: dav1d complains about it
  // on its own, and then fails.
  std::vector<uint8_t> avif =
      testing::writeHeif(BitmapData::create(64, 48, false, 0x336699).value(), 1, {},
                         heif_compression_AV1)
          .value();
  const size_t header = testing::av1SequenceHeaderAt(avif);
  // Position 0 would be the start of the file, not a sequence header, so changing that byte would
  // damage something else and test another error.
  ASSERT_NE(header, 0u);
  // The mask clears the four bits that hold the unit's type and keeps the rest: 0x0A, a sequence
  // header with a size field, becomes 0x02, which is type 0 and reserved.
  avif[header] &= 0x87;
  const std::string damaged = write("damaged.avif", avif);
  // An HEVC picture whose size is no multiple of its coding blocks: libde265 says so itself.
  const std::string misaligned =
      write("misaligned.heic",
            testing::withCodedSize(
                testing::writeHeif(BitmapData::create(64, 48, false, 0x336699).value(), 1).value(),
                62, 48));

  // The expected texts hold a backslash and a letter where the file name holds a control
  // character, which keeps the message on one line. The density is just above 1 and must be
  // repeated digit for digit, since a number printed with the usual six digits would read 1. Empty
  // and blank option values must be refused, not taken for 0 or for an option left out.
  const struct {
    std::vector<std::string> args;
    std::string names;
  } cases[] = {
      {{"inspect", thin}, "too thin to work on: its 1 x 20000 pixels"},
      {{"render", flat, "--generator", "canny", "-o", (_dir / "out.png").string()},
       "its 20000 x 1 pixels"},
      {{"inspect", newline}, "two\\nlines.jpg"},
      {{"inspect", escape}, "\\x1b[2Jclear.jpg"},
      {{"inspect", (_dir / "missing\nphoto.jpg").string()}, "missing\\nphoto.jpg"},
      {{"inspect", damaged}, "damaged.avif: the HEIF is truncated or corrupt"},
      {{"inspect", misaligned}, "coded picture of 62 x 48 pixels is no whole number"},
      {{"inspect",
        std::string(VEXELON_FUZZ_REGRESSIONS) + "/PhotoReader/avif-picture-without-data.avif"},
       "its coded picture has no data"},
      {{"inspect", std::string(VEXELON_FUZZ_REGRESSIONS) +
                       "/PhotoReader/avif-item-locations-with-5-byte-offsets.avif"},
       "fields of 5 bytes"},
      {{"sites", photo, "--generator", "canny", "--density", "1.0000001"},
       "--density 1.0000001 is outside"},
      {{"render", photo, "--mix", "", "-o", (_dir / "out.png").string()}, "--mix"},
      {{"render", photo, "--outline", " ", "-o", (_dir / "out.png").string()}, "--outline"},
      {{"sites", photo, "--generator", "squares", "--setting", ""}, "--setting"},
      {{"sites", photo, "--generator", "random", "--seed", ""}, "--seed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    expectUserError(vexelon(c.args), c.names);
  }
  // The three refused renders above all name this output.
  EXPECT_FALSE(std::filesystem::exists(_dir / "out.png"));
}

TEST(CliTriangulate, PrintsSitesTrianglesAndColoursInSweepOrder) {
  const ProcessResult r = vexelon(
      {"triangulate"}, R"({"width": 40, "height": 30, "sites": [[10, 10], [20, 25], [30, 10]]})");
  ASSERT_EQ(r.status, 0) << r.err;
  // The sites come back ordered by y and then by x, so [30, 10] moves ahead of [20, 25]. A
  // triangle is six numbers, the x and y of its three corners, and has four colours, which are
  // black because no photo was given.
  EXPECT_EQ(json::parse(r.out), json::parse(R"({"sites": [[10, 10], [30, 10], [20, 25]],
                            "triangles": [[20, 25, 30, 10, 10, 10]],
                            "colors": [["#000000", "#000000", "#000000", "#000000"]]})"));
}

TEST(CliTriangulate, TakesColoursFromThePhotoOnItsScreen) {
  const std::string photo = testdata::WALLPAPERS + "/Fossa_by_Jasper_Roks.jpg";
  VEXELON_REQUIRE_FILE(photo);
  // Sites given with a photo must refer to its size on the screen, so that size is asked of
  // inspect first and not written into the test.
  const json info = json::parse(vexelon({"inspect", photo}).out);
  const int w = info["screenWidth"];
  const int h = info["screenHeight"];
  const json sites = {{"width", w},
                      {"height", h},
                      {"sites", {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 3}}}};
  const ProcessResult r = vexelon({"triangulate", "--photo", photo}, sites.dump());
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  // Five points with four of them on the outline give 2 × 5 - 2 - 4 = 4 triangles, which is the
  // rectangle split around its inner point.
  EXPECT_EQ(j["triangles"].size(), 4U);
  bool anyColour = false;
  // Parts of a photo may really be black, so one triangle whose first colour is not black is
  // enough to show that the photo was used.
  for (const auto& c : j["colors"]) anyColour |= c[0] != "#000000";
  EXPECT_TRUE(anyColour);

  // A width that is off by a single pixel is already refused. The error names standard input,
  // where the wrong size came from, and not the photo.
  const json wrongSize = {{"width", w + 1}, {"height", h}, {"sites", json::array()}};
  expectUserError(vexelon({"triangulate", "--photo", photo}, wrongSize.dump()), "<stdin>");
}

TEST(CliTriangulate, RefusesBadInputWithoutPartialOutput) {
  // Coordinates run from 0 to one below the size, so x = 40 is outside a width of 40. The
  // eleven-digit width does not fit into 32 bits, and 16000 × 16000 is 256 million pixels although
  // each side alone is an ordinary number.
  const char* cases[] = {
      "{\"width\": 40, \"height\": 30, \"sites\": [[10, 10], [20, 25]",  // truncated
      "[1, 2, 3]",
      "{\"height\": 30, \"sites\": []}",
      "{\"width\": \"40\", \"height\": 30, \"sites\": []}",
      "{\"width\": 40, \"height\": 30, \"sites\": [[10, 10], [40, 5]]}",  // outside
      "{\"width\": 40, \"height\": 30, \"sites\": [[10, -1]]}",
      "{\"width\": 40, \"height\": 30, \"sites\": [[3, 4], [5, 6], [3, 4]]}",  // duplicate
      "{\"width\": 40, \"height\": 30, \"sites\": [[3.5, 4]]}",
      "{\"width\": 40, \"height\": 30, \"sites\": [[3, 4, 5]]}",
      "{\"width\": 99999999999, \"height\": 30, \"sites\": []}",
      "{\"width\": 16000, \"height\": 16000, \"sites\": []}",  // above the picture cap
  };
  for (const char* input : cases) {
    SCOPED_TRACE(input);
    expectUserError(vexelon({"triangulate"}, input), "<stdin>");
  }
  // The sites may also come from a file named as an argument, and then the error must give that
  // name in place of <stdin>.
  const std::string missing = ::testing::TempDir() + "vexelon-missing-sites.json";
  expectUserError(vexelon({"triangulate", missing}), missing);
}

TEST(Cli, EverySubcommandHasHelp) {
  // These four commands take --screen, so the help of each must state the option together with its
  // limit.
  for (const char* sub : {"inspect", "triangulate", "sites", "analyze"}) {
    const ProcessResult r = vexelon({sub, "--help"});
    EXPECT_EQ(r.status, 0) << sub;
    EXPECT_NE(r.out.find("--screen"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("at most 8192 a side"), std::string::npos) << r.out;
  }
  // Not a subcommand, so a photo for the app; there is none by that name.
  const ProcessResult unknown = vexelon({"paint"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("paint"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace vexelon
