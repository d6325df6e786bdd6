/*
 * Turns SVG source into a tree of nodes from which any number of movie clips can be made.
 * SvgAsset::fromData parses the markup and has Builder sort the elements into clips, text fields
 * and runs of artwork. It then loads one SvgDocument from the rewritten source, where each artwork
 * element has an id, with a stylesheet that neutralises the groups the tree replaces. Both depend
 * on what build() recorded, so build() has to run first. After that, instantiate() walks the nodes
 * through make(), creating fresh display objects that share the document.
 */
#include "platform/display/SvgAsset.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/base/File.h"
#include "platform/display/MatrixOps.h"
#include "platform/display/SvgArt.h"
#include "platform/display/SvgMarkup.h"
#include "platform/display/SvgTransform.h"
#include "platform/display/TextField.h"

namespace vexelon {

// One blueprint entry for all three kinds: the fields up to lastFrame apply to each, the rest only
// to the kind named above them. Nodes are not changed after the build, so instances cannot affect
// each other through them.
struct SvgAsset::Node {
  enum class Kind { Clip, Text, Art };
  Kind kind = Kind::Clip;
  std::string name;
  Matrix placement;  // into the owner's coordinates
  double alpha = 1;
  bool visible = true;
  int firstFrame = 1;  // of the owner
  // INT_MAX means up to the owner's last frame; addTimelineChild clamps it.
  int lastFrame = INT_MAX;
  // Clip
  int totalFrames = 1;
  std::vector<Node> children;
  // Art
  std::vector<std::string> ids;
  Matrix docToLocal;
  // Text
  std::string text;
  double size = 16;
  uint32_t color = 0;
  TextAlign align = TextAlign::Left;
  std::string font = TextField::DEFAULT_FONT;
  bool bold = true;
};

namespace {

constexpr std::string_view GENERATED_ID = "vexelon-part-";
// SVG's initial font size.
constexpr double DEFAULT_FONT_SIZE = 16;

std::string_view trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A property from the style attribute, which wins, or from the presentation attribute.
std::optional<std::string> property(const SvgMarkupElement& e, std::string_view key) {
  if (const std::string* style = e.attribute("style")) {
    // The whole list is read, so a later declaration replaces an earlier one: "fill:red;
    // fill:blue" gives blue. An "!important" is cut off the value and gives no precedence.
    std::string_view rest = *style;
    std::optional<std::string> found;
    while (!rest.empty()) {
      const size_t semi = rest.find(';');
      const std::string_view decl = rest.substr(0, semi);
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
      const size_t colon = decl.find(':');
      if (colon == std::string_view::npos) continue;
      if (trimmed(decl.substr(0, colon)) != key) continue;
      std::string_view value = trimmed(decl.substr(colon + 1));
      if (const size_t bang = value.find('!'); bang != std::string_view::npos) {
        value = trimmed(value.substr(0, bang));
      }
      found = std::string(value);
    }
    if (found) return found;
  }
  if (const std::string* a = e.attribute(key)) return std::string(trimmed(*a));
  return std::nullopt;
}

// Reads a finite number with an optional unit: "12pt" gives 12 * 96 / 72 = 16 and "50%" gives 0.5.
// Any other unit, such as em, gives nothing, and the caller picks its own fallback.
std::optional<double> number(std::string_view s) {
  s = trimmed(s);
  // from_chars does not accept a leading plus sign.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  const std::string_view unit = trimmed(std::string_view(end, s.data() + s.size() - end));
  if (unit.empty() || unit == "px") return v;
  if (unit == "pt") return v * 96 / 72;
  if (unit == "%") return v / 100;
  return std::nullopt;
}

// The first number of a coordinate list such as x="10 20 30".
std::optional<double> firstNumber(const SvgMarkupElement& e, std::string_view key) {
  const std::string* a = e.attribute(key);
  if (a == nullptr) return std::nullopt;
  std::string_view s = trimmed(*a);
  const size_t end = s.find_first_of(" ,\t\n\r");
  return number(s.substr(0, end));
}

// Accepts six or three hex digits after #, rgb() with numbers or percentages, and the names listed
// below, in upper or lower case. Anything else, a gradient reference or "none" included, gives
// nothing.
std::optional<uint32_t> colour(std::string_view s) {
  const std::string v = lowered(trimmed(s));
  const auto hex = [](std::string_view h) -> std::optional<uint32_t> {
    uint32_t out = 0;
    const auto [end, ec] = std::from_chars(h.data(), h.data() + h.size(), out, 16);
    if (ec != std::errc() || end != h.data() + h.size()) return std::nullopt;
    return out;
  };
  if (v.size() == 7 && v[0] == '#') return hex(std::string_view(v).substr(1));
  if (v.size() == 4 && v[0] == '#') {
    const std::optional<uint32_t> short3 = hex(std::string_view(v).substr(1));
    if (!short3) return std::nullopt;
    const uint32_t r = (*short3 >> 8) & 0xF, g = (*short3 >> 4) & 0xF, b = *short3 & 0xF;
    // Multiplying by 17 doubles a hex digit (0xF * 17 = 0xFF), so #f80 becomes 0xFF8800.
    return (r * 17) << 16 | (g * 17) << 8 | (b * 17);
  }
  if (v.starts_with("rgb(") && v.ends_with(")")) {
    std::string_view inner = std::string_view(v).substr(4, v.size() - 5);
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
      const size_t comma = inner.find(',');
      std::string_view part = trimmed(inner.substr(0, comma));
      const bool percent = part.ends_with("%");
      // The sign is taken off first because number() would turn 20% into 0.2; here it has to
      // become 20 * 2.55 = 51.
      if (percent) part.remove_suffix(1);
      const std::optional<double> n = number(part);
      if (!n) return std::nullopt;
      const double c = std::clamp(percent ? *n * 2.55 : *n, 0.0, 255.0);
      out = out << 8 | static_cast<uint32_t>(std::lround(c));
      // Fewer than three components fail; whatever follows the third is ignored.
      if (k < 2 && comma == std::string_view::npos) return std::nullopt;
      inner = comma == std::string_view::npos ? std::string_view() : inner.substr(comma + 1);
    }
    return out;
  }
  static const std::map<std::string, uint32_t, std::less<>> names = {
      {"black", 0x000000}, {"white", 0xFFFFFF},   {"red", 0xFF0000},     {"lime", 0x00FF00},
      {"green", 0x008000}, {"blue", 0x0000FF},    {"yellow", 0xFFFF00},  {"cyan", 0x00FFFF},
      {"aqua", 0x00FFFF},  {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF}, {"gray", 0x808080},
      {"grey", 0x808080},  {"silver", 0xC0C0C0},  {"orange", 0xFFA500}};
  if (const auto it = names.find(v); it != names.end()) return it->second;
  return std::nullopt;
}

bool isGroup(const SvgMarkupElement& e) {
  return e.isSvg() && e.name == "g";
}

// Elements not listed here, such as defs or style, get no node, but they stay in the source, where
// the renderer can still use them.
bool isDrawn(const SvgMarkupElement& e) {
  static const std::set<std::string, std::less<>> drawn = {
      "path", "rect",  "circle", "ellipse", "line", "polyline", "polygon",
      "text", "image", "use",    "g",       "svg",  "switch",   "a"};
  return e.isSvg() && drawn.contains(e.name);
}

bool isNamed(const SvgMarkupElement& e) {
  return e.isSvg() && (e.name == "g" || e.name == "text") && e.attribute("id") != nullptr;
}

// Looks only through plain groups. A named element inside a link, a switch or a nested svg does
// not count, so it stays part of that element's artwork and code cannot address it.
bool holdsNamed(const SvgMarkupElement& e) {
  for (const auto& node : e.nodes) {
    if (node.element == nullptr) continue;
    if (isNamed(*node.element)) return true;
    if (isGroup(*node.element) && holdsNamed(*node.element)) return true;
  }
  return false;
}

// The frame number of a frame group's id ("frame-3", "icon-frame-3"), or 0.
int frameNumber(const SvgMarkupElement& e) {
  if (!isGroup(e)) return 0;
  const std::string* id = e.attribute("id");
  if (id == nullptr) return 0;
  constexpr std::string_view FRAME = "frame-";
  const size_t at = id->rfind(FRAME);
  if (at == std::string::npos) return 0;
  // The word has to start the id or follow a separator: "icon-frame-3" gives 3, "keyframe-3" gives
  // 0.
  if (at > 0 && (*id)[at - 1] != '-' && (*id)[at - 1] != '_' && (*id)[at - 1] != '.') return 0;
  const std::string_view digits = std::string_view(*id).substr(at + FRAME.size());
  int n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // Each frame has one spelling: "frame-03", "frame-0" and "frame-3b" are not frame groups.
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
      digits[0] == '0' || n < 1) {
    return 0;
  }
  return n;
}

