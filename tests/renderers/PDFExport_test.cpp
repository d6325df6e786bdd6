/*
 * Exercises the PDF export end to end: the mail text, the export counter, the zip archive and the
 * page inside it. An export takes the next number from a counter, builds an archive under that
 * number and offers it to a placing callback, and the number is kept only once the archive has
 * landed. The settings file on disk is the state these tests share with the export, so they often
 * open a second store to see what was really saved. Processes, pipes and the unzip tool are used
 * for real, which ties the tests to a Unix system.
 */
#include "renderers/PDFExport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/FileFaults.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/store/SettingsStore.h"
#include "platform/store/StoredCounter.h"
#include "support/EngineFixture.h"
#include "support/Qpdf.h"
#include "support/RunProcess.h"
#include "support/ScratchDir.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;

// The export counter kept in `s`, as the app and the command line keep it.
StoredCounter counterIn(SettingsStore& s) {
  // The tests read the number back under the literal key "export_id", so a changed key constant
  // shows up as a failure here.
  return {s, PDFExport::COUNTER_KEY, PDFExport::COUNTER_NAME};
}

// The scratch directory base supplies _dir for files the tests write and configDir() for the
// settings folder.
class PDFExportTest : public testing::ScratchDirTest {
 protected:
  // A 60 x 40 photo on a 60 x 40 screen with `sites` sites.
  void eat(const std::vector<std::pair<int, int>>& sites) {
    // One photo pixel is one screen pixel here, so site coordinates can be read as photo
    // coordinates.
    testing::eatAtScaleOne(d, testing::makePicture(60, 40, false, 0xFF336699));
    for (const auto& [x, y] : sites) d.addSite(x, y);
    d.triangulize();
  }
  // Every call opens the settings anew, so a value read through a fresh store() is what reached
  // the disk, not what another store holds in memory.
  SettingsStore store() {
    auto s = SettingsStore::open("Vexelon");
    EXPECT_TRUE(s.ok());
    return std::move(s).value();
  }

  Dizor d;
};

// The four corners of the 60 x 40 picture and five points inside. Nine is one more than the
// largest count that brings the warning about few vectors, so tests using the full list don't see
// it.
const std::vector<std::pair<int, int>> NINE_SITES = {
    {0, 0}, {59, 0}, {0, 39}, {59, 39}, {30, 20}, {10, 10}, {45, 12}, {15, 30}, {40, 33}};

TEST_F(PDFExportTest, MailBodyNamesTheStyleAndWarnsOnlyWhenItMust) {
  eat(NINE_SITES);
  // This note closes the body in each case below, whether or not a warning comes before it.
  const std::string NOTE =
      "\n\nNote : Gradients are not supported and will be replaced by plain colors. Also, the "
      "background original image is not included ( only the vectors are exported ), so the "
      "output will look different from its corresponding rendering style.\n\nHappy vector "
      "tweaking!\n\n-- Vexelon";
  const std::string GRADIENTS =
      "\n\nWarning: gradients are not supported and will be replaced by plain colors!";
  // Line and fill are both set free of gradients, since either one alone is enough to bring the
  // gradient warning.
  d.renderLineStyle = Dizor::RENDER_LINE_STYLE_MONOCHROME;
  d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  EXPECT_EQ(PDFExport::mailBody(d, {"STAINED GLASS\nWHITE", 0, 0}),
            "Your vectors are ready!\n\nStyle used:\nSTAINED GLASS\nWHITE" + NOTE);
  // Either of the two numbers after the style name marks the style as modified when it isn't zero;
  // this case sets the first, the next one the second.
  EXPECT_EQ(PDFExport::mailBody(d, {"POP", 3, 0}),
            "Your vectors are ready!\n\nStyle used:\nPOP ( modified )" + NOTE);
  EXPECT_EQ(PDFExport::mailBody(d, {"POP", 0, 1}),
            "Your vectors are ready!\n\nStyle used:\nPOP ( modified )" + NOTE);

  d.renderFillType = Dizor::RENDER_FILL_TRI_GRADIENT;
  EXPECT_EQ(PDFExport::mailBody(d, {"FROZEN", 0, 0}),
            "Your vectors are ready!\n\nStyle used:\nFROZEN" + GRADIENTS + NOTE);
  d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  // Now the fill is plain and only the line has a gradient, which must warn just the same.
  d.renderLineStyle = Dizor::RENDER_LINE_STYLE_MULTICOLOR_GRADIENT;
  EXPECT_EQ(PDFExport::mailBody(d, {"SUN", 2, 0}),
            "Your vectors are ready!\n\nStyle used:\nSUN ( modified )" + GRADIENTS + NOTE);

  // Eight sites: the fewest that still warns; the warning follows the gradient one.
  d.clearSites();
  for (const auto& [x, y] :
       std::vector<std::pair<int, int>>(NINE_SITES.begin(), NINE_SITES.end() - 1)) {
    d.addSite(x, y);
  }
  // Guards the setup: with another count the expected text below would test the wrong side of the
  // limit.
  ASSERT_EQ(d.numSites(), 8u);
  EXPECT_EQ(PDFExport::mailBody(d, {"SUN", 0, 0}),
            "Your vectors are ready!\n\nStyle used:\nSUN" + GRADIENTS +
                "\n\nWarning: there aren't many vectors to export!" + NOTE);
}

