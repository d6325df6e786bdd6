#pragma once

#include <cstdint>
#include <span>

namespace vexelon {

// A plain opaque line; the miter limit defaults to PDF's own.
struct VectorLine {
  uint32_t color = 0;    // 0xRRGGBB
  double thickness = 1;  // drawing units; 0 is the thinnest line the viewer can show
  double miterLimit = 10;
};

// Where the vector redraw of the triangles goes: a page-description model of paths that are
// built, then painted once with the fill colour and line current when the path began. y points
// down from the top-left corner.
class VectorSink {
 public:
  virtual ~VectorSink() = default;

  virtual void lineStyle(const VectorLine& line) = 0;
  virtual void fillColor(uint32_t rgb) = 0;

  virtual void moveTo(double x, double y) = 0;
  virtual void lineTo(double x, double y) = 0;
  virtual void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
  // A closed polygon from x0, y0, x1, y1, ...; at least two points.
  virtual void polygon(std::span<const double> coordinates) = 0;
  virtual void rect(double x, double y, double width, double height) = 0;
  virtual void circle(double x, double y, double radius) = 0;

  // Each paints the path built since the last paint (non-zero winding) and starts a new one;
  // without a path they do nothing.
  virtual void fill() = 0;
  virtual void stroke() = 0;
  virtual void fillAndStroke() = 0;

 protected:
  VectorSink() = default;
  VectorSink(const VectorSink&) = default;
  VectorSink& operator=(const VectorSink&) = default;
};

}  // namespace vexelon