// A missing or unreadable opacity counts as fully opaque; others are limited to 0 to 1.
double opacityOf(const SvgMarkupElement& e) {
  const std::optional<std::string> v = property(e, "opacity");
  if (!v) return 1;
  const std::optional<double> n = number(*v);
  return n ? std::clamp(*n, 0.0, 1.0) : 1;
}

bool shownOf(const SvgMarkupElement& e) {
  const std::optional<std::string> display = property(e, "display");
  const std::optional<std::string> visibility = property(e, "visibility");
  return !(display && *display == "none") &&
         !(visibility && (*visibility == "hidden" || *visibility == "collapse"));
}

Matrix transformOf(const SvgMarkupElement& e) {
  const std::string* t = e.attribute("transform");
  if (t == nullptr) return {};
  // An attribute that does not parse is ignored, as the renderer ignores it.
  return parseSvgTransform(*t).value_or(Matrix{});
}

// Escapes an id for a CSS selector.
std::string cssId(std::string_view id) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out = "#";
  for (size_t i = 0; i < id.size(); ++i) {
    const auto u = static_cast<unsigned char>(id[i]);
    // A digit or hyphen is plain only after the first character, since a CSS identifier cannot
    // start with a digit. Bytes from 0x80 up pass unchanged, which keeps UTF-8 names whole.
    const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80 ||
                       (i > 0 && ((u >= '0' && u <= '9') || u == '-'));
    if (plain) {
      out += id[i];
    } else {
      out += '\\';
      out += HEX[u >> 4];
      out += HEX[u & 0xF];
      // The space ends the escape. For the id "3a" the digit becomes a backslash, 33 and a space;
      // without the space the "a" would be read as another hex digit.
      out += ' ';
    }
  }
  return out;
}

