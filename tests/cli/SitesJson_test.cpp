/*
 * Checks the JSON form of a site list in both directions. Small documents go through
 * serializeSitesJson and parseSitesJson and must come back equal, and a table of malformed texts
 * must each give a message naming the problem. Large generated documents then check the limit on
 * the number of sites; two of these parses run through runInChild, so that their memory growth can
 * be bounded along with their result.
 */
#include "cli/SitesJson.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ChildRun.h"

namespace vexelon::cli {
namespace {

using vexelon::testing::runInChild;

constexpr int64_t MB = int64_t{1} << 20;

// n distinct sites row by row in an 8192 x 1024 picture (room for 8.4 million; more are
// refused for their number before their places are looked at).
std::string documentOf(size_t n) {
  std::string text = R"({"width":8192,"height":1024,"sites":[)";
  // Twelve bytes is the longest entry while both coordinates have at most four digits:
  // ",[8191,1023]" is four marks and eight digits.
  text.reserve(text.size() + n * 12);
  for (size_t i = 0; i < n; ++i) {
    if (i != 0) text += ',';
    text += '[';
    // The remainder is the column and the quotient the row, so no pair repeats: i = 8193 gives
    // [1,1].
    text += std::to_string(i % 8192);
    text += ',';
    text += std::to_string(i / 8192);
    text += ']';
  }
  return text + "]}";
}

TEST(SitesJson, ReadsWhatItWritesInEitherKeyOrder) {
  // The sites are deliberately out of row order, so the comparisons also show that the list's
  // order survives.
  const SitesDocument doc{3, 2, {{0, 0}, {2, 1}, {1, 0}}};
  const std::string text = serializeSitesJson(doc);
  EXPECT_EQ(text, R"({"width":3,"height":2,"sites":[[0,0],[2,1],[1,0]]})");
  const Result<SitesDocument> back = parseSitesJson(text);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back.value(), doc);
  const Result<SitesDocument> reordered =
      parseSitesJson(R"({"sites":[[0,0],[2,1],[1,0]],"height":2,"width":3})");
  ASSERT_TRUE(reordered.ok()) << reordered.error().message;
  EXPECT_EQ(reordered.value(), doc);
  // The largest side allowed, with a site on its last valid coordinate, 8191.
  const SitesDocument largest{8192, 8192, {{8191, 8191}}};
  const Result<SitesDocument> read = parseSitesJson(serializeSitesJson(largest));
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read.value(), largest);
}

TEST(SitesJson, WrongTypesAndHugeNumbersAreClearErrors) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Whole numbers that fit 64 bits, signed or unsigned, are quoted exactly in the range errors,
  // which a conversion to int first would spoil. Longer ones count as not whole, and 1e400 already
  // fails as JSON. Sites are numbered from 0, so [[1,1],[1]] blames site 1.
  const Case cases[] = {
      {R"({"width":3,"height":3,"sites":[[1,1])",
       "not valid JSON: parse error at line 1, column 37: syntax error"},
      {"", "not valid JSON"},
      {R"([[1,1]])", "not a JSON object"},
      {R"({"height":3,"sites":[]})", "missing \"width\""},
      {R"({"width":"3","height":3,"sites":[]})", "\"width\" is not a whole number"},
      {R"({"width":3.5,"height":3,"sites":[]})", "\"width\" is not a whole number"},
      {R"({"width":3,"height":1e400,"sites":[]})", "not valid JSON: number overflow"},
      {R"({"width":3,"height":99999999999999999999999,"sites":[]})",
       "\"height\" is not a whole number"},
      {R"({"width":18446744073709551615,"height":3,"sites":[]})",
       "\"width\" is 18446744073709551615, outside 1 to 8192"},
      {R"({"width":-9223372036854775808,"height":3,"sites":[]})",
       "\"width\" is -9223372036854775808, outside 1 to 8192"},
      // The canvas is a screen: one site would cost the engine gigabytes.
      {R"({"width":12247,"height":12247,"sites":[[1,1]]})",
       "\"width\" is 12247, outside 1 to 8192"},
      {R"({"width":100,"height":8193,"sites":[]})", "\"height\" is 8193, outside 1 to 8192"},
      {R"({"width":3,"height":3,"sites":{}})", "\"sites\" is not a list"},
      {R"({"width":3,"height":3})", "\"sites\" is not a list"},
      {R"({"width":3,"height":3,"sites":[[1,1],[1]]})", "site 1 is not a pair of whole numbers"},
      {R"({"width":3,"height":3,"sites":[[1,"1"]]})", "site 0 is not a pair of whole numbers"},
      {R"({"width":3,"height":3,"sites":[[1,1,1]]})", "site 0 is not a pair of whole numbers"},
      {R"({"width":3,"height":3,"sites":[null]})", "site 0 is not a pair of whole numbers"},
      {R"({"width":3,"height":3,"sites":[[1e30,1]]})", "site 0 is not a pair of whole numbers"},
      {R"({"width":3,"height":3,"sites":[[18446744073709551615,1]]})",
       "site 0 (18446744073709551615, 1) lies outside the 3 x 3 picture"},
      {R"({"width":3,"height":3,"sites":[[0,0],[-9223372036854775808,1]]})",
       "site 1 (-9223372036854775808, 1) lies outside the 3 x 3 picture"},
      {R"({"width":3,"height":3,"sites":[[0,3]]})", "site 0 (0, 3) lies outside"},
      {R"({"width":3,"height":3,"sites":[[2,1],[0,0],[2,1]]})",
       "site 2 (2, 1) repeats an earlier site"},
  };
  for (const Case& c : cases) {
    const Result<SitesDocument> r = parseSitesJson(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    // Matching a part of the message lets an entry give only what matters, such as "not valid
    // JSON" for the empty text.
    EXPECT_NE(r.error().message.find(c.error), std::string::npos)
        << c.text << " gave: " << r.error().message;
  }
}

