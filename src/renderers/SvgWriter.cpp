#include "renderers/SvgWriter.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace vexelon {

namespace {

// A ten-thousandth of a pixel is finer than any viewer resolves.
constexpr int DECIMALS = 4;
// Far past any picture, and it keeps every number short in fixed notation.
constexpr double MAX_NUMBER = 1e9;
// The miter limit the document states once at its root; elements only state a different one.
constexpr double ROOT_MITER_LIMIT = VectorLine{}.miterLimit;

// to_chars ignores the locale, so a decimal comma can never slip in.
void appendNumber(std::string& out, double v) {
  char text[32];
  const auto written =
      std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, DECIMALS);
  const char* end = written.ptr;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  const std::string_view s(text, static_cast<size_t>(end - text));
  out += s == "-0" ? std::string_view("0") : s;
}

std::string number(double v) {
  std::string s;
  appendNumber(s, v);
  return s;
}

// Numbers separated by spaces, as path data and attribute lists take them.
void appendNumbers(std::string& out, std::initializer_list<double> numbers) {
  bool first = true;
  for (double v : numbers) {
    if (!first) out += ' ';
    appendNumber(out, v);
    first = false;
  }
}

void appendColor(std::string& out, uint32_t rgb) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '#';
  for (int shift = 20; shift >= 0; shift -= 4) out += HEX[(rgb >> shift) & 0xF];
}

void appendAttribute(std::string& out, std::string_view name, double v) {
  out += ' ';
  out += name;
  out += "=\"";
  appendNumber(out, v);
  out += '"';
}

}  // namespace

SvgWriter::SvgWriter(int width, int height) {
  if (width < 1 || height < 1) {
    fail("an SVG picture needs at least one pixel across and down");
    return;
  }
  _out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  _out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
  appendAttribute(_out, "width", width);
  appendAttribute(_out, "height", height);
  _out += " viewBox=\"0 0 ";
  appendNumbers(_out, {static_cast<double>(width), static_cast<double>(height)});
  _out += '"';
  appendAttribute(_out, "stroke-miterlimit", ROOT_MITER_LIMIT);
  _out += ">\n";
}

void SvgWriter::lineStyle(const VectorLine& line) {
  if (_error) return;
  if (!(std::isfinite(line.thickness) && line.thickness >= 0 && line.thickness < MAX_NUMBER)) {
    return fail("an SVG line thickness must be a number, 0 or more");
  }
  if (!(line.miterLimit >= 1 && line.miterLimit < MAX_NUMBER)) {
    return fail("an SVG miter limit must be 1 or more");
  }
  _line = line;
  _line.color &= 0xFFFFFF;
}

void SvgWriter::fillColor(uint32_t rgb) {
  _fill = rgb & 0xFFFFFF;
}

void SvgWriter::moveTo(double x, double y) {
  if (!usable({x, y})) return;
  beginPath();
  std::string d = "M";
  appendNumbers(d, {x, y});
  addPiece({}, d);
  _hasCurrentPoint = true;
}

void SvgWriter::lineTo(double x, double y) {
  if (!usable({x, y})) return;
  if (!_hasCurrentPoint) return fail("an SVG line needs a starting point: move to one first");
  _pathData += 'L';
  appendNumbers(_pathData, {x, y});
  _element.clear();
}

void SvgWriter::curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  if (!usable({c1x, c1y, c2x, c2y, x, y})) return;
  if (!_hasCurrentPoint) return fail("an SVG curve needs a starting point: move to one first");
  _pathData += 'C';
  appendNumbers(_pathData, {c1x, c1y, c2x, c2y, x, y});
  _element.clear();
}

void SvgWriter::polygon(std::span<const double> coordinates) {
  if (_error) return;
  if (coordinates.size() < 4 || coordinates.size() % 2 != 0) {
    return fail("an SVG polygon needs pairs of coordinates for at least two points");
  }
  if (!usable(coordinates)) return;
  beginPath();
  std::string element = "<polygon points=\"";
  std::string d;
  for (size_t i = 0; i < coordinates.size(); i += 2) {
    if (i > 0) element += ' ';
    appendNumber(element, coordinates[i]);
    element += ',';
    appendNumber(element, coordinates[i + 1]);
    d += i == 0 ? 'M' : 'L';
    appendNumbers(d, {coordinates[i], coordinates[i + 1]});
  }
  element += '"';
  d += 'Z';
  addPiece(std::move(element), d);
  _hasCurrentPoint = true;
}