void collectIds(const SvgMarkupElement& e, std::set<std::string, std::less<>>& ids) {
  if (const std::string* id = e.attribute("id")) ids.insert(*id);
  for (const auto& node : e.nodes) {
    if (node.element != nullptr) collectIds(*node.element, ids);
  }
}

// Walks depth first, so nested spans keep their document order. Elements outside the SVG namespace
// are skipped with everything in them.
void gatherText(const SvgMarkupElement& e, std::string& out) {
  for (const auto& node : e.nodes) {
    if (node.element == nullptr) {
      out += node.text;
    } else if (node.element->isSvg()) {
      gatherText(*node.element, out);
    }
  }
}

// One walk over the markup gathers the node tree, the ids to insert into the source and the groups
// to neutralise. The first failure is kept in _error and makes the later steps return early, so
// the results are usable only after build() returns Ok. The source is held as a view and has to
// outlive the builder.
class Builder {
 public:
  explicit Builder(std::string_view source) : _source(source) {}

  Status build(const SvgMarkupElement& root, SvgAsset::Node& out) {
    // Every id in the document has to be known before idOf() makes up a new one.
    collectIds(root, _ids);
    out.kind = SvgAsset::Node::Kind::Clip;
    clip(root, Matrix{}, out);
    if (!_error.empty()) return makeError(_error);
    return Ok{};
  }