TEST(SitesJson, TheSiteLimitIsCheckedBeforeTheDocumentIsBuilt) {
  const std::string atLimit = documentOf(MAX_SITES_IN_FILE);
  const testing::ChildOutcome accepted = runInChild(
      [&] {
        const Result<SitesDocument> r = parseSitesJson(atLimit);
        // Reporting the error text instead of a count makes a failed comparison show why the
        // document was refused.
        return r.ok() ? std::to_string(r->sites.size()) : r.error().message;
      },
      2048 * MB);
  ASSERT_TRUE(accepted.finished);
  EXPECT_EQ(accepted.report, std::to_string(MAX_SITES_IN_FILE));
  EXPECT_LT(accepted.peakGrowthBytes, 768 * MB) << accepted.peakGrowthBytes / MB << " MB";

  const std::string limitText = std::to_string(MAX_SITES_IN_FILE);
  const Result<SitesDocument> oneOver = parseSitesJson(documentOf(MAX_SITES_IN_FILE + 1));
  ASSERT_FALSE(oneOver.ok());
  EXPECT_EQ(oneOver.error().message, "\"sites\" holds more than " + limitText + " sites");

  // Ten million sites would take gigabytes as a document; refused, they take next to nothing.
  const std::string tenMillion = documentOf(10'000'000);
  const testing::ChildOutcome refused = runInChild(
      [&] {
        // The text is built outside the lambda, so the child's own work is just the parse.
        const Result<SitesDocument> r = parseSitesJson(tenMillion);
        return r.ok() ? std::string("accepted") : r.error().message;
      },
      256 * MB);
  ASSERT_TRUE(refused.finished);
  EXPECT_EQ(refused.report, "\"sites\" holds more than " + limitText + " sites");
  // The text is about 110 million bytes, so this bound leaves no room even for a second copy of
  // it.
  EXPECT_LT(refused.peakGrowthBytes, 64 * MB) << refused.peakGrowthBytes / MB << " MB";

  // Other long lists count as much: the bound is on the whole document.
  std::string junk = R"({"width":3,"height":3,"sites":[],"notes":[)";
  // A site is three values, the pair and its two numbers, so this list outgrows a full site list.
  // With "sites" empty, the limit on sites cannot be what refuses it.
  for (size_t i = 0; i < 3 * MAX_SITES_IN_FILE + 100; ++i) junk += "0,";
  junk += "0]}";
  const Result<SitesDocument> r = parseSitesJson(junk);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("the document holds more than"), std::string::npos)
      << r.error().message;
}

}  // namespace
}  // namespace vexelon::cli
