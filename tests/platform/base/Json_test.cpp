/*
 * Checks JSON writing and parsing against each other: a dumped document must parse back equal, and
 * input that is malformed, too long, too deep or holds too big a number must fail with a message
 * that says which.
 */
#include "platform/base/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexelon {
namespace {

std::vector<uint8_t> bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(Json, ADocumentComesBackWithItsKeysInTheirOrder) {
  const JsonValue doc = JsonValue::Object{
      {"zeta", 1},
      {"alpha", JsonValue::Array{true, false, int64_t{-9'000'000'000'000}, 0.25, "s\u00e9"}},
      {"m", JsonValue::Object{{"b", JsonValue()}, {"a", JsonValue::Array{}}}},
  };
  for (const bool indented : {false, true}) {
    const std::string text = dumpJson(doc, indented);
    EXPECT_LT(text.find("zeta"), text.find("alpha"));
    auto back = parseJson(bytes(text), 1 << 20, 8);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, doc);
  }
  EXPECT_EQ(dumpJson(JsonValue::Array{1, 2.5, "x"}), "[1,2.5,\"x\"]");
  ASSERT_NE(doc.find("m"), nullptr);
  EXPECT_TRUE(doc.find("m")->isObject());
  EXPECT_EQ(doc.find("nope"), nullptr);
}

// Both limits are arguments of the parser: nine brackets break the limit of 8 levels, and 2001
// bytes break the limit of 1024. 18446744073709551615 is 2^64 - 1, above the signed 64-bit maximum
// of 2^63 - 1.
TEST(Json, WhatIsNoDocumentOrTooMuchOfOneIsRefusedWithTheReason) {
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {"{\"a\": 1", "not valid JSON"},
      {"", "not valid JSON"},
      {"{\"a\": \"\xff\"}", "not valid JSON"},
      {"[[[[[[[[[1]]]]]]]]]", "nested deeper than 8"},
      {"{\"a\": 18446744073709551615}", "larger than 64 bits"},
      {std::string(2000, ' ') + "1", "larger than 1024 bytes"},
  };
  for (const auto& c : cases) {
    auto v = parseJson(bytes(c.text), 1024, 8);
    ASSERT_FALSE(v.ok()) << c.text;
    EXPECT_NE(v.error().message.find(c.says), std::string::npos) << v.error().message;
  }
  // The leading UTF-8 byte order mark is accepted. With one level allowed, the escaped quote must
  // not end the string, or the bracket after it would count as a second level.
  auto bom = parseJson(bytes("\xEF\xBB\xBF[\"\\\"[\"]"), 1024, 1);
  ASSERT_TRUE(bom.ok()) << bom.error().message;  // a bracket in a string does not nest
  EXPECT_EQ(*bom, JsonValue(JsonValue::Array{"\"["}));
}

}  // namespace
}  // namespace vexelon