  // Splices the new ids in while copying. The offsets refer to the unchanged source, so inserting
  // in place would shift every later one; copying in a single pass needs them in ascending order.
  std::string rewritten() const {
    std::vector<std::pair<size_t, std::string>> inserts = _inserts;
    std::sort(inserts.begin(), inserts.end());
    std::string out;
    out.reserve(_source.size() + inserts.size() * 32);
    size_t at = 0;
    for (const auto& [offset, text] : inserts) {
      out.append(_source.substr(at, offset - at));
      out += text;
      at = offset;
    }
    out.append(_source.substr(at));
    return out;
  }

  // The groups whose effects the display tree takes over, made neutral for the renderer.
  std::string stylesheet() const {
    if (_neutral.empty()) return {};
    std::string css;
    for (const std::string& id : _neutral) {
      if (!css.empty()) css += ",\n";
      css += cssId(id);
    }
    // The tree sets opacity and visibility on its own objects. Left in force on these groups, they
    // would count a second time, and artwork in a group hidden in the file would stay hidden after
    // code shows its clip.
    css +=
        " { display: inline !important; opacity: 1 !important; visibility: visible "
        "!important; }\n";
    return css;
  }

 private:
  // What the walk hands down. Each level changes its own copy, so siblings do not influence each
  // other. The alpha and visibility gather the effects of groups that get no node of their own.
  // ownerInv is empty when the owner's matrix cannot be inverted, for example at scale 0.
  struct Context {
    Matrix doc;                      // the content's coordinates to the document's
    std::optional<Matrix> ownerInv;  // the document's coordinates to the owner's
    int firstFrame = 1;
    int lastFrame = INT_MAX;
    double alpha = 1;
    bool visible = true;
  };

  // Returns the element's id, or makes one up and records its insertion right after the element
  // name. An element without an id may be passed only once, since a second call would record a
  // second id.
  std::string idOf(const SvgMarkupElement& e) {
    if (const std::string* id = e.attribute("id")) return *id;
    std::string id;
    do {
      id = std::string(GENERATED_ID) + std::to_string(++_generated);
    } while (_ids.contains(id));
    _ids.insert(id);
    _inserts.emplace_back(e.nameEnd, " id=\"" + id + "\"");
    return id;
  }

  // Fills `out` from the direct children of `e`. A first pass checks the frame groups, so that
  // nothing is built from a bad numbering; the second makes the nodes in document order, which
  // becomes the stacking order. Only direct children count as frames: a frame-like id deeper down
  // is an ordinary named group.
  void clip(const SvgMarkupElement& e, const Matrix& doc, SvgAsset::Node& out) {
    std::map<int, const SvgMarkupElement*> frames;
    for (const auto& node : e.nodes) {
      if (node.element == nullptr) continue;
      if (const int n = frameNumber(*node.element); n > 0) {
        if (!frames.emplace(n, node.element.get()).second) {
          fail("frame " + std::to_string(n) + " appears twice in " + label(out));
        }
      }
    }
    const int count = static_cast<int>(frames.size());
    if (count > SvgAsset::MAX_FRAMES) {
      fail(label(out) + " has more than " + std::to_string(SvgAsset::MAX_FRAMES) + " frames");
    }
    // The keys are distinct and at least 1, so the highest equals the count only when none is
    // missing: frames 1, 2 and 4 give a count of 3 and a highest key of 4, and fail.
    if (count > 0 && frames.rbegin()->first != count) {
      fail("the frames of " + label(out) + " are not numbered 1 to " + std::to_string(count));
    }
    if (!_error.empty()) return;
    out.totalFrames = std::max(count, 1);
    Matrix inv = doc;
    // Alpha and visibility start afresh, because the clip's own display object applies what was
    // gathered above it.
    Context ctx{doc, inv.invert() ? std::optional<Matrix>(inv) : std::nullopt, 1, INT_MAX, 1, true};
    for (const auto& node : e.nodes) {
      if (node.element == nullptr) continue;
      const SvgMarkupElement& child = *node.element;
      if (const int n = frameNumber(child); n > 0) {
        // The frame number alone decides when this content shows: a display or opacity set on the
        // frame group is neutralised and not handed down.
        _neutral.push_back(idOf(child));
        Context frame = ctx;
        frame.doc = concat(transformOf(child), doc);
        frame.firstFrame = frame.lastFrame = n;
        content(child, frame, out);
      } else {
        // Content outside the frame groups keeps the full range and shows on every frame.
        element(child, ctx, out);
      }
    }
  }