TEST_F(PDFExportTest, CounterStartsAtOneGrowsAndSurvivesARestart) {
  {
    // The inner scope destroys this store before the next one opens, as at the end of a run.
    SettingsStore s = store();
    EXPECT_EQ(PDFExport::advanceCounter(counterIn(s)).value(), 1);
    EXPECT_EQ(PDFExport::advanceCounter(counterIn(s)).value(), 2);
  }
  SettingsStore reopened = store();  // a new run reads what the last one flushed
  EXPECT_EQ(reopened.getInt("export_id"), 2);
  // Stands for names already in use. From the stored 2, the numbers 3 and 4 are passed over and 5
  // is taken.
  auto taken = [](const std::string& base) {
    return base == "Vexelon_EXPORT_3" || base == "Vexelon_EXPORT_4";
  };
  EXPECT_EQ(PDFExport::advanceCounter(counterIn(reopened), taken).value(), 5);
  EXPECT_EQ(store().getInt("export_id"), 5);

  // A stored number below 1 counts as no number at all: -7 leads to 1, not to -6.
  for (const int64_t stored : {int64_t{0}, int64_t{-7}}) {
    SettingsStore s = store();
    s.setInt("export_id", stored);
    EXPECT_EQ(PDFExport::advanceCounter(counterIn(s)).value(), 1) << stored;
  }
}

