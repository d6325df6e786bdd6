/*
 * Parses SVG source into a tree of elements in one forward pass over a string view. Parser keeps a
 * single cursor that its methods move: document skips what may precede the root, element reads a
 * start tag with its attributes and then its content, calling itself for children, and document
 * finally checks that nothing but comments, instructions and spaces follows. Failures are recorded
 * once by error and travel up as false or nullptr until document turns them into a message with a
 * line number. Attribute values and character data pass through decoded, while CDATA is taken
 * literally.
 */
#include "platform/display/SvgMarkup.h"

#include <algorithm>
#include <cstdint>

namespace vexelon {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes from 0x80 up are accepted without decoding, so names in any script pass as raw UTF-8. The
// cast matters: where char is signed those bytes would be negative and fail the comparison.
bool isNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '.' ||
         c == '-' || c == '_' || c == ':' || u >= 0x80;
}

// Writes the lead byte with the high bits, then 6 bits per following byte. For U+20AC: 0xE0 | 2
// gives E2, 0x80 | 0x02 gives 82, 0x80 | 0x2C gives AC. The range is not checked here; codePoint
// has done so.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A character reference's code point, or 0 when it is not a valid one.
uint32_t codePoint(std::string_view ref) {
  if (ref.size() < 2 || ref[0] != '#') return 0;
  const bool hex = ref[1] == 'x' || ref[1] == 'X';
  const std::string_view digits = ref.substr(hex ? 2 : 1);
  // Eight digits at most keep the sum within 32 bits: FFFFFFFF in hexadecimal just fits, and so
  // does 99999999 in decimal. Leading zeros count towards the limit.
  if (digits.empty() || digits.size() > 8) return 0;
  uint32_t cp = 0;
  for (const char c : digits) {
    uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      d = static_cast<uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      d = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return 0;
    }
    cp = cp * (hex ? 16 : 10) + d;
  }
  // Zero, surrogates and values above 0x10FFFF are refused. Zero can therefore serve as the
  // failure value, and "#x41" gives 4 * 16 + 1 = 65.
  const bool valid = cp != 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
  return valid ? cp : 0;
}

// Replaces references in a single pass; what has been written is not scanned again, so "&amp;lt;"
// becomes "&lt;" and not "<".
std::string decoded(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  size_t i = 0;
  while (i < raw.size()) {
    const size_t amp = raw.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(i));
      break;
    }
    out.append(raw.substr(i, amp - i));
    const size_t semi = raw.find(';', amp);
    // Without a semicolon ref stays empty, matches nothing below and the ampersand is kept.
    const std::string_view ref =
        semi == std::string_view::npos ? std::string_view() : raw.substr(amp + 1, semi - amp - 1);
    if (ref == "lt") {
      out += '<';
    } else if (ref == "gt") {
      out += '>';
    } else if (ref == "amp") {
      out += '&';
    } else if (ref == "quot") {
      out += '"';
    } else if (ref == "apos") {
      out += '\'';
    } else if (const uint32_t cp = codePoint(ref); cp != 0) {
      appendUtf8(out, cp);
    } else {
      out += '&';  // kept as written
      // Resumes just after the ampersand, not after the semicolon, so a real reference further on
      // is still found: in "a & b &lt;" the first '&' is kept and "&lt;" is decoded.
      i = amp + 1;
      continue;
    }
    i = semi + 1;
  }
  return out;
}

// Holds a view of the source, which must outlive the parser; the tree it returns owns copies of
// its strings. An instance is good for one document, as the cursor, the element count and the
// error are not reset.
class Parser {
 public:
  explicit Parser(std::string_view s) : _s(s) {}

  Result<std::unique_ptr<SvgMarkupElement>> document() {
    // A UTF-8 byte order mark is stepped over rather than cut off, so offsets such as nameEnd
    // still count from the start of the source.
    if (_s.substr(0, 3) == "\xEF\xBB\xBF") _i = 3;
    if (!skipMisc()) return fail(_error);
    if (!at("<")) return fail("no root element");
    std::unique_ptr<SvgMarkupElement> root = element(1);
    if (root == nullptr) return fail(_error);
    if (!skipMisc()) return fail(_error);
    if (_i != _s.size()) return fail("content after the root element");
    return root;
  }