  void content(const SvgMarkupElement& e, const Context& ctx, SvgAsset::Node& out) {
    for (const auto& node : e.nodes) {
      if (node.element != nullptr) element(*node.element, ctx, out);
    }
  }

  // Sorts one drawn element into four cases: a named group becomes a child clip, a named text a
  // text field, an unnamed group with something named inside dissolves into its owner, and the
  // rest is artwork left to the renderer.
  void element(const SvgMarkupElement& e, const Context& ctx, SvgAsset::Node& out) {
    if (!_error.empty() || !isDrawn(e)) return;
    const Matrix doc = concat(transformOf(e), ctx.doc);
    if (isNamed(e) && e.name == "g") {
      SvgAsset::Node child;
      child.kind = SvgAsset::Node::Kind::Clip;
      child.name = *e.attribute("id");
      // The way to the document and back through the owner's inverse leaves the transform relative
      // to the owner. With an owner scaled by 2 and a child moved by 10 inside it, doc has tx 20
      // and the placement tx 10. Without an inverse the child collapses to a point but keeps its
      // name for code to find.
      child.placement = ctx.ownerInv ? concat(doc, *ctx.ownerInv) : Matrix{0, 0, 0, 0, 0, 0};
      child.alpha = ctx.alpha * opacityOf(e);
      child.visible = ctx.visible && shownOf(e);
      child.firstFrame = ctx.firstFrame;
      child.lastFrame = ctx.lastFrame;
      _neutral.push_back(child.name);
      clip(e, doc, child);
      out.children.push_back(std::move(child));
    } else if (isNamed(e)) {
      out.children.push_back(textField(e, doc, ctx));
    } else if (isGroup(e) && holdsNamed(e)) {
      _neutral.push_back(idOf(e));
      // No node is made for this group, so its transform, opacity and visibility travel on in the
      // context: 0.5 here and 0.5 on a child give the child 0.25.
      Context inner = ctx;
      inner.doc = doc;
      inner.alpha *= opacityOf(e);
      inner.visible = inner.visible && shownOf(e);
      content(e, inner, out);
    } else if (ctx.ownerInv) {
      const std::string id = idOf(e);
      // Neighbouring artwork joins one run, but only with the last child: reaching past a clip or
      // text field would change the stacking order. Range, alpha and visibility have to match
      // because they are set on the whole run; the matrix is the same throughout one owner.
      if (!out.children.empty()) {
        SvgAsset::Node& last = out.children.back();
        if (last.kind == SvgAsset::Node::Kind::Art && last.firstFrame == ctx.firstFrame &&
            last.lastFrame == ctx.lastFrame && last.alpha == ctx.alpha &&
            last.visible == ctx.visible) {
          last.ids.push_back(id);
          return;
        }
      }
      SvgAsset::Node art;
      art.kind = SvgAsset::Node::Kind::Art;
      art.ids.push_back(id);
      art.docToLocal = *ctx.ownerInv;
      art.alpha = ctx.alpha;
      art.visible = ctx.visible;
      art.firstFrame = ctx.firstFrame;
      art.lastFrame = ctx.lastFrame;
      out.children.push_back(std::move(art));
    }
  }

