/*
 * Turns JSON text into JsonValue trees and back, with nlohmann's ordered_json as a go-between that
 * does not leave this code. Reading checks the size, scans the nesting, lets the library parse,
 * then copies its tree recursively; writing copies the other way and lets the library print. The
 * scan has to come first, because it bounds the depth both of the library's tree and of the
 * recursion in fromLibrary.
 */
#include "platform/base/Json.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace vexelon {

namespace {

// Keys stay in the document's order, both ways.
using json = nlohmann::ordered_json;

// Recurses into arrays and objects; the first item that cannot be converted ends the whole
// conversion with its error.
Result<JsonValue> fromLibrary(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return JsonValue();
    case json::value_t::boolean:
      return JsonValue(j.get<bool>());
    case json::value_t::number_integer:
      return JsonValue(j.get<int64_t>());
    case json::value_t::number_unsigned: {
      const auto u = j.get<uint64_t>();
      // The parser hands over non-negative integers as unsigned. 9223372036854775807 still fits;
      // 9223372036854775808 is refused, since the cast would turn it negative.
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return makeError("an integer larger than 64 bits hold");
      }
      return JsonValue(static_cast<int64_t>(u));
    }
    case json::value_t::number_float:
      return JsonValue(j.get<double>());
    case json::value_t::string:
      return JsonValue(j.get<std::string>());
    case json::value_t::array: {
      JsonValue::Array a;
      a.reserve(j.size());
      for (const json& item : j) {
        Result<JsonValue> v = fromLibrary(item);
        if (!v) return v.error();
        a.push_back(std::move(v).value());
      }
      return JsonValue(std::move(a));
    }
    case json::value_t::object: {
      JsonValue::Object o;
      o.reserve(j.size());
      for (const auto& [key, item] : j.items()) {
        Result<JsonValue> v = fromLibrary(item);
        if (!v) return v.error();
        o.emplace_back(key, std::move(v).value());
      }
      return JsonValue(std::move(o));
    }
    case json::value_t::binary:
    case json::value_t::discarded:
      break;
  }
  return makeError("not valid JSON, or cut short");
}

json toLibrary(const JsonValue& v) {
  if (v.isBool()) return v.asBool();
  // Must come before isNumber(), which is also true for integers: through a double,
  // 9007199254740993 would lose its last digit.
  if (v.isInt()) return v.asInt();
  if (v.isNumber()) {
    const double d = v.asNumber();
    return std::isfinite(d) ? json(d) : json(nullptr);
  }
  if (v.isString()) return v.asString();
  if (v.isArray()) {
    json a = json::array();
    for (const JsonValue& item : v.asArray()) a.push_back(toLibrary(item));
    return a;
  }
  if (v.isObject()) {
    json o = json::object();
    for (const auto& [key, item] : v.asObject()) {
      // An Object is a plain list and may hold a key twice. The first one is written, the same one
      // find() returns.
      if (!o.contains(key)) o[key] = toLibrary(item);
    }
    return o;
  }
  return nullptr;
}

}  // namespace

double JsonValue::asNumber() const {
  if (isInt()) return static_cast<double>(asInt());
  return std::get<double>(_v);
}

// Searches from the front. The pointer leads into this value, so it is good only while the object
// lives unchanged.
const JsonValue* JsonValue::find(std::string_view key) const {
  if (!isObject()) return nullptr;
  for (const auto& [k, v] : asObject()) {
    if (k == key) return &v;
  }
  return nullptr;
}

const char* JsonValue::kindName() const {
  if (isBool()) return "a boolean";
  if (isNumber()) return "a number";
  if (isString()) return "a string";
  if (isArray()) return "an array";
  if (isObject()) return "an object";
  return "null";
}

// Brackets inside strings do not count, and an escaped quote does not end a string. With depth 1,
// ["[["] passes, while [[ is too deep at its second bracket.
bool jsonNestsDeeperThan(std::span<const uint8_t> bytes, int depth) {
  int level = 0;
  bool inString = false;
  bool escaped = false;
  for (const uint8_t b : bytes) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (b == '\\') {
        escaped = true;
      } else if (b == '"') {
        inString = false;
      }
    } else if (b == '"') {
      inString = true;
    } else if (b == '[' || b == '{') {
      if (++level > depth) return true;
    } else if (b == ']' || b == '}') {
      --level;
    }
  }
  return false;
}

Result<JsonValue> parseJson(std::span<const uint8_t> bytes, size_t maxBytes, int maxDepth) {
  if (bytes.size() > maxBytes)
    return makeError("larger than " + std::to_string(maxBytes) + " bytes");
  // The library would build the whole tree first: a megabyte of '[' costs it some 80 MB.
  if (jsonNestsDeeperThan(bytes, maxDepth)) {
    return makeError("nested deeper than " + std::to_string(maxDepth) + " levels");
  }
  // Without exceptions, a failed parse comes back as a discarded value.
  const json doc = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return makeError("not valid JSON, or cut short");
  return fromLibrary(doc);
}

std::string dumpJson(const JsonValue& value, bool indented) {
  // An indent of -1 puts everything on one line, and false keeps non-ASCII characters as they are.
  // With the library's default handler, bad UTF-8 would throw.
  return toLibrary(value).dump(indented ? 2 : -1, ' ', false, json::error_handler_t::replace);
}

}  // namespace vexelon