 private:
  Error fail(const std::string& what) const {
    // Uses the place of the recorded error, or the cursor for failures that document finds itself.
    // Counting newlines before it gives the line, from 1.
    const size_t upTo = std::min(_errorAt == 0 ? _i : _errorAt, _s.size());
    const auto line = 1 + std::count(_s.begin(), _s.begin() + static_cast<ptrdiff_t>(upTo), '\n');
    return makeError("unreadable SVG: " + what + " (line " + std::to_string(line) + ")");
  }
  // Records the first error; returns false or nullptr for the caller to pass on.
  bool error(std::string what) {
    // Later errors are ignored, so the message names the first cause.
    if (_error.empty()) {
      _error = std::move(what);
      _errorAt = _i;
    }
    return false;
  }

  bool at(std::string_view p) const { return _s.substr(_i, p.size()) == p; }
  void skipSpace() {
    while (_i < _s.size() && isSpace(_s[_i])) ++_i;
  }
  bool skipPast(std::string_view end, const char* what) {
    const size_t k = _s.find(end, _i);
    if (k == std::string_view::npos) return error(std::string(what) + " is not closed");
    _i = k + end.size();
    return true;
  }
  // The document type declaration, whose internal subset may hold '>' inside brackets.
  bool skipDoctype() {
    int brackets = 0;
    for (; _i < _s.size(); ++_i) {
      const char c = _s[_i];
      if (c == '"' || c == '\'') {
        const size_t k = _s.find(c, _i + 1);
        if (k == std::string_view::npos) break;
        // Jumps to the closing quote, so brackets and '>' inside a quoted string are not counted.
        // The loop's increment then steps past the quote.
        _i = k;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        ++_i;
        return true;
      }
    }
    return error("the document type declaration is not closed");
  }
  // Declarations, processing instructions, comments and spaces outside the root.
  bool skipMisc() {
    // Returns true at the first thing it does not recognise, including the end of the source; the
    // caller decides whether that is acceptable.
    for (;;) {
      skipSpace();
      if (at("<?")) {
        if (!skipPast("?>", "a processing instruction")) return false;
      } else if (at("<!--")) {
        if (!skipPast("-->", "a comment")) return false;
      } else if (at("<!DOCTYPE")) {
        if (!skipDoctype()) return false;
      } else {
        return true;
      }
    }
  }
  std::string_view name() {
    const size_t start = _i;
    while (_i < _s.size() && isNameChar(_s[_i])) ++_i;
    return _s.substr(start, _i - start);
  }