  // Reads a named text into a node that a TextField can show. Its words and look are copied out of
  // the markup, so the renderer is not asked to draw it and its id is not neutralised.
  SvgAsset::Node textField(const SvgMarkupElement& e, const Matrix& doc, const Context& ctx) {
    SvgAsset::Node t;
    t.kind = SvgAsset::Node::Kind::Text;
    t.name = *e.attribute("id");
    t.alpha = ctx.alpha * opacityOf(e);
    t.visible = ctx.visible && shownOf(e);
    t.firstFrame = ctx.firstFrame;
    t.lastFrame = ctx.lastFrame;

    // Lines: the text's own character data, then each tspan.
    const SvgMarkupElement* firstSpan = nullptr;
    std::string own;
    std::vector<std::string> lines;
    for (const auto& node : e.nodes) {
      if (node.element == nullptr) {
        own += node.text;
      } else if (node.element->isSvg() && node.element->name == "tspan") {
        if (firstSpan == nullptr) firstSpan = node.element.get();
        std::string line;
        gatherText(*node.element, line);
        lines.emplace_back(trimmed(line));
      }
    }
    std::string text(trimmed(own));
    for (const std::string& line : lines) {
      // Own text "A" with spans "B" and "C" gives three lines. An empty span after some text still
      // adds a line, while leading empty ones add none.
      if (!text.empty()) text += '\n';
      text += line;
    }
    t.text = text;

    // Properties of the text, or else of its first line.
    const auto read = [&](std::string_view key) -> std::optional<std::string> {
      if (std::optional<std::string> v = property(e, key)) return v;
      if (firstSpan != nullptr) return property(*firstSpan, key);
      return std::nullopt;
    };
    const auto coordinate = [&](std::string_view key) {
      if (std::optional<double> v = firstNumber(e, key)) return *v;
      if (firstSpan != nullptr) {
        if (std::optional<double> v = firstNumber(*firstSpan, key)) return *v;
      }
      return 0.0;
    };
    const std::optional<std::string> size = read("font-size");
    const std::optional<double> px = size ? number(*size) : std::nullopt;
    // A size of zero or less, or in a unit number() does not read, falls back to the default.
    t.size = px && *px > 0 ? *px : DEFAULT_FONT_SIZE;
    const std::optional<std::string> fill = read("fill");
    // A fill that is not a plain colour gives black.
    t.color = fill ? colour(*fill).value_or(0) : 0;
    const std::optional<std::string> anchor = read("text-anchor");
    t.align = anchor && *anchor == "middle" ? TextAlign::Center
              : anchor && *anchor == "end"  ? TextAlign::Right
                                            : TextAlign::Left;
    if (const std::optional<std::string> family = read("font-family")) {
      // Only the first family is kept, without its quotes: 'Open Sans', sans-serif gives Open
      // Sans.
      std::string_view first = trimmed(std::string_view(*family).substr(0, family->find(',')));
      if (first.size() >= 2 && (first.front() == '\'' || first.front() == '"')) {
        first = first.substr(1, first.size() - 2);
      }
      if (!first.empty()) t.font = std::string(first);
    }
    if (const std::optional<std::string> weight = read("font-weight")) {
      const std::optional<double> w = number(*weight);
      // Weights from 600 up count as bold, and of the words only these two. With no font-weight at
      // all the node stays bold.
      t.bold = w ? *w >= 600 : (*weight == "bold" || *weight == "bolder");
    }
    // The start point is applied before the text's own matrix, so it is scaled and turned with it:
    // x = 10 under a scale of 2 lands at 20 in the document.
    const Matrix at = concat(translation(coordinate("x"), coordinate("y")), doc);
    t.placement = ctx.ownerInv ? concat(at, *ctx.ownerInv) : Matrix{0, 0, 0, 0, 0, 0};
    return t;
  }

