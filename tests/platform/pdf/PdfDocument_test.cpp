/*
 * Draws small pages through PdfDocument and checks what ends up in the saved PDF, read back as qdf
 * text. Drawing calls take millimetres from the top-left corner while the expected numbers are
 * points from the bottom-left, so on a page 400 points high a height y is expected at 400 - y * K.
 * Fixed fragments are looked up with has and count; operators with numeric operands go through
 * operandsOf and hasOperation, which allow for rounding. The error cases check that bad page sizes
 * are refused and that the first bad call sticks until save.
 */
#include "platform/pdf/PdfDocument.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/Qpdf.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;

// The leading :: is needed: inside vexelon a plain testing finds the project's own namespace, the
// one that holds checkedQdf. Process id and test name in the directory name keep tests that run at
// the same time apart.
class PdfDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("vexelon-pdf-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(_dir);
  }
  void TearDown() override {
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the teardown.
    std::error_code ec;
    fs::remove_all(_dir, ec);
  }

  std::string checkedQdf(PdfDocument& pdf) { return testing::checkedQdf(pdf, _dir); }

  fs::path _dir;
};

// The search goes on one character after each hit, so overlapping hits count. Two stroke lines in
// a row share the newline between them and still give 2.
size_t count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

bool has(const std::string& text, const std::string& needle) {
  return text.find(needle) != std::string::npos;
}

// The numbers before `op` on every line that ends in it (qdf writes one operator per line).
std::vector<std::vector<double>> operandsOf(const std::string& text, const std::string& op) {
  std::vector<std::vector<double>> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream tokens(line);
    const std::vector<std::string> words{std::istream_iterator<std::string>(tokens), {}};
    // The last word is the operator and is left out of the numbers. std::stod throws on a word
    // that is not a number, so op must be an operator with numeric operands only; gs, which takes
    // a name, would not do.
    if (words.empty() || words.back() != op) continue;
    std::vector<double> numbers;
    for (size_t i = 0; i + 1 < words.size(); ++i) numbers.push_back(std::stod(words[i]));
    found.push_back(numbers);
  }
  return found;
}

// Looks for one line with this operator and these operands anywhere in the text, so it says
// nothing about order or repetition. The margin of 0.001 takes up the rounding in the file, where
// 2 * K appears as 2.83465.
bool hasOperation(const std::string& text, const std::string& op,
                  const std::vector<double>& expected) {
  for (const auto& numbers : operandsOf(text, op)) {
    if (numbers.size() != expected.size()) continue;
    bool same = true;
    for (size_t i = 0; i < numbers.size(); ++i) {
      same = same && std::abs(numbers[i] - expected[i]) < 1e-3;
    }
    if (same) return true;
  }
  return false;
}

constexpr double K = 72 / 25.4;  // points per millimetre

PdfDocument samplePage() {
  auto made = PdfDocument::create(600, 400);
  // An ASSERT needs a function that returns void, so a failed create can only be recorded here.
  EXPECT_TRUE(made.ok());
  PdfDocument pdf = std::move(made).value();
  pdf.setDisplayMode(PdfZoom::Real, PdfLayout::SinglePage, PdfPageMode::UseNone);
  return pdf;
}

