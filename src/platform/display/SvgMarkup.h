#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Result.h"

namespace vexelon {

// The element tree of an SVG file, as far as the artwork loader needs it: names, attributes,
// character data, and where each start tag's name ends in the source (so that attributes can
// be added to a copy of it). Reads well-formed XML without external entities; the five
// predefined entities and character references are decoded, others are kept as written.
struct SvgMarkupElement {
  std::string prefix;  // "svg" in "svg:g"; empty without one
  std::string name;    // "g" in "svg:g"
  std::vector<std::pair<std::string, std::string>> attributes;
  // Character data and child elements in document order: a node is one or the other.
  struct Node {
    std::string text;
    std::unique_ptr<SvgMarkupElement> element;
  };
  std::vector<Node> nodes;
  size_t nameEnd = 0;  // byte offset just past the name in the start tag

  // nullptr when absent.
  const std::string* attribute(std::string_view key) const;
  // SVG's own elements carry no prefix or "svg".
  bool isSvg() const { return prefix.empty() || prefix == "svg"; }
};

class SvgMarkup {
 public:
  // Deeper nesting is refused rather than followed.
  static constexpr int MAX_DEPTH = 256;
  static constexpr size_t MAX_ELEMENTS = 1'000'000;

  // The root element; an error names what is wrong and where.
  static Result<std::unique_ptr<SvgMarkupElement>> parse(std::string_view source);
};

}  // namespace vexelon