  // Reads one element with the cursor on its '<' and leaves it just past the element's end.
  // Recursion follows the nesting, so the depth limit also bounds the stack used. On failure it
  // returns nullptr with the error recorded, and the partly built tree is freed on the way out.
  std::unique_ptr<SvgMarkupElement> element(int depth) {
    if (depth > SvgMarkup::MAX_DEPTH) {
      error("elements nested more than " + std::to_string(SvgMarkup::MAX_DEPTH) + " deep");
      return nullptr;
    }
    if (++_count > SvgMarkup::MAX_ELEMENTS) {
      error("more than " + std::to_string(SvgMarkup::MAX_ELEMENTS) + " elements");
      return nullptr;
    }
    ++_i;  // '<'
    const std::string_view qname = name();
    if (qname.empty()) {
      error("a tag without a name");
      return nullptr;
    }
    auto e = std::make_unique<SvgMarkupElement>();
    // Taken after the whole qualified name, prefix included: for "<svg:g id=..." at offset 0 it is
    // 6, the place where attributes can be inserted.
    e->nameEnd = _i;
    if (const size_t colon = qname.find(':'); colon != std::string_view::npos) {
      e->prefix = std::string(qname.substr(0, colon));
      e->name = std::string(qname.substr(colon + 1));
    } else {
      e->name = std::string(qname);
    }
    for (;;) {
      skipSpace();
      if (_i >= _s.size()) {
        error("<" + std::string(qname) + "> is not closed");
        return nullptr;
      }
      if (at("/>")) {
        _i += 2;
        return e;
      }
      if (_s[_i] == '>') {
        ++_i;
        break;
      }
      const std::string_view key = name();
      if (key.empty()) {
        error("unexpected character in <" + std::string(qname) + ">");
        return nullptr;
      }
      skipSpace();
      if (!at("=")) {
        error("attribute " + std::string(key) + " has no value");
        return nullptr;
      }
      ++_i;
      skipSpace();
      const char quote = _i < _s.size() ? _s[_i] : '\0';
      if (quote != '"' && quote != '\'') {
        error("attribute " + std::string(key) + " is not quoted");
        return nullptr;
      }
      // The value runs to the next quote of the same kind, so '>' and the other kind of quote may
      // stand inside it.
      const size_t close = _s.find(quote, _i + 1);
      if (close == std::string_view::npos) {
        error("attribute " + std::string(key) + " is not closed");
        return nullptr;
      }
      e->attributes.emplace_back(std::string(key), decoded(_s.substr(_i + 1, close - _i - 1)));
      _i = close + 1;
    }
    for (;;) {
      if (_i >= _s.size()) {
        error("<" + std::string(qname) + "> is not closed");
        return nullptr;
      }
      // The order of these tests matters: "</", comments, CDATA and "<?" all begin with '<', and
      // the comment and CDATA openings also begin with "<!", so the more specific ones must come
      // first.
      if (at("</")) {
        _i += 2;
        const std::string_view end = name();
        skipSpace();
        // Names are compared with their prefix, so "</g>" does not close "<svg:g>".
        if (end != qname || !at(">")) {
          error("</" + std::string(end) + "> does not close <" + std::string(qname) + ">");
          return nullptr;
        }
        ++_i;
        return e;
      }
      if (at("<!--")) {
        if (!skipPast("-->", "a comment")) return nullptr;
      } else if (at("<![CDATA[")) {
        const size_t start = _i + 9;
        if (!skipPast("]]>", "a CDATA section")) return nullptr;
        // Start lies past the 9 characters of the opening, and the 3 of "]]>" are taken off the
        // end. The text is not decoded, since references have no meaning in CDATA.
        addText(*e, std::string(_s.substr(start, _i - 3 - start)));
      } else if (at("<?")) {
        if (!skipPast("?>", "a processing instruction")) return nullptr;
      } else if (at("<!")) {
        error("unexpected declaration inside <" + std::string(qname) + ">");
        return nullptr;
      } else if (at("<")) {
        std::unique_ptr<SvgMarkupElement> child = element(depth + 1);
        if (child == nullptr) return nullptr;
        e->nodes.push_back({{}, std::move(child)});
      } else {
        const size_t start = _i;
        const size_t next = _s.find('<', _i);
        _i = next == std::string_view::npos ? _s.size() : next;
        addText(*e, decoded(_s.substr(start, _i - start)));
      }
    }
  }

  // Joins text to a preceding text node, so a comment or CDATA section does not split it: "a<!-- x
  // -->b" ends up as one node, "ab".
  static void addText(SvgMarkupElement& e, std::string text) {
    if (!e.nodes.empty() && e.nodes.back().element == nullptr) {
      e.nodes.back().text += text;
    } else {
      e.nodes.push_back({std::move(text), nullptr});
    }
  }

  std::string_view _s;
  size_t _i = 0;
  size_t _count = 0;
  std::string _error;
  size_t _errorAt = 0;
};

}  // namespace

// Keys are compared as written, prefix included, and the first wins if a name is repeated. The
// pointer is into the element and lasts only as long as its attributes stay unchanged.
const std::string* SvgMarkupElement::attribute(std::string_view key) const {
  for (const auto& [k, v] : attributes) {
    if (k == key) return &v;
  }
  return nullptr;
}

Result<std::unique_ptr<SvgMarkupElement>> SvgMarkup::parse(std::string_view source) {
  return Parser(source).document();
}

}  // namespace vexelon