TEST_F(PdfDocumentTest, SmallDrawingIsAValidPageWithTheRequestedViewerSettings) {
  PdfDocument pdf = samplePage();

  pdf.fillColor(0xFF0000);
  // One inch is 25.4 mm or 72 points, so the corners land on whole points: (25.4, 25.4) becomes
  // (72, 400 - 72 = 328).
  const double triangle[] = {0, 0, 25.4, 0, 25.4, 25.4};
  pdf.drawPolygon(triangle);
  pdf.fill();

  pdf.lineStyle({.thickness = 25.4 / 72 * 2, .color = 0x0000FF, .opacity = 0.5});
  pdf.moveTo(50, 50);
  pdf.lineTo(100, 60);
  pdf.stroke();

  // Leaving the opacity out makes the line opaque again, which accounts for the second gs
  // operator.
  pdf.lineStyle({.thickness = 0.5, .color = 0x00FF00});
  pdf.fillColor(0x00FF00);
  pdf.drawCircle(100, 100, 10);
  pdf.fillAndStroke();

  pdf.moveTo(0, 100);
  pdf.curveTo(10, 90, 20, 110, 30, 100);
  pdf.stroke();

  const std::string qdf = checkedQdf(pdf);
  EXPECT_TRUE(has(qdf, "/MediaBox [\n    0\n    0\n    600\n    400\n  ]"));
  EXPECT_TRUE(has(qdf, "/PageLayout /SinglePage\n"));
  EXPECT_TRUE(has(qdf, "/PageMode /UseNone\n"));
  // Open at 100 %: the action is a destination on the page, top-left, zoom 1.
  const size_t action = qdf.find("/OpenAction ");
  ASSERT_NE(action, std::string::npos);
  std::string destination = "\n";
  // /OpenAction holds a reference such as 7 0 R. The number is read from behind the 12 characters
  // of the key and its space, and the object with that number must be the destination.
  destination += std::to_string(std::stoi(qdf.substr(action + 12)));
  destination += " 0 obj\n[\n  5 0 R\n  /XYZ\n  0\n  400\n  1\n]";
  EXPECT_TRUE(has(qdf, destination));
  EXPECT_TRUE(has(qdf, "/CA 0.5\n"));
  EXPECT_TRUE(has(qdf, "/ca 1\n"));
  EXPECT_EQ(count(qdf, " gs\n"), 2u);  // the translucent line, then opaque again
  EXPECT_TRUE(hasOperation(qdf, "rg", {1, 0, 0}));
  EXPECT_TRUE(hasOperation(qdf, "rg", {0, 1, 0}));
  EXPECT_TRUE(hasOperation(qdf, "RG", {0, 0, 1}));
  EXPECT_TRUE(hasOperation(qdf, "RG", {0, 1, 0}));
  EXPECT_TRUE(hasOperation(qdf, "w", {2}));
  EXPECT_TRUE(hasOperation(qdf, "w", {0.5 * K}));
  // Millimetres from the top-left: (0, 0) is the page's top-left point, one inch is 72 points.
  EXPECT_TRUE(has(qdf, "\n0 400 m\n72 400 l\n72 328 l\nh\nf\n"));
  EXPECT_TRUE(hasOperation(qdf, "m", {0, 400 - 100 * K}));
  EXPECT_TRUE(
      hasOperation(qdf, "c", {10 * K, 400 - 90 * K, 20 * K, 400 - 110 * K, 30 * K, 400 - 100 * K}));
  // The circle: four curves from its leftmost point, filled and stroked.
  EXPECT_TRUE(hasOperation(qdf, "m", {90 * K, 400 - 100 * K}));
  EXPECT_EQ(operandsOf(qdf, "c").size(), 5u);
  EXPECT_EQ(count(qdf, "\nB\n"), 1u);
  EXPECT_EQ(count(qdf, "\nS\n"), 2u);
}

TEST_F(PdfDocumentTest, RepeatedOpacitiesShareOneGraphicsState) {
  PdfDocument pdf = samplePage();
  for (int i = 0; i < 2000; ++i) {
    const double x = (i % 50) * 4.0;
    const double y = (i / 50) * 3.0;
    pdf.fillColor(static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF, i % 2 ? 0.5 : 1.0);
    // Odd shapes get the translucent fill and those not divisible by 3 the translucent line, so
    // shapes 0 to 3 already go through the four combinations.
    pdf.lineStyle({.thickness = 0.25, .opacity = i % 3 ? 0.5 : 1.0});
    const double shape[] = {x, y, x + 4, y, x + 2, y + 3};
    pdf.drawPolygon(shape);
    pdf.fillAndStroke();
  }
  const std::string qdf = checkedQdf(pdf);
  // (stroke, fill) opacities take four combinations, the starting opaque one among them.
  EXPECT_EQ(count(qdf, "/Type /ExtGState"), 4u);
  EXPECT_EQ(count(qdf, "\nB\n"), 2000u);
}

TEST_F(PdfDocumentTest, StyleSetInsideAPathWaitsForTheNextPath) {
  PdfDocument pdf = samplePage();
  pdf.lineStyle({.thickness = 25.4 / 72, .color = 0xFF0000});
  pdf.moveTo(0, 0);
  pdf.lineTo(10, 0);
  // PDF allows no line width or colour operators between the start of a path and its painting, so
  // this style has to be held back until the stroke is written.
  pdf.lineStyle({.thickness = 25.4 / 72 * 3, .color = 0x00FF00});
  pdf.lineTo(10, 10);
  pdf.stroke();
  pdf.moveTo(20, 20);
  pdf.lineTo(30, 30);
  pdf.stroke();
  EXPECT_FALSE(pdf.failed());
  const std::string qdf = checkedQdf(pdf);
  const size_t thin = qdf.find("\n1 w\n1 0 0 RG\n");
  const size_t first = qdf.find("\n0 400 m\n");
  const size_t wide = qdf.find("\n3 w\n0 1 0 RG\n");
  const size_t second = qdf.find("\nS\n", first);
  ASSERT_NE(thin, std::string::npos);
  ASSERT_NE(wide, std::string::npos);
  EXPECT_LT(thin, first);
  EXPECT_LT(second, wide);  // the first path was stroked thin and red
  EXPECT_TRUE(hasOperation(qdf, "m", {20 * K, 400 - 20 * K}));
  EXPECT_LT(wide, qdf.find(" m\n", second));  // and the next one starts wide and green
  EXPECT_EQ(count(qdf, "\nS\n"), 2u);
}