  static std::string label(const SvgAsset::Node& n) {
    return n.name.empty() ? std::string("the asset") : "\"" + n.name + "\"";
  }
  void fail(const std::string& message) {
    // Later failures do not replace the first message. The walk is not stopped here; clip() and
    // element() check _error themselves.
    if (_error.empty()) _error = "unusable SVG artwork: " + message;
  }

  std::string_view _source;
  std::set<std::string, std::less<>> _ids;
  std::vector<std::pair<size_t, std::string>> _inserts;
  std::vector<std::string> _neutral;
  int _generated = 0;
  std::string _error;
};

// Builds the display object for a node, children first, and then sets the properties common to all
// kinds. Each call makes new objects; only the document is shared, kept alive by the artwork that
// draws from it.
std::shared_ptr<DisplayObject> make(const SvgAsset::Node& n,
                                    const std::shared_ptr<const SvgDocument>& document) {
  std::shared_ptr<DisplayObject> obj;
  switch (n.kind) {
    case SvgAsset::Node::Kind::Clip: {
      auto clip = std::make_shared<MovieClip>(n.totalFrames);
      for (const SvgAsset::Node& child : n.children) {
        clip->addTimelineChild(make(child, document), child.firstFrame, child.lastFrame);
      }
      obj = clip;
      break;
    }
    case SvgAsset::Node::Kind::Text: {
      auto tf = std::make_shared<TextField>();
      tf->setText(n.text);
      tf->setSize(n.size);
      tf->setColor(n.color);
      tf->setAlign(n.align);
      tf->setFont(n.font);
      tf->setBold(n.bold);
      obj = tf;
      break;
    }
    case SvgAsset::Node::Kind::Art:
      obj = std::make_shared<SvgArt>(document, n.ids, n.docToLocal);
      break;
  }
  obj->setName(n.name);
  obj->setMatrix(n.placement);
  obj->setAlpha(n.alpha);
  obj->setVisible(n.visible);
  return obj;
}

}  // namespace

Result<SvgAsset> SvgAsset::fromFile(const std::string& path) {
  Result<std::vector<uint8_t>> bytes = readFile(path, MAX_FILE_BYTES);
  // A read error is passed on as it is, while an error in the content gets the path put in front
  // below.
  if (!bytes) return bytes.error();
  const std::string_view svg(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  Result<SvgAsset> asset = fromData(svg, path);
  if (!asset) return makeError(path + ": " + asset.error().message);
  return asset;
}

Result<SvgAsset> SvgAsset::fromData(std::string_view svg, const std::string& basePath) {
  // Checked here as well, since data can arrive without passing through fromFile's limit.
  if (svg.size() > MAX_FILE_BYTES) {
    return makeError("SVG artwork larger than " + std::to_string(MAX_FILE_BYTES) + " bytes");
  }
  Result<std::unique_ptr<SvgMarkupElement>> markup = SvgMarkup::parse(svg);
  if (!markup) return markup.error();
  const SvgMarkupElement& root = **markup;
  if (!root.isSvg() || root.name != "svg") return makeError("not an SVG document: no <svg> root");
  auto node = std::make_shared<Node>();
  Builder builder(svg);
  if (Status built = builder.build(root, *node); !built) return built.error();
  Result<std::shared_ptr<SvgDocument>> document =
      SvgDocument::fromData(builder.rewritten(), basePath, builder.stylesheet());
  if (!document) return document.error();
  return SvgAsset(std::move(node), std::move(*document));
}

std::shared_ptr<MovieClip> SvgAsset::instantiate() const {
  // The cast holds because build() makes the root a Clip node, for which make() creates a
  // MovieClip.
  return std::static_pointer_cast<MovieClip>(make(*_root, _document));
}

}  // namespace vexelon
