/*
 * Checks the sites and analyze commands through their output: the JSON list of sites, the overlay
 * picture drawn from it, and the maps written both as a PNG and as raw values. Sites are held to
 * the rules that later steps can rely on, namely whole coordinates inside the picture and no point
 * twice. Files go into the shared temporary folder under names made by temp, and the tests that
 * write them remove them at their end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "generators/GeneratorCatalogue.h"
#include "platform/base/File.h"
#include "platform/raster/ImageDecoder.h"
#include "support/CliRunner.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

using nlohmann::json;
using testing::expectUserError;
using testing::ProcessResult;
using testing::runVexelon;

const std::string PHOTO = testdata::WALLPAPERS + "/sunset_by_Aitzol_Berasategi.jpg";

// The name is joined on directly because TempDir ends in a separator. The process id is the same
// for all tests of one run, so each test must choose file names that no other uses.
std::string temp(const std::string& name) {
  // Other test runs on the machine use the same folder at the same time.
  return ::testing::TempDir() + "vexelon-cli-" + std::to_string(::getpid()) + "-" + name;
}

TEST(CliSites, EveryGeneratorGivesUniqueSitesInsideThePictureWithItsBorder) {
  VEXELON_REQUIRE_FILE(PHOTO);
  for (const char* name : {"canny", "squares", "isolines", "fractal", "slice", "circles", "random",
                           "lines", "lines-v", "lines-h"}) {
    SCOPED_TRACE(name);
    const ProcessResult r = runVexelon({"sites", PHOTO, "--generator", name, "--seed", "7"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    const int w = j["width"];
    const int h = j["height"];
    // The sites are placed on the photo as fitted to the screen, not at its stored size, and this
    // photo fills the full width of 1024.
    EXPECT_EQ(std::max(w, h), 1024);
    std::set<std::pair<int, int>> seen;
    for (const auto& s : j["sites"]) {
      const int x = s[0];
      const int y = s[1];
      ASSERT_TRUE(x >= 0 && y >= 0 && x < w && y < h) << x << "," << y;
      // emplace reports false when the pair is already in the set, which catches duplicates
      // however far apart they stand in the list. ASSERT stops at the first bad site instead of
      // reporting thousands.
      ASSERT_TRUE(seen.emplace(x, y).second) << "twice: " << x << "," << y;
    }
    EXPECT_GT(seen.size(), 50U);
    // The corners are in the set too, so they count towards the cap.
    EXPECT_LE(seen.size(), GeneratorCatalogue::SITE_CAP);
    // Valid coordinates end at w - 1 and h - 1, so these are the outermost pixels. They are
    // expected without any --border option, while --border 0 in the next test leaves them out.
    for (const auto& corner : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
      EXPECT_EQ(seen.count(corner), 1U) << corner.first << "," << corner.second;
    }
  }
}

TEST(CliSites, ASeedReproducesARandomRunAndBorderZeroPlacesNoCorners) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const auto run = [](const char* seed) {
    return runVexelon({"sites", PHOTO, "--generator", "random", "--seed", seed, "--border", "0"});
  };
  const ProcessResult a = run("11");
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, run("11").out);
  // Without this line a generator that ignored its seed would pass the check above.
  EXPECT_NE(a.out, run("12").out);
  const json j = json::parse(a.out);
  // The seed is fixed, so a random site cannot fall on the corner in one run and miss it in the
  // next: the check does not fail by chance.
  for (const auto& s : j["sites"]) EXPECT_FALSE(s[0] == 0 && s[1] == 0);
}

TEST(CliSites, WritesFilesAndThinsGivenSitesByDensity) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const std::string sites = temp("sites.json");
  const std::string overlay = temp("overlay.png");
  const ProcessResult r = runVexelon({"sites", PHOTO, "--generator", "squares", "--setting", "3",
                                      "-o", sites, "--overlay", overlay});
  ASSERT_EQ(r.status, 0) << r.err;
  // With -o the JSON goes to the file alone, and standard output stays empty.
  EXPECT_EQ(r.out, "");
  auto bytes = readFile(sites);
  ASSERT_TRUE(bytes.ok());
  const json full = json::parse(std::string(bytes->begin(), bytes->end()));
  auto png = readFile(overlay);
  ASSERT_TRUE(png.ok());
  auto picture = decodeImage(*png);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture->width(), full["width"]);
  // The overlay has the size of the picture that the sites refer to, so a site's coordinates can
  // be looked up in it unscaled. The pixel at a site must be white.
  EXPECT_EQ(picture->getPixel(full["sites"][5][0], full["sites"][5][1]), 0xFFFFFFU);

  // Reads back the file written above, which shows that the output of one sites run is valid input
  // for another.
  const ProcessResult half = runVexelon({"sites", PHOTO, "--sites", sites, "--density", "0.5"});
  ASSERT_EQ(half.status, 0) << half.err;
  // The share kept need not be exactly half. The limits are whole numbers and exclusive: of 1000
  // sites, 401 to 599 may remain.
  const size_t n = full["sites"].size();
  const size_t kept = json::parse(half.out)["sites"].size();
  EXPECT_LT(kept, n * 6 / 10);
  EXPECT_GT(kept, n * 4 / 10);
  std::filesystem::remove(sites);
  std::filesystem::remove(overlay);
}

TEST(CliSites, RefusesBadRequests) {
  VEXELON_REQUIRE_FILE(PHOTO);
  // The density cases lie on both sides of the accepted range, and 0 itself is already outside it.
  // The canny case must name the generator and not the option, unlike the settings that are merely
  // out of range.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"sites", PHOTO, "--generator", "spiral"}, "spiral"},
      {{"sites", PHOTO, "--generator", "squares", "--setting", "7"}, "--setting"},
      {{"sites", PHOTO, "--generator", "isolines", "--setting", "1"}, "--setting"},
      {{"sites", PHOTO, "--generator", "slice", "--setting", "17"}, "--setting"},
      {{"sites", PHOTO, "--generator", "canny", "--setting", "4"}, "canny"},
      {{"sites", PHOTO, "--generator", "canny", "--density", "0"}, "--density"},
      {{"sites", PHOTO, "--generator", "canny", "--density", "1.5"}, "--density"},
      {{"sites", PHOTO}, "--generator"},
      {{"sites", temp("missing.jpg"), "--generator", "canny"}, "missing.jpg"},
      {{"sites", PHOTO, "--sites", temp("missing.json")}, "missing.json"},
  };
  for (const auto& [args, names] : cases) {
    // The last argument tells the cases apart, since several expect the same text: the three
    // --setting cases trace as 7, 1 and 17.
    SCOPED_TRACE(args.back());
    expectUserError(runVexelon(args), names);
  }
  // A generator and a list of sites exclude each other. The list named here is never created, and
  // only the exit status is checked.
  const ProcessResult both =
      runVexelon({"sites", PHOTO, "--generator", "canny", "--sites", temp("x.json")});
  EXPECT_EQ(both.status, 2);
  const ProcessResult border =
      runVexelon({"sites", PHOTO, "--generator", "canny", "--border", "3"});
  EXPECT_EQ(border.status, 2);
}

TEST(CliAnalyze, WritesTheLowBytesAsGrayAndTheRawValues) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const std::string png = temp("map.png");
  const std::string raw = temp("map.u32");
  // Each map overwrites the same two files, so they are read afresh in every round.
  for (const char* map : {"canny", "threshold", "isolines", "fractal"}) {
    SCOPED_TRACE(map);
    const ProcessResult r = runVexelon({"analyze", PHOTO, "--map", map, "-o", png, "--raw", raw});
    ASSERT_EQ(r.status, 0) << r.err;
    auto pngBytes = readFile(png);
    auto rawBytes = readFile(raw);
    ASSERT_TRUE(pngBytes.ok() && rawBytes.ok());
    auto gray = decodeImage(*pngBytes);
    ASSERT_TRUE(gray.ok());
    EXPECT_EQ(gray->width(), 512);  // half of the 1024-wide screen-size copy
    // The raw file has no header: it holds exactly four bytes for each pixel of the PNG.
    ASSERT_EQ(rawBytes->size(), static_cast<size_t>(gray->width()) * gray->height() * 4);
    size_t marked = 0;
    for (size_t i = 0; i < rawBytes->size() / 4; ++i) {
      // In a gray pixel the channels are equal, so the lowest one gives the level. The raw values
      // are stored low byte first, so pixel i has its low byte at i * 4: pixel 3 at byte 12.
      const uint32_t level = gray->pixels()[i] & 0xFF;
      ASSERT_EQ(level, (*rawBytes)[i * 4]) << i;
      // Two all-black outputs would agree as well, so at least one pixel above 200 is required.
      marked += level > 200 ? 1 : 0;
    }
    EXPECT_GT(marked, 0U);
  }
  std::filesystem::remove(png);
  std::filesystem::remove(raw);
}

TEST(CliAnalyze, RefusesUnknownMapsAndSettings) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const std::string png = temp("refused.png");
  expectUserError(runVexelon({"analyze", PHOTO, "--map", "sobel", "-o", png}), "sobel");
  expectUserError(runVexelon({"analyze", PHOTO, "--map", "threshold", "--setting", "0", "-o", png}),
                  "--setting");
  expectUserError(runVexelon({"analyze", PHOTO, "--map", "fractal", "--setting", "3", "-o", png}),
                  "fractal");
  // Covers the three refusals above, which all named this same output.
  EXPECT_FALSE(std::filesystem::exists(png));
  EXPECT_EQ(runVexelon({"analyze", PHOTO, "--map", "canny"}).status, 2);  // -o is required
}

}  // namespace
}  // namespace vexelon
