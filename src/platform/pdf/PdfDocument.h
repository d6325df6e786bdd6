#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/base/Result.h"

namespace vexelon {

// A point is 1/72 inch and an inch is 25.4 mm exactly.
inline constexpr double POINTS_PER_MILLIMETRE = 72.0 / 25.4;

struct PageExtent {
  double width = 0;
  double height = 0;
};

// The labels of a custom page of W x H points, using an A4 page's ratios (8.3 in and 210 mm over
// 595.28 pt across, 11.7 in and 297 mm over 841.89 pt down). These are the figures the document's
// size is described by; drawing itself uses POINTS_PER_MILLIMETRE.
PageExtent pageSizeInches(int widthPoints, int heightPoints);
PageExtent pageSizeMillimetres(int widthPoints, int heightPoints);

enum class PdfZoom { Default, Real, FullPage, FullWidth };
enum class PdfLayout { SinglePage, OneColumn, TwoColumnLeft, TwoColumnRight };
enum class PdfPageMode { UseNone, UseOutlines, UseThumbs, FullScreen };
enum class PdfBlendMode { Normal, Multiply, Screen };
enum class PdfLineCap { None, Round, Square };  // None: the line ends flat at its end point
enum class PdfLineJoin { Miter, Round, Bevel };
enum class PdfFillRule { NonZeroWinding, EvenOdd };

struct PdfLineStyle {
  double thickness = 1;  // millimetres
  uint32_t color = 0;    // 0xRRGGBB
  double opacity = 1;
  PdfBlendMode blendMode = PdfBlendMode::Normal;
  PdfLineCap caps = PdfLineCap::None;
  PdfLineJoin joints = PdfLineJoin::Miter;
  double miterLimit = 10;
  double flatness = 0;  // 0: the viewer's own curve precision
};

// A one-page PDF document. Coordinates are millimetres from the page's top-left corner with y
// pointing down. Style changes take effect at the next path: a path already begun is painted with
// the style it began with, since PDF allows no state change inside a path. The first failure
// (bad number, library error) is kept; every later call does nothing and save() reports it.
class PdfDocument {
 public:
  // One portrait page of widthPoints x heightPoints, each side 3 or more. A side over 14400
  // points (the PDF 1.x viewer limit) makes the page use a user unit of several points, so the
  // page keeps its true size; drawing in millimetres is unaffected.
  static Result<PdfDocument> create(double widthPoints, double heightPoints);

  PdfDocument(PdfDocument&&) noexcept;
  PdfDocument& operator=(PdfDocument&&) noexcept;
  ~PdfDocument();

  void setDisplayMode(PdfZoom zoom, PdfLayout layout, PdfPageMode pageMode);

  void lineStyle(const PdfLineStyle& style);
  void fillColor(uint32_t rgb, double opacity = 1);

  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  void closePath();
  // A closed polygon from x0, y0, x1, y1, ...; at least two points.
  void drawPolygon(std::span<const double> coordinates);
  void drawRect(double x, double y, double width, double height);
  void drawCircle(double x, double y, double radius);

  // Each paints the path drawn since the last paint and starts a new one; without a path they do
  // nothing.
  void fill(PdfFillRule rule = PdfFillRule::NonZeroWinding);
  void stroke();
  void fillAndStroke(PdfFillRule rule = PdfFillRule::NonZeroWinding);

  bool failed() const;
  Result<std::vector<uint8_t>> save();

 private:
  struct Impl;
  explicit PdfDocument(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> _impl;
};

}  // namespace vexelon