TEST(PdfPageSize, InchAndMillimetreFiguresFollowTheA4Ratios) {
  const PageExtent inches = pageSizeInches(600, 400);
  const PageExtent mm = pageSizeMillimetres(600, 400);
  // The width is 600 * 8.3 / 595.28 = 8.366. An exact 600 / 72 = 8.333 would fall outside the
  // margin, so the rounded A4 figures are part of the expected result.
  EXPECT_NEAR(inches.width, 8.37, 0.005);
  EXPECT_NEAR(inches.height, 5.56, 0.005);
  EXPECT_NEAR(mm.width, 211.67, 0.005);
  EXPECT_NEAR(mm.height, 141.11, 0.005);
  EXPECT_DOUBLE_EQ(pageSizeInches(595, 842).width, 595 * 8.3 / 595.28);
  EXPECT_DOUBLE_EQ(pageSizeMillimetres(595, 842).height, 842 * 297 / 841.89);
  EXPECT_DOUBLE_EQ(POINTS_PER_MILLIMETRE * 25.4, 72.0);
}

TEST(PdfDocumentErrors, PageSizesOutsideThePdfRangeAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto [w, h] : {std::pair{0.0, 400.0},
                      {600.0, -1.0},
                      {2.0, 400.0},
                      {921601.0, 400.0},
                      {nan, 400.0},
                      {600.0, std::numeric_limits<double>::infinity()}}) {
    EXPECT_FALSE(PdfDocument::create(w, h).ok()) << w << " x " << h;
  }
  EXPECT_TRUE(PdfDocument::create(3, 14400).ok());
}

// Beyond 14400 points a side, the page is declared in two-point units: same true size, same
// millimetre drawing.
TEST_F(PdfDocumentTest, PageOverTheViewerLimitUsesALargerUserUnit) {
  auto made = PdfDocument::create(20000, 400);
  ASSERT_TRUE(made.ok());
  PdfDocument& pdf = made.value();
  pdf.setDisplayMode(PdfZoom::Real, PdfLayout::SinglePage, PdfPageMode::UseNone);
  pdf.lineStyle({.thickness = 2});
  pdf.moveTo(25.4, 0);
  pdf.lineTo(50.8, 25.4);
  pdf.stroke();
  const std::string qdf = checkedQdf(pdf);
  // UserUnit came with PDF 1.6, so the header must name that version. Searching backwards from
  // position 0 matches only at the very start.
  EXPECT_EQ(qdf.rfind("%PDF-1.6", 0), 0u);
  // With a unit of 2 points, 20000 x 400 points become 10000 x 200 units, and heights are then
  // counted down from 200.
  EXPECT_NE(qdf.find("/MediaBox [\n    0\n    0\n    10000\n    200\n  ]"), std::string::npos)
      << qdf;
  EXPECT_NE(qdf.find("/UserUnit 2"), std::string::npos);
  EXPECT_NE(qdf.find("/XYZ\n  0\n  200\n  1\n]"), std::string::npos);
  // 1 inch = 72 points = 36 units; 2 mm = 2.83465 units.
  EXPECT_NE(qdf.find("2.83465 w"), std::string::npos);
  EXPECT_NE(qdf.find("36 200 m"), std::string::npos);
  EXPECT_NE(qdf.find("72 164 l"), std::string::npos);
}

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

TEST(PdfDocumentErrors, FirstBadCallIsReportedBySaveAndLaterCallsDoNothing) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; NOT_A_NUMBER stands
    // at namespace level, where they can use it without a capture.
    void (*spoil)(PdfDocument&);
    const char* message;
  };
  const Case cases[] = {
      {"NOT_A_NUMBER point", [](PdfDocument& p) { p.moveTo(NOT_A_NUMBER, 1); }, "coordinate"},
      {"huge point", [](PdfDocument& p) { p.moveTo(1e300, 1); }, "coordinate"},
      {"line without start", [](PdfDocument& p) { p.lineTo(1, 1); }, "starting point"},
      {"curve without start", [](PdfDocument& p) { p.curveTo(1, 1, 2, 2, 3, 3); },
       "starting point"},
      {"odd polygon",
       [](PdfDocument& p) {
         const double xy[] = {1, 2, 3};
         p.drawPolygon(xy);
       },
       "polygon"},
      {"negative radius", [](PdfDocument& p) { p.drawCircle(1, 1, -1); }, "radius"},
      {"negative thickness", [](PdfDocument& p) { p.lineStyle({.thickness = -1}); }, "thickness"},
      {"opacity above one", [](PdfDocument& p) { p.fillColor(0, 1.5); }, "opacity"},
      {"NOT_A_NUMBER opacity", [](PdfDocument& p) { p.lineStyle({.opacity = NOT_A_NUMBER}); },
       "opacity"},
      {"miter below one", [](PdfDocument& p) { p.lineStyle({.miterLimit = 0.5}); }, "miter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto made = PdfDocument::create(600, 400);
    ASSERT_TRUE(made.ok());
    PdfDocument& pdf = made.value();
    c.spoil(pdf);
    EXPECT_TRUE(pdf.failed());
    // Good and bad calls alike are passed over once the document has failed, and save then returns
    // the error instead of a file.
    pdf.moveTo(0, 0);
    pdf.lineTo(NOT_A_NUMBER, 0);  // a second fault must not replace the first message
    pdf.stroke();
    auto saved = pdf.save();
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().message.find(c.message), std::string::npos) << saved.error().message;
  }
}

}  // namespace
}  // namespace vexelon
