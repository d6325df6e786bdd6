/*
 * Checks what an export leaves on disk, both when it succeeds and when it is refused or breaks
 * off. Tests of disk failures call cli::run inside this process, where a FileFaults object can
 * make a chosen file operation fail; the CliExport tests start the program through runVexelon and
 * judge its status, output and files. A folder given to --pdf receives a numbered zip and text
 * pair, and the number comes from a counter that export-counter prints. A name ending in .zip is
 * the archive itself, with its text beside it. Failure tests record the folder or disk first and
 * compare it afterwards, so the order of those steps matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cli/Cli.h"
#include "platform/base/File.h"
#include "platform/base/FileFaults.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/raster/ImageEncoder.h"
#include "support/CliRunner.h"
#include "support/Listing.h"
#include "support/Pictures.h"
#include "support/ScratchDir.h"
#include "support/TestData.h"
#include "support/TinyFileSystem.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;
using testing::expectUserError;
using testing::ProcessResult;
using testing::runProcess;
using testing::runVexelon;

const std::string PHOTO = testdata::WALLPAPERS + "/Picture_1A_by_freespace.jpg";  // 1365 × 1074

// Binary mode keeps archive bytes exact for comparison. A file that cannot be opened gives an
// empty string, so its absence shows as a failed comparison in the caller.
std::string text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Failure to read or decode gives a default BitmapData instead of ending the test; callers check
// the size of what they get.
BitmapData load(const fs::path& path) {
  auto bytes = readFile(path.string());
  if (!bytes) return {};
  auto picture = decodeImage(*bytes);
  return picture ? std::move(picture).value() : BitmapData{};
}

// A small photo of noise: every pixel differs, so the generators find plenty to draw.
void writeNoisePhoto(const fs::path& path) {
  BitmapData photo = testing::makePicture(96, 64, false);
  // A fixed start gives the same photo on every run, which keeps failures repeatable.
  uint32_t s = 99;
  for (uint32_t& p : photo.pixels()) {
    // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. From 99 the first
    // state is 1178692198.
    s = s * 1664525u + 1013904223u;
    // The top byte makes the pixel opaque and the upper 24 bits of the state become its colour, as
    // the low bits of such a generator vary least. The first state above gives 0xFF46416A.
    p = 0xFF000000u | (s >> 8);
  }
  auto png = encodePng(photo);
  ASSERT_TRUE(png.ok());
  ASSERT_TRUE(writeFileAtomically(path.string(), *png).ok());
}

// Lists folders as well as files, so a stray empty folder also shows in a comparison. Sorting is
// needed because directory iteration has no promised order.
std::vector<std::string> filesUnder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(e.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

using CliExport = testing::ScratchDirTest;

// Failures of the disk are made in this process, so these exports run here too.
class CliExportFaults : public testing::ScratchDirTest {
 protected:
  // The base class goes first because photoPath() builds on _dir.
  void SetUp() override {
    ScratchDirTest::SetUp();
    writeNoisePhoto(photoPath());
  }
  std::string photoPath() const { return (_dir / "photo.png").string(); }

  struct Run {
    int status;
    std::string err;
  };
  // Runs one fractal export within this process and returns its status with whatever it wrote to
  // stderr, so that faults set by the calling test apply to it.
  Run exportTo(const fs::path& destination) const {
    std::vector<std::string> args = {"vexelon", "render", photoPath(),         "--generator",
                                     "fractal", "--pdf",  destination.string()};
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must stay alive and unchanged until
    // run returns.
    for (std::string& a : args) argv.push_back(a.data());
    // By C convention argv ends in a null pointer that argc does not count: seven arguments here,
    // eight pointers. That is why the count below is taken from args.
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    // Nothing may return between starting the capture and collecting it: GoogleTest allows one
    // stderr capture at a time.
    const int status = cli::run(static_cast<int>(args.size()), argv.data());
    return {status, ::testing::internal::GetCapturedStderr()};
  }
  static std::vector<std::string> entries(const fs::path& folder) {
    return testing::entries(folder);
  }
  // unzip -t unpacks every entry in memory and checks its CRC, so a cut or damaged archive gives a
  // status other than 0.
  static bool wholeArchive(const fs::path& zip) {
    return runProcess({"/usr/bin/unzip", "-t", zip.string()}).status == 0;
  }
};

// A first good export puts a pair in the folder. Each later failure must then add nothing to it
// and change nothing in it.
TEST_F(CliExportFaults, AnExportIntoAFolderThatFailsLeavesNoHalfFile) {
  using Op = FileFaults::Op;
  const fs::path out = _dir / "exports";
  ASSERT_EQ(exportTo(out).status, 0);
  const std::vector<std::string> before = entries(out);
  ASSERT_EQ(before, (std::vector<std::string>{"Vexelon_EXPORT_1.txt", "Vexelon_EXPORT_1.zip"}));
  const std::string first = text(out / "Vexelon_EXPORT_1.zip");

  struct Case {
    Op op;
    int error;
  };
  // Each case breaks one step of putting a file in place, from creating it to renaming it. Write
  // is tried with two errors to show that the message follows the actual cause.
  for (const Case c : {Case{Op::Create, ENOSPC}, Case{Op::Write, ENOSPC}, Case{Op::Write, EIO},
                       Case{Op::Sync, EDQUOT}, Case{Op::Rename, EIO}}) {
    SCOPED_TRACE(std::strerror(c.error));
    // The prefix stops short of the number, so the fault strikes whichever number the run takes. A
    // new fault is made for each turn of the loop.
    const FileFaults fault(
        {.op = c.op, .pathPrefix = (out / "Vexelon_EXPORT_").string(), .error = c.error});
    const Run r = exportTo(out);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(std::strerror(c.error)), std::string::npos) << r.err;
    // The archive is written before its text, so it is the archive that the message has to name.
    EXPECT_NE(r.err.find(".zip"), std::string::npos) << r.err;
    EXPECT_EQ(entries(out), before);
  }
  // The loop compared names only; this shows that the contents of the first archive survived too.
  EXPECT_EQ(text(out / "Vexelon_EXPORT_1.zip"), first);

  // The archive is in place when its text fails: it is whole, and said to be there.
  const FileFaults textFails({.op = Op::Write,
                              .pathPrefix = (out / "Vexelon_EXPORT_").string(),
                              .error = ENOSPC,
                              .skip = 1});
  // With skip at 1 the first matching write goes through and the second fails. The checks below
  // expect the first to be the archive's and the second the text's.
  const Run r = exportTo(out);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find(".txt: No space left on device"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("was written"), std::string::npos) << r.err;
  std::vector<std::string> now = entries(out);
  // The first pair plus the new archive, without a text.
  ASSERT_EQ(now.size(), 3U);
  // The new number is left open. In name order any number above 1 comes after the first pair, even
  // 10, because '.' sorts before '0'. Searching backwards from position 0 can match only at the
  // start, so this rfind means "begins with".
  EXPECT_EQ(now.back().rfind("Vexelon_EXPORT_", 0), 0U);
  EXPECT_EQ(fs::path(now.back()).extension(), ".zip");
  EXPECT_TRUE(wholeArchive(out / now.back())) << now.back();
}

// Repeats the failure with a disk that is truly full, for a new file in a folder and for the
// replacement of an existing archive.
TEST_F(CliExportFaults, AnExportOntoARealFullDiskFailsClearlyAndTheDiskStaysAsItWas) {
  const fs::path at = _dir / "disk";
  fs::create_directories(at);
  testing::TinyFileSystem disk(at, 64 * 1024);
  // Mounting may not be possible where the tests run; the test is then skipped with the reason.
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  // The contents are made after mounting, as anything put here earlier would be hidden beneath the
  // mounted disk.
  fs::create_directories(at / "exports");
  // The unnamed stream closes at the end of the statement, so its text has reached the file before
  // the disk is filled.
  std::ofstream(at / "exports" / "notes.txt") << "kept";
  std::ofstream(at / "art.zip") << "an older archive";
  disk.fillUpTo(4096);  // less than any archive
  // Taken after filling, so that the filler counts as part of the state to be kept.
  const testing::TinyFileSystem::State before = disk.state();
  for (const fs::path& to : {at / "exports", at / "art.zip"}) {
    SCOPED_TRACE(to);
    const Run r = exportTo(to);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    // One newline means the user gets the failure as a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Compares the disk as a whole, so a leftover temporary file would show as well as a damaged
    // old one.
    EXPECT_TRUE(disk.state() == before);
  }
}

// Replacing an archive must keep old archive and old text together until the new archive is in
// place. Each step before that point is made to fail in turn.
TEST_F(CliExportFaults, ANamedArchiveThatCannotBeReplacedIsKeptWithItsText) {
  using Op = FileFaults::Op;
  const fs::path zip = _dir / "art.zip";
  const fs::path txt = _dir / "art.txt";
  ASSERT_EQ(exportTo(zip).status, 0);
  const std::string oldZip = text(zip);
  const std::string oldText = text(txt);
  const std::vector<std::string> before = entries(_dir);

  for (const Op op : {Op::Create, Op::Write, Op::Sync, Op::Rename}) {
    SCOPED_TRACE(static_cast<int>(op));
    const FileFaults fault({.op = op, .pathPrefix = zip.string(), .error = ENOSPC});
    const Run r = exportTo(zip);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(zip.string() + ": No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(text(zip), oldZip);
    EXPECT_EQ(text(txt), oldText);
    // The contents were compared above; the names show that no temporary file stays beside them.
    EXPECT_EQ(entries(_dir), before);
  }

  // A new archive whose text cannot follow takes the old text away with the old archive: that
  // text was about other pictures.
  const FileFaults textFails({.op = Op::Rename, .pathPrefix = txt.string(), .error = EIO});
  const Run r = exportTo(zip);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find(txt.string()), std::string::npos) << r.err;
  // The run reports failure although the archive was replaced: different bytes show that the new
  // one took its place.
  EXPECT_NE(text(zip), oldZip);
  EXPECT_TRUE(wholeArchive(zip));
  EXPECT_FALSE(fs::exists(txt));
}

TEST_F(CliExport, ExportsIntoAFolderUnderTheCounterWhichGrowsAcrossRuns) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const fs::path out = _dir / "exports";
  // The test starts from a fresh counter, so the numbers below can be written out.
  EXPECT_EQ(runVexelon({"export-counter"}).out, "0\n");
  // A style may be given by its number or by its name. The two runs take export numbers 1 and 2.
  for (const char* style : {"4", "FROZEN"}) {
    const ProcessResult r = runVexelon(
        {"render", PHOTO, "--generator", "fractal", "--style", style, "--pdf", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(runVexelon({"export-counter"}).out, "2\n");
  // Two exports of two files each, a zip and a txt.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 4);

  const ProcessResult test =
      runProcess({"/usr/bin/unzip", "-t", (out / "Vexelon_EXPORT_2.zip").string()});
  EXPECT_EQ(test.status, 0) << test.out;
  // The PDF inside carries the same number as its archive.
  EXPECT_NE(test.out.find("testing: Vexelon_EXPORT_2.pdf"), std::string::npos) << test.out;
  EXPECT_EQ(
      text(out / "Vexelon_EXPORT_1.txt")
          .rfind("Your vectors are ready!\n\nStyle used:\nSTAINED GLASS\nWHITE\n\nNote : ", 0),
      0u);
  EXPECT_NE(text(out / "Vexelon_EXPORT_2.txt").find("FROZEN\n\nWarning: gradients"),
            std::string::npos);

  // A folder that already holds the next number (another installation's exports) keeps it.
  std::ofstream(out / "Vexelon_EXPORT_3.zip") << "someone else's";
  ASSERT_EQ(runVexelon({"render", PHOTO, "--pdf", out.string()}).status, 0);
  EXPECT_EQ(text(out / "Vexelon_EXPORT_3.zip"), "someone else's");
  EXPECT_TRUE(fs::exists(out / "Vexelon_EXPORT_4.zip"));
  // The counter stood at 2 and number 3 was taken, so the export moved on to 4. The skipped number
  // counts too, hence 4 and not 3.
  EXPECT_EQ(runVexelon({"export-counter"}).out, "4\n");
}

// Naming the archive sets the names of the zip and of its text, yet the PDF inside is still
// numbered from the counter.
TEST_F(CliExport, ExportsToANamedArchiveWithItsTextBesideIt) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const fs::path zip = _dir / "art.zip";
  const ProcessResult r =
      runVexelon({"render", PHOTO, "--generator", "canny", "--style", "1", "--mix", "2", "--pdf",
                  zip.string(), "-o", (_dir / "art.png").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The text is named after the archive, with .txt for .zip. The style name is followed by the
  // "modified" mark in this run with --mix.
  EXPECT_NE(text(_dir / "art.txt").find("ZOZAZOVOVAD ( modified )"), std::string::npos);
  EXPECT_EQ(load(_dir / "art.png").width(), 1365);
  const ProcessResult list = runProcess({"/usr/bin/unzip", "-l", zip.string()});
  EXPECT_NE(list.out.find("Vexelon_EXPORT_1.pdf"), std::string::npos) << list.out;
}

TEST_F(CliExport, SvgIsThePhotosSizeAndNeedsNoCounter) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const fs::path svg = _dir / "art.svg";
  const ProcessResult r = runVexelon(
      {"render", PHOTO, "--generator", "fractal", "--style", "13", "--svg", svg.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string doc = text(svg);
  EXPECT_NE(doc.find("width=\"1365\" height=\"1074\" viewBox=\"0 0 1365 1074\""), std::string::npos)
      << doc.substr(0, 300);
  EXPECT_GT(std::count(doc.begin(), doc.end(), '\n'), 1000);  // a path a triangle at least
  // The closing tag and its newline are seven characters; finding them at the end shows that the
  // document was written to its end.
  EXPECT_EQ(doc.substr(doc.size() - 7), "</svg>\n");
  // An SVG is named by the user, so it takes no export number.
  EXPECT_EQ(runVexelon({"export-counter"}).out, "0\n");
  expectUserError(runVexelon({"render", PHOTO, "--svg", (_dir / "art.png").string()}), "art.png");
}

// The vectors redraw the picture: a plain style's PDF, rasterised at one pixel per point,
// looks like its full-size render.
TEST_F(CliExport, PlainStylesPdfLooksLikeItsFinalRender) {
  VEXELON_REQUIRE_FILE(PHOTO);
  VEXELON_REQUIRE_FILE("/usr/bin/pdftoppm");
  // Picture and PDF come from one run with one seed, so both show the same drawing and can be
  // compared.
  const ProcessResult r =
      runVexelon({"render", PHOTO, "--generator", "canny", "--style", "ZOZAZOVOVAD", "--seed", "5",
                  "-o", (_dir / "final.png").string(), "--pdf", (_dir / "v.zip").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(
      runProcess({"/usr/bin/unzip", "-o", "-q", (_dir / "v.zip").string(), "-d", _dir.string()})
          .status,
      0);
  // A PDF point is 1/72 inch, so 72 dots per inch gives one pixel per point. With -singlefile no
  // page number is added and the result is page.png.
  ASSERT_EQ(runProcess({"/usr/bin/pdftoppm", "-r", "72", "-png", "-singlefile",
                        (_dir / "Vexelon_EXPORT_1.pdf").string(), (_dir / "page").string()})
                .status,
            0);
  const BitmapData page = load(_dir / "page.png");
  const BitmapData final = load(_dir / "final.png");
  // The loop reads both pictures at the page's coordinates, so the sizes must agree first.
  ASSERT_EQ(page.width(), final.width());
  ASSERT_EQ(page.height(), final.height());
  double difference = 0;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      const uint32_t a = page.getPixel32(x, y);
      const uint32_t b = final.getPixel32(x, y);
      // The shifts pick the three colour channels; alpha, at 24, is left out.
      for (int shift : {0, 8, 16}) {
        difference +=
            std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
      }
    }
  }
  // Averages over three channels of every pixel. For 1365 × 1074 that is 4398030 values, so the
  // limit of 2 allows a summed difference just under 8796060. Starting with 3.0 keeps the product
  // in floating point.
  const double mean = difference / (3.0 * page.width() * page.height());
  EXPECT_LT(mean, 2.0) << "mean channel difference";
}

TEST_F(CliExport, RefusalsAndUnwritablePlacesLeaveNoArchive) {
  VEXELON_REQUIRE_FILE(PHOTO);
  // A plain file stands where the paths below need a folder, so nothing can be created under it.
  std::ofstream(_dir / "file") << "x";
  expectUserError(runVexelon({"render", PHOTO, PHOTO, "--pdf", _dir.string()}), "--pdf");
  expectUserError(runVexelon({"render", PHOTO, "--pdf", (_dir / "file" / "sub").string()}),
                  "file/sub");
  expectUserError(runVexelon({"render", PHOTO, "--pdf", (_dir / "file" / "a.zip").string()}),
                  "a.zip");
  // None of them got as far as numbering an export.
  EXPECT_EQ(runVexelon({"export-counter"}).out, "0\n");
  size_t files = 0;
  // Each regular file adds one and each folder nothing.
  for (const auto& e : fs::recursive_directory_iterator(_dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // "file"
}

// Twenty processes share one counter and one folder. Every run must get a number of its own, with
// no gap, no repeat and no overwritten file.
TEST_F(CliExport, ExportsRunAtOnceWithOneStoreEachLandUnderTheirOwnNumber) {
  const fs::path photo = _dir / "photo.png";
  writeNoisePhoto(photo);
  const fs::path out = _dir / "exports";
  constexpr int RUNS = 20;
  // Sized before the threads start, so each can store its result in its own element without a lock
  // and without the vector moving.
  std::vector<ProcessResult> results(RUNS);
  std::vector<std::thread> runs;
  for (int i = 0; i < RUNS; ++i) {
    // The index is copied because the loop goes on changing it. The rest is taken by reference and
    // outlives the threads, which are joined below.
    runs.emplace_back([&, i] {
      results[i] = runVexelon({"render", photo.string(), "--generator", "random", "--seed",
                               std::to_string(i), "--pdf", out.string()});
    });
  }
  for (std::thread& t : runs) t.join();
  for (const ProcessResult& r : results) EXPECT_EQ(r.status, 0) << r.err;

  std::vector<std::string> expected;
  for (int n = 1; n <= RUNS; ++n) {
    const std::string base = "Vexelon_EXPORT_" + std::to_string(n);
    expected.push_back(base + ".txt");
    expected.push_back(base + ".zip");
    // Checks that an archive holds the PDF of its own number, which would fail if two runs had
    // mixed their files.
    const ProcessResult list =
        runProcess({"/usr/bin/unzip", "-l", (out / (base + ".zip")).string()});
    EXPECT_EQ(list.status, 0) << base;
    EXPECT_NE(list.out.find(base + ".pdf"), std::string::npos) << list.out;
  }
  // Sorted as text, like filesUnder, so number 10 comes before number 2 in both lists.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesUnder(out), expected);
  EXPECT_EQ(runVexelon({"export-counter"}).out, std::to_string(RUNS) + "\n");
}

// Every place is looked at before the photo is even read, so a refused command writes nothing
// and numbers no export.
TEST_F(CliExport, OutputsThatCannotAllLandAreRefusedBeforeAnyIsWritten) {
  const fs::path photo = _dir / "photo.png";
  writeNoisePhoto(photo);
  // A folder with an .svg name, for the case where the SVG's place is already a folder.
  fs::create_directories(_dir / "folder.svg");
  std::ofstream(_dir / "file") << "x";
  const auto at = [&](const char* name) { return (_dir / name).string(); };
  // The outputs are added to a fixed render command, and named is the piece of the path that the
  // error must contain.
  struct Case {
    const char* what;
    std::vector<std::string> outputs;
    std::string named;
  };
  const std::vector<Case> cases = {
      {"the SVG and the PDF folder at one place",
       {"--svg", at("a.svg"), "--pdf", at("a.svg")},
       "a.svg"},
      {"the same place spelt two ways", {"--svg", at("b.svg"), "--pdf", at("./b.svg/")}, "b.svg"},
      {"the picture and the PDF folder at one place",
       {"-o", at("a.png"), "--pdf", at("a.png")},
       "a.png"},
      {"an archive in a missing folder", {"-o", at("b.png"), "--pdf", at("nodir/e.zip")}, "e.zip"},
      {"an archive under a file", {"--svg", at("c.svg"), "--pdf", at("file/x.zip")}, "x.zip"},
      {"a PDF folder under a file", {"--svg", at("d.svg"), "--pdf", at("file/sub")}, "file/sub"},
      {"an SVG that is a folder", {"-o", at("c.png"), "--svg", at("folder.svg")}, "folder.svg"},
      {"a picture in a missing folder", {"--svg", at("e.svg"), "-o", at("nodir/x.png")}, "x.png"},
  };
  // Taken once the photo, the file and the folder exist. Each refused command must leave exactly
  // this list, including the output that could have been written by itself.
  const std::vector<std::string> before = filesUnder(_dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"render", photo.string(), "--generator", "fractal"};
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    expectUserError(runVexelon(args), c.named);
    EXPECT_EQ(filesUnder(_dir), before);
  }
  EXPECT_EQ(runVexelon({"export-counter"}).out, "0\n");

  // The places the refusals named, given properly, take the outputs.
  const ProcessResult ok = runVexelon({"render", photo.string(), "--generator", "fractal", "-o",
                                       at("a.png"), "--svg", at("a.svg"), "--pdf", at("out")});
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(fs::is_regular_file(_dir / "a.png"));
  EXPECT_TRUE(fs::is_regular_file(_dir / "a.svg"));
  EXPECT_TRUE(fs::is_regular_file(_dir / "out" / "Vexelon_EXPORT_1.zip"));
  // The refused commands used up no number, so the first export that succeeds is number 1.
  EXPECT_EQ(runVexelon({"export-counter"}).out, "1\n");
}

}  // namespace
}  // namespace vexelon
