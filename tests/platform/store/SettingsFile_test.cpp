/*
 * Runs the settings reader and writer against each other: parseSettingsFile turns bytes into keyed
 * values, and serializeSettings turns such values back into text. Tables of inputs pin down what
 * the reader accepts and, for the rest, a fragment of the message it must give. The later tests
 * feed the writer's output straight back to the reader, so the two have to agree on the size limit
 * and on how each value is spelled.
 */
#include "platform/store/SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace vexelon {
namespace {

// The span only views the string's bytes, so the string must outlive it.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Wraps the integer 1 in depth objects: nested(2) gives {"a":{"a":1}}.
std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"a\":";
  return s + "1" + std::string(depth, '}');
}

TEST(SettingsFileTest, ReadsFlatObjectsOfIntegersBooleansAndStrings) {
  struct Case {
    const char* what;
    std::string bytes;
    SettingsValues expected;
  };
  const std::vector<Case> cases = {
      {"empty object", "{}", {}},
      {"all three types",
       R"({"COOKIE_TUTORIAL_SEEN": true, "export_id": 12, "t": "x"})",
       {{"COOKIE_TUTORIAL_SEEN", true}, {"export_id", int64_t{12}}, {"t", std::string("x")}}},
      {"64-bit extremes",
       R"({"max": 9223372036854775807, "min": -9223372036854775808, "zero": -0})",
       {{"max", INT64_MAX}, {"min", INT64_MIN}, {"zero", int64_t{0}}}},
      {"byte order mark", "\xEF\xBB\xBF{\"k\": false}", {{"k", false}}},
      {"a repeated key keeps its last value",
       R"({"k": 1, "k": "two", "k": 3})",
       {{"k", int64_t{3}}}},
      {"escapes",
       R"({"e": "\u00e9\ud83d\ude00\/\"\\\u0000"})",
       {{"e", std::string("\xC3\xA9\xF0\x9F\x98\x80/\"\\\0", 10)}}},
      {"brackets and escaped quotes inside strings do not nest",
       R"({"k": "[[[[[[[[[[[[[[[[[[[[", "q": "\"{{{{{{{{{{{{{{{{", "n": 1})",
       {{"k", std::string(20, '[')}, {"q", "\"" + std::string(16, '{')}, {"n", int64_t{1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<SettingsValues> v = parseSettingsFile(bytesOf(c.bytes));
    ASSERT_TRUE(v.ok()) << v.error().message;
    EXPECT_EQ(v.value(), c.expected);
  }
}

TEST(SettingsFileTest, RefusesEverythingElseWithTheReason) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const std::string limit = std::to_string(MAX_SETTINGS_FILE_BYTES);
  // nested(9) and nested(8) sit on either side of the depth bound, so the reason changes from the
  // depth to the offending key. 9223372036854775808 is INT64_MAX + 1, and is refused as a number
  // rather than rounded or wrapped.
  const std::vector<Case> cases = {
      {"unclosed deep arrays", std::string(100000, '['), "nested deeper"},
      {"closed deep arrays", std::string(500000, '[') + std::string(500000, ']'), "nested deeper"},
      {"one level past the bound", nested(9), "nested deeper"},
      // Nesting within the bound is refused by the parser, which names the key.
      {"nesting within the bound", nested(8), "\"a\" is object"},
      {"array value", R"({"a": [1]})", "\"a\" is array"},
      {"fraction", R"({"a": 1.5})", "\"a\" is number"},
      {"beyond 64 bits", R"({"a": 9223372036854775808})", "\"a\" is number"},
      {"not an object", "[1]", "not a JSON object"},
      {"cut short", R"({"a": 1)", "not valid JSON"},
      {"lone surrogate", R"({"a": "\ud800"})", "not valid JSON"},
      {"not UTF-8", "{\"a\": \"\xFF\"}", "not valid JSON"},
      {"one byte over the size limit",
       R"({"a": ")" + std::string(MAX_SETTINGS_FILE_BYTES - 8, 'x') + "\"}", "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<SettingsValues> v = parseSettingsFile(bytesOf(c.bytes));
    ASSERT_FALSE(v.ok());
    EXPECT_NE(v.error().message.find(c.reason), std::string::npos) << v.error().message;
  }
  // The text around the filler takes 9 bytes, 7 before and 2 after, so this lands exactly on the
  // limit, while the - 8 in the table above goes one byte past it.
  const std::string atLimit = R"({"a": ")" + std::string(MAX_SETTINGS_FILE_BYTES - 9, 'x') + "\"}";
  ASSERT_EQ(atLimit.size(), MAX_SETTINGS_FILE_BYTES);
  EXPECT_TRUE(parseSettingsFile(bytesOf(atLimit)).ok());
}

TEST(SettingsFileTest, WhatWasReadIsWrittenBackAsTheSameValues) {
  // The 16 counts the bytes of the literal, including the nul in the middle, which must survive
  // the round trip.
  const SettingsValues small = {{"COOKIE_TUTORIAL_SEEN", true},
                                {"min", INT64_MIN},
                                {"t", std::string("quote \" nul \0 \xC3\xA9", 16)}};
  // A compact file near the limit: indenting it would push it past what the reader accepts.
  std::string big = "{";
  SettingsValues bigValues;
  char key[16];
  // Each further entry, such as ,"k000001":0, takes 12 bytes and the closing brace one more.
  // Stopping when 13 bytes no longer fit keeps the finished text just under the limit.
  for (int i = 0; big.size() + 13 < MAX_SETTINGS_FILE_BYTES; ++i) {
    std::snprintf(key, sizeof key, "k%06d", i);
    big += std::string(i == 0 ? "" : ",") + "\"" + key + "\":0";
    bigValues.emplace(key, int64_t{0});
  }
  big += "}";
  const Result<SettingsValues> bigParsed = parseSettingsFile(bytesOf(big));
  ASSERT_TRUE(bigParsed.ok()) << bigParsed.error().message;
  ASSERT_EQ(bigParsed.value(), bigValues);

  const SettingsValues* const all[] = {&small, &bigValues};
  for (const SettingsValues* values : all) {
    const Result<std::string> text = serializeSettings(*values);
    ASSERT_TRUE(text.ok()) << text.error().message;
    EXPECT_LE(text->size(), MAX_SETTINGS_FILE_BYTES);
    const Result<SettingsValues> again = parseSettingsFile(bytesOf(text.value()));
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(again.value(), *values);
  }
  // People read the usual small file, so it is indented.
  EXPECT_EQ(serializeSettings({{"a", int64_t{1}}}).value(), "{\n  \"a\": 1\n}\n");
}

TEST(SettingsFileTest, TheWriterRefusesWhatTheReaderWouldRefuse) {
  // The value alone fills the limit, so the braces, key and quotes around it push the text over.
  const Result<std::string> tooBig =
      serializeSettings({{"a", std::string(MAX_SETTINGS_FILE_BYTES, 'x')}});
  ASSERT_FALSE(tooBig.ok());
  EXPECT_NE(tooBig.error().message.find(std::to_string(MAX_SETTINGS_FILE_BYTES)), std::string::npos)
      << tooBig.error().message;

  // Bytes that are not UTF-8 cannot be JSON; they are replaced rather than losing the store.
  const Result<std::string> text = serializeSettings({{"a", std::string("x\xFFy")}});
  ASSERT_TRUE(text.ok());
  const Result<SettingsValues> back = parseSettingsFile(bytesOf(text.value()));
  ASSERT_TRUE(back.ok()) << back.error().message;
  // The stray byte FF comes back as U+FFFD, which is EF BF BD in UTF-8; its neighbours x and y are
  // untouched.
  EXPECT_EQ(back.value(), (SettingsValues{{"a", std::string("x\xEF\xBF\xBDy")}}));
}

}  // namespace
}  // namespace vexelon