// Eight processes share one settings file and report each number they get through a pipe; the
// parent then checks the whole collection.
TEST_F(PDFExportTest, CountersAdvancedByManyProcessesAtOnceNeverRepeatANumber) {
  constexpr int PROCESSES = 8;
  constexpr int EXPORTS = 10;
  int numbers[2];
  ASSERT_EQ(::pipe(numbers), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < PROCESSES; ++p) {
    // Empties the stdio buffers before the fork, so that a child doesn't inherit pending output
    // and print it a second time.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves only through _exit, so it never returns into the test framework or tears
    // down the fixture that the parent still uses.
    if (pid == 0) {
      ::close(numbers[0]);
      // The store goes stale as soon as another process advances the counter, so numbers stay
      // unique only if each step works from the number on disk.
      SettingsStore s = store();  // opened once, as the app does
      for (int i = 0; i < EXPORTS; ++i) {
        Result<int64_t> n = PDFExport::advanceCounter(counterIn(s));
        if (!n) ::_exit(2);
        const std::string line = std::to_string(*n) + "\n";
        // A line of a few bytes is far below the pipe's atomic write limit, so lines from
        // different children can't mix.
        if (::write(numbers[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
          ::_exit(3);
        }
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(numbers[1]);
  std::string text;
  char buf[4096];
  // The read reports the end only when every write end is closed, which is why the parent has just
  // closed its own. Draining the pipe before waiting also means no child can block on a full one.
  for (ssize_t n; (n = ::read(numbers[0], buf, sizeof buf)) > 0;) text.append(buf, buf + n);
  ::close(numbers[0]);
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::vector<int64_t> got;
  std::istringstream lines(text);
  for (int64_t n = 0; lines >> n;) got.push_back(n);
  std::sort(got.begin(), got.end());
  std::vector<int64_t> expected(PROCESSES * EXPORTS);
  std::iota(expected.begin(), expected.end(), 1);
  // Sorted, the numbers must be exactly 1 to 80; this rules out gaps as well as repeats.
  EXPECT_EQ(got, expected);
  EXPECT_EQ(store().getInt("export_id"), PROCESSES * EXPORTS);
}

TEST_F(PDFExportTest, TheCounterAdvancesOnlyForAnArchiveThatLands) {
  eat(NINE_SITES);
  SettingsStore s = store();
  s.setInt("export_id", 4);
  // With 4 both in memory and on disk, the checks after the failed export can tell whether either
  // of them moved.
  ASSERT_TRUE(s.flush().ok());

  std::vector<std::string> offered;
  // An error from the callback ends the export at once: only number 5 is offered, and no further
  // name is tried.
  auto archive =
      PDFExport::run(d, 60, 40, 1, {"POP", 0, 0}, counterIn(s), [&](const PDFExport::Archive& a) {
        offered.push_back(a.baseName);
        return Result<bool>(
            makeError("cannot write " + a.baseName + ".zip: No space left on device"));
      });
  ASSERT_FALSE(archive.ok());
  EXPECT_EQ(archive.error().message, "cannot write Vexelon_EXPORT_5.zip: No space left on device");
  EXPECT_EQ(offered, std::vector<std::string>{"Vexelon_EXPORT_5"});
  EXPECT_EQ(s.getInt("export_id"), 4);
  EXPECT_EQ(store().getInt("export_id"), 4);

  // Names another writer holds are passed over; the archive is made for the one that lands.
  offered.clear();
  std::vector<uint8_t> placed;
  // Returning false means the name is taken and asks for the next number; true means the archive
  // has landed. The third offer is accepted, so 5 and 6 are skipped and 7 is kept.
  archive =
      PDFExport::run(d, 60, 40, 1, {"POP", 0, 0}, counterIn(s), [&](const PDFExport::Archive& a) {
        offered.push_back(a.baseName);
        // Overwritten at each offer, so it ends up holding the bytes of the accepted archive.
        placed = a.zip;
        return Result<bool>(offered.size() == 3);
      });
  ASSERT_TRUE(archive.ok()) << archive.error().message;
  EXPECT_EQ(offered,
            (std::vector<std::string>{"Vexelon_EXPORT_5", "Vexelon_EXPORT_6", "Vexelon_EXPORT_7"}));
  EXPECT_EQ(archive->counter, 7);
  EXPECT_EQ(archive->zip, placed);
  EXPECT_EQ(store().getInt("export_id"), 7);
  const fs::path zip = _dir / "placed.zip";
  std::ofstream(zip, std::ios::binary)
      .write(reinterpret_cast<const char*>(placed.data()),
             static_cast<std::streamsize>(placed.size()));
  const auto list = testing::runProcess({"/usr/bin/unzip", "-l", zip.string()});
  // The PDF inside must carry the number that landed, not the first one offered.
  EXPECT_NE(list.out.find("Vexelon_EXPORT_7.pdf"), std::string::npos) << list.out;
}

// The export keeps no store of its own: whoever owns the counter hands the stored number in and
// keeps the one handed back.
TEST_F(PDFExportTest, TheExportTakesTheStoredNumberAndGivesBackTheOneItUsed) {
  eat(NINE_SITES);
  int64_t kept = 41;
  int steps = 0;
  // A counter passes its stored number to the step and saves the result only if the step succeeds.
  // The step includes placing the archive, so a failed placement leaves the number alone.
  const PDFExport::Counter inMemory = [&](const PDFExport::CounterStep& step) {
    ++steps;
    Result<int64_t> next = step(kept);
    if (next) kept = *next;
    return next;
  };
  auto archive = PDFExport::run(d, 60, 40, 1, {"POP", 0, 0}, inMemory);
  ASSERT_TRUE(archive.ok()) << archive.error().message;
  EXPECT_EQ(archive->baseName, "Vexelon_EXPORT_42");
  EXPECT_EQ(kept, 42);
  // The export must do its work within a single step; a second one would move the number again.
  EXPECT_EQ(steps, 1);

  const auto full = [](const PDFExport::Archive&) { return Result<bool>(makeError("disk full")); };
  EXPECT_FALSE(PDFExport::run(d, 60, 40, 1, {"POP", 0, 0}, inMemory, full).ok());
  EXPECT_EQ(kept, 42);
  auto taken = [](const std::string& base) { return base == "Vexelon_EXPORT_43"; };
  // The failed export left 42, and 43 is taken, so the next free number is 44.
  EXPECT_EQ(PDFExport::advanceCounter(inMemory, taken).value(), 44);
  EXPECT_EQ(kept, 44);
}

TEST_F(PDFExportTest, ACounterThatCannotBeSavedFailsTheExport) {
  eat(NINE_SITES);
  SettingsStore s = store();
  fs::create_directories(configDir().parent_path());
  // A plain file now sits at the settings folder's path, so the folder can't be created and the
  // counter can't be saved.
  std::ofstream(configDir()) << "a file where the settings folder should be";
  auto archive = PDFExport::run(d, 60, 40, 1, {"POP", 0, 0}, counterIn(s));
  ASSERT_FALSE(archive.ok());
  EXPECT_NE(archive.error().message.find("export counter"), std::string::npos)
      << archive.error().message;
}

TEST_F(PDFExportTest, ACounterFlushThatFailsLeavesTheCounterAsItWasOnDiskAndInTheStore) {
  using Op = FileFaults::Op;
  struct Case {
    Op op;
    int error;
  };
  // One case for each stage of saving the file: writing the data, syncing it and renaming it into
  // place.
  const Case cases[] = {{Op::Write, ENOSPC}, {Op::Sync, EIO}, {Op::Rename, EIO}};
  eat(NINE_SITES);
  SettingsStore s = store();
  const auto failAll = [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::strerror(c.error));
      // The fault lasts for one pass of the loop, so the exports that follow failAll() run without
      // it.
      const FileFaults fault({.op = c.op, .pathPrefix = s.path(), .error = c.error});
      auto archive = PDFExport::run(d, 60, 40, 1, {"POP", 0, 0}, counterIn(s));
      ASSERT_FALSE(archive.ok());
      EXPECT_NE(archive.error().message.find("export counter"), std::string::npos)
          << archive.error().message;
      EXPECT_NE(archive.error().message.find(std::strerror(c.error)), std::string::npos)
          << archive.error().message;
    }
  };
  // The first export of an installation keeps the number 1 for when it can be saved.
  failAll();
  // The key must be gone again, not left at 0 or 1, because nothing was stored before the failed
  // attempts.
  EXPECT_FALSE(s.has("export_id"));
  EXPECT_FALSE(fs::exists(s.path()));
  EXPECT_EQ(PDFExport::run(d, 60, 40, 1, {"POP", 0, 0}, counterIn(s)).value().baseName,
            "Vexelon_EXPORT_1");

  std::ifstream in(s.path(), std::ios::binary);
  // Keeps the file's exact bytes, so that the comparison after the second round catches any change
  // and not just a different counter.
  const std::string saved{std::istreambuf_iterator<char>(in), {}};
  failAll();
  EXPECT_EQ(s.getInt("export_id"), 1);
  std::ifstream again(s.path(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), saved);
  // Exactly one entry may remain in the folder; a temporary file left by a failed save would be a
  // second.
  EXPECT_EQ(std::distance(fs::directory_iterator(configDir()), fs::directory_iterator()), 1);
  // The failures in between used up no number: 1 is followed by 2.
  EXPECT_EQ(PDFExport::run(d, 60, 40, 1, {"POP", 0, 0}, counterIn(s)).value().counter, 2);
  EXPECT_EQ(store().getInt("export_id"), 2);
}

TEST_F(PDFExportTest, ArchiveHoldsTheNumberedPdfOfTheFinalRendersSize) {
  eat(NINE_SITES);
  d.renderOriginal = Dizor::RENDER_ORIGINAL_BLACK;
  d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  SettingsStore s = store();
  // A final render 10 times the screen size.
  auto archive = PDFExport::run(d, 600, 400, 10, {"ZOZAZOVOVAD", 0, 0}, counterIn(s));
  ASSERT_TRUE(archive.ok()) << archive.error().message;
  EXPECT_EQ(archive->counter, 1);
  EXPECT_EQ(archive->baseName, "Vexelon_EXPORT_1");

  const MailDraft mail = archive->mail();
  EXPECT_EQ(mail.subject, "Vexelon PDF Vector Export");
  EXPECT_EQ(mail.recipient, "");
  EXPECT_FALSE(mail.html);
  EXPECT_EQ(mail.attachmentMimeType, "application/zip");
  EXPECT_EQ(mail.attachmentFileName, "Vexelon_EXPORT_1.zip");
  EXPECT_EQ(mail.body, archive->mailBody);

  const fs::path zip = _dir / "a.zip";
  std::ofstream(zip, std::ios::binary)
      .write(reinterpret_cast<const char*>(archive->zip.data()),
             static_cast<std::streamsize>(archive->zip.size()));
  // unzip -t unpacks the entry and checks it against its stored checksum, so this covers the data
  // as well as the directory.
  const auto test = testing::runProcess({"/usr/bin/unzip", "-t", zip.string()});
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_NE(test.out.find("testing: Vexelon_EXPORT_1.pdf"), std::string::npos) << test.out;
  EXPECT_NE(test.out.find("No errors detected"), std::string::npos);
  const auto list = testing::runProcess({"/usr/bin/unzip", "-v", zip.string()});
  // unzip -v prints "Defl:" with the method of a deflated entry; one stored uncompressed would
  // show "Stored".
  EXPECT_NE(list.out.find("Defl:"), std::string::npos) << list.out;

  const auto pdf = testing::runProcess({"/usr/bin/unzip", "-p", zip.string()});
  ASSERT_EQ(pdf.status, 0);
  // A search backwards from position 0 can only match at the very start, so this is a prefix test.
  EXPECT_EQ(pdf.out.rfind("%PDF-", 0), 0u);
}

TEST_F(PDFExportTest, PageIsOnePointPerPhotoPixelAndSitesLandAtPointThreeFiveThreeMm) {
  eat(NINE_SITES);
  // Background, fill and outline are all off, which leaves the dots as the only shapes whose path
  // starts can match below.
  d.renderOriginal = Dizor::RENDER_ORIGINAL_NORMAL;  // no background rectangle
  d.renderFillType = Dizor::RENDER_FILL_TRI_NONE;
  d.renderLineStyle = Dizor::RENDER_LINE_STYLE_NONE;
  d.renderShowDots = 1;
  auto page = PDFExport::drawPage(d, 600, 400, 2.5);
  ASSERT_TRUE(page.ok());
  const std::string qdf = testing::checkedQdf(*page, _dir);
  EXPECT_NE(qdf.find("/MediaBox [\n    0\n    0\n    600\n    400\n  ]"), std::string::npos);
  EXPECT_NE(qdf.find("/PageLayout /SinglePage"), std::string::npos);
  EXPECT_NE(qdf.find("/PageMode /UseNone"), std::string::npos);
  // The page opens at zoom 1 with its top-left corner in view; y is 400 there because PDF measures
  // upwards from the bottom edge.
  EXPECT_NE(qdf.find("/XYZ\n  0\n  400\n  1\n]"), std::string::npos);
  EXPECT_TRUE(PDFExport::drawPage(d, 2, 1, 0.05).ok());  // on the smallest page there is
  // Only dots: the site at (10, 10) is at 10 x 2.5 x 0.353 = 8.825 mm, 25.0157 points, so its
  // 1-mm dot's circle starts 2.83 points to the left of it.
  const double k = 72 / 25.4;
  const double x = 10 * 2.5 * 0.353 * k;
  // The site lies 25.0157 points below the top edge, which is 374.984 points above the bottom.
  const double y = 400 - 10 * 2.5 * 0.353 * k;
  bool found = false;
  std::istringstream lines(qdf);
  for (std::string line; std::getline(lines, line);) {
    double mx = 0, my = 0;
    char op[3] = {};
    // Accepts only lines of two numbers followed by the operator m, which begins a path. The
    // expected start is one radius left of the centre, at about x = 22.181.
    if (std::sscanf(line.c_str(), "%lf %lf %2s", &mx, &my, op) == 3 && std::string(op) == "m" &&
        std::abs(mx - (x - k)) < 1e-3 && std::abs(my - y) < 1e-3) {
      found = true;
    }
  }
  EXPECT_TRUE(found) << "no circle starting at " << x - k << ", " << y;
}

}  // namespace
}  // namespace vexelon
