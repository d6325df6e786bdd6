#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

#include "platform/base/Result.h"
#include "renderers/VectorSink.h"

namespace vexelon {

// A standalone SVG 1.1 document of width x height pixels whose user units are those pixels.
// Each painted path becomes one element: a lone polygon, rectangle or circle is written as
// that element, anything else as a <path>. Numbers are written with at most four decimals
// whatever the locale, colours as #rrggbb; nothing else reaches the text, so it needs no
// escaping. The first failure (an unusable number, a line without a start) is kept; every later
// call does nothing and finish() reports it.
class SvgWriter final : public VectorSink {
 public:
  SvgWriter(int width, int height);

  void lineStyle(const VectorLine& line) override;
  void fillColor(uint32_t rgb) override;

  void moveTo(double x, double y) override;
  void lineTo(double x, double y) override;
  void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;
  void polygon(std::span<const double> coordinates) override;
  void rect(double x, double y, double width, double height) override;
  void circle(double x, double y, double radius) override;

  void fill() override;
  void stroke() override;
  void fillAndStroke() override;

  // The whole document; a path that was never painted is left out.
  Result<std::string> finish() const;

 private:
  bool usable(std::span<const double> numbers);
  bool usable(std::initializer_list<double> numbers) {
    return usable(std::span<const double>(numbers.begin(), numbers.size()));
  }
  void beginPath();
  void addPiece(std::string element, const std::string& pathData);
  void paint(bool fill, bool stroke);
  void fail(std::string message);

  std::string _out;
  std::optional<std::string> _error;
  VectorLine _line;
  uint32_t _fill = 0;

  // The path since the last paint, and the style it began with.
  std::string _pathData;
  std::string _element;  // its one piece as an element of its own, while that is all it is
  int _pieces = 0;
  bool _hasCurrentPoint = false;
  VectorLine _pathLine;
  uint32_t _pathFill = 0;
};

}  // namespace vexelon
