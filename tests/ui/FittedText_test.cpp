#include "ui/FittedText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/TextField.h"

namespace vexelon {
namespace {

const std::string ELLIPSIS = "\u2026";

TEST(FittedText, ShortensInTheMiddleOnCharacterBoundaries) {
  struct Case {
    std::string text;
    size_t keep;
    std::string expected;
  };
  // "é" and "ß" are two bytes, "€" three: a cut inside one would leave broken UTF-8.
  const Case cases[] = {
      {"abcdef", 6, "abcdef"},  // all kept: unchanged, no ellipsis
      {"abcdef", 9, "abcdef"},
      {"abcdef", 4, "ab" + ELLIPSIS + "ef"},
      {"abcdef", 3, "ab" + ELLIPSIS + "f"},  // the odd character goes to the head
      {"abcdef", 0, ELLIPSIS},
      {"\u00e9t\u00e9 \u20ac \u00df", 4, "\u00e9t" + ELLIPSIS + " \u00df"},
      {"\u20ac\u20ac\u20ac", 1, "\u20ac" + ELLIPSIS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(middleShortened(c.text, characterStarts(c.text), c.keep), c.expected)
        << c.text << " keeping " << c.keep;
  }
  EXPECT_EQ(characterStarts("a\u00e9\u20ac"), (std::vector<size_t>{0, 1, 3, 6}));
}

TEST(FittedText, LineBreaksAndTabsBecomeSpaces) {
  EXPECT_EQ(oneLine("a\nb\r\nc\td"), "a b  c d");
}

TEST(FittedText, ALongTextIsShortenedToTheMostThatFits) {
  TextField field;
  const std::string name = "holidays_by_the_sea_\u00e9t\u00e9_2024_final_final.jpg";
  setFitted(field, name, 1e6);
  EXPECT_EQ(field.text(), name);

  field.setText(name);
  const double room = field.textWidth() / 2;
  setFitted(field, name, room);
  const std::string fitted = field.text();
  EXPECT_LE(field.textWidth(), room);
  ASSERT_NE(fitted.find(ELLIPSIS), std::string::npos) << fitted;
  EXPECT_EQ(fitted.substr(0, 3), "hol");
  EXPECT_EQ(fitted.substr(fitted.size() - 3), "jpg");
  // One character more would not fit.
  const std::vector<size_t> starts = characterStarts(name);
  const size_t kept = characterStarts(fitted).size() - 2;  // less the ellipsis and the end
  field.setText(middleShortened(name, starts, kept + 1));
  EXPECT_GT(field.textWidth(), room);
}

}  // namespace
}  // namespace vexelon
