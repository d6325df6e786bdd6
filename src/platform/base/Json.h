#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/Result.h"

namespace vexelon {

// A JSON value as a type of our own, for documents the product reads and writes: null, a
// boolean, an integer (64 bits), another number, a string, an array or an object (its keys in
// the order the document gives them).
class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = std::vector<std::pair<std::string, JsonValue>>;

  JsonValue() = default;
  JsonValue(bool b) : _v(b) {}                       // NOLINT(google-explicit-constructor)
  JsonValue(int i) : _v(static_cast<int64_t>(i)) {}  // NOLINT(google-explicit-constructor)
  JsonValue(int64_t i) : _v(i) {}                    // NOLINT(google-explicit-constructor)
  JsonValue(double d) : _v(d) {}                     // NOLINT(google-explicit-constructor)
  JsonValue(std::string s) : _v(std::move(s)) {}     // NOLINT(google-explicit-constructor)
  JsonValue(const char* s) : _v(std::string(s)) {}   // NOLINT(google-explicit-constructor)
  JsonValue(Array a) : _v(std::move(a)) {}           // NOLINT(google-explicit-constructor)
  JsonValue(Object o) : _v(std::move(o)) {}          // NOLINT(google-explicit-constructor)

  bool isNull() const { return std::holds_alternative<std::monostate>(_v); }
  bool isBool() const { return std::holds_alternative<bool>(_v); }
  bool isInt() const { return std::holds_alternative<int64_t>(_v); }
  // An integer or another number.
  bool isNumber() const { return isInt() || std::holds_alternative<double>(_v); }
  bool isString() const { return std::holds_alternative<std::string>(_v); }
  bool isArray() const { return std::holds_alternative<Array>(_v); }
  bool isObject() const { return std::holds_alternative<Object>(_v); }

  // Each for a value of its kind only.
  bool asBool() const { return std::get<bool>(_v); }
  int64_t asInt() const { return std::get<int64_t>(_v); }
  double asNumber() const;
  const std::string& asString() const { return std::get<std::string>(_v); }
  const Array& asArray() const { return std::get<Array>(_v); }
  const Object& asObject() const { return std::get<Object>(_v); }

  // An object's value under `key`, or null.
  const JsonValue* find(std::string_view key) const;
  // The kind as a document's reader would name it: "null", "a boolean", "a number", ...
  const char* kindName() const;

  bool operator==(const JsonValue&) const = default;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, Array, Object> _v;
};

// Whether brackets and braces outside strings nest deeper than `depth`. Exact for valid JSON;
// for anything else the parser's verdict is an error either way.
bool jsonNestsDeeperThan(std::span<const uint8_t> bytes, int depth);

// One JSON document (after an optional UTF-8 byte order mark), or why it is none: not JSON or
// cut short, not UTF-8, larger than `maxBytes`, nested deeper than `maxDepth` (checked before
// anything is built), an integer beyond 64 bits.
Result<JsonValue> parseJson(std::span<const uint8_t> bytes, size_t maxBytes, int maxDepth);

// The document as compact JSON, or indented by two spaces; strings that are not UTF-8 have
// their bad bytes replaced by U+FFFD. A number that is not finite is written as null.
std::string dumpJson(const JsonValue& value, bool indented = false);

}  // namespace vexelon