void SvgWriter::rect(double x, double y, double width, double height) {
  if (!usable({x, y, width, height})) return;
  beginPath();
  std::string element;
  // An SVG rectangle with no area is not drawn at all, while its outline as a path still is.
  if (width > 0 && height > 0) {
    element = "<rect";
    appendAttribute(element, "x", x);
    appendAttribute(element, "y", y);
    appendAttribute(element, "width", width);
    appendAttribute(element, "height", height);
  }
  // Run as PDF runs it, from the lower-left corner rightwards, so that the winding of a path
  // that joins it to other pieces is the same.
  std::string d = "M";
  appendNumbers(d, {x, y + height});
  d += 'H';
  appendNumber(d, x + width);
  d += 'V';
  appendNumber(d, y);
  d += 'H';
  appendNumber(d, x);
  d += 'Z';
  addPiece(std::move(element), d);
  _hasCurrentPoint = true;
}

void SvgWriter::circle(double x, double y, double radius) {
  if (!usable({x, y, radius})) return;
  if (radius < 0) return fail("an SVG circle's radius must be 0 or more");
  beginPath();
  std::string element = "<circle";
  appendAttribute(element, "cx", x);
  appendAttribute(element, "cy", y);
  appendAttribute(element, "r", radius);
  // From the left through the top, as PDF draws its circles.
  std::string d = "M";
  appendNumbers(d, {x - radius, y});
  for (double endX : {x + radius, x - radius}) {
    d += 'A';
    appendNumbers(d, {radius, radius, 0, 0, 1, endX, y});
  }
  d += 'Z';
  addPiece(std::move(element), d);
  _hasCurrentPoint = true;
}

void SvgWriter::fill() {
  paint(true, false);
}

void SvgWriter::stroke() {
  paint(false, true);
}

void SvgWriter::fillAndStroke() {
  paint(true, true);
}

Result<std::string> SvgWriter::finish() const {
  if (_error) return Error{*_error};
  return _out + "</svg>\n";
}

bool SvgWriter::usable(std::span<const double> numbers) {
  if (_error) return false;
  for (double v : numbers) {
    if (!(std::isfinite(v) && std::abs(v) < MAX_NUMBER)) {
      fail("SVG drawing got a coordinate that is not a usable number");
      return false;
    }
  }
  return true;
}

// A path is painted with the style it began with, as in PDF.
void SvgWriter::beginPath() {
  if (_pieces > 0) return;
  _pathLine = _line;
  _pathFill = _fill;
}

void SvgWriter::addPiece(std::string element, const std::string& pathData) {
  _element = _pieces == 0 ? std::move(element) : std::string();
  _pathData += pathData;
  ++_pieces;
}

void SvgWriter::paint(bool fill, bool stroke) {
  if (_error || _pieces == 0) return;
  if (_pieces == 1 && !_element.empty()) {
    _out += _element;
  } else {
    _out += "<path d=\"";
    _out += _pathData;
    _out += '"';
  }
  _out += " fill=\"";
  if (fill) {
    appendColor(_out, _pathFill);
  } else {
    _out += "none";
  }
  _out += '"';
  if (stroke) {
    _out += " stroke=\"";
    appendColor(_out, _pathLine.color);
    _out += '"';
    const std::string width = number(_pathLine.thickness);
    if (width == "0") {
      // A zero width is PDF's thinnest visible line, but no line at all in SVG.
      _out += " stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"";
    } else {
      _out += " stroke-width=\"" + width + '"';
    }
    if (_pathLine.miterLimit != ROOT_MITER_LIMIT) {
      appendAttribute(_out, "stroke-miterlimit", _pathLine.miterLimit);
    }
  }
  _out += "/>\n";
  _pathData.clear();
  _element.clear();
  _pieces = 0;
  _hasCurrentPoint = false;
}

void SvgWriter::fail(std::string message) {
  if (!_error) _error = std::move(message);
}

}  // namespace vexelon
