/*
 * Adapts a PdfDocument to the VectorSink interface, so that VectorRedraw can draw the triangles
 * without knowing about PDF. The render call builds one sink on its stack and hands it to the
 * redraw, which decides what is drawn and in what order. The sink keeps no drawing state of its
 * own and passes each call straight to the document.
 */
#include "renderers/PDFRenderer.h"

#include "platform/pdf/PdfDocument.h"
#include "renderers/VectorRedraw.h"
#include "renderers/VectorSink.h"

namespace vexelon {

namespace {

// The page's unit is the millimetre, so the redraw's units pass through unchanged.
class PdfSink final : public VectorSink {
 public:
  explicit PdfSink(PdfDocument& pdf) : _pdf(pdf) {}

  void lineStyle(const VectorLine& line) override {
    PdfLineStyle s;
    s.color = line.color;
    s.thickness = line.thickness;
    s.miterLimit = line.miterLimit;
    s.opacity = 1;
    s.flatness = 0;
    _pdf.lineStyle(s);
  }
  void fillColor(uint32_t rgb) override { _pdf.fillColor(rgb); }

  void moveTo(double x, double y) override { _pdf.moveTo(x, y); }
  void lineTo(double x, double y) override { _pdf.lineTo(x, y); }
  void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
    _pdf.curveTo(c1x, c1y, c2x, c2y, x, y);
  }
  void polygon(std::span<const double> coordinates) override { _pdf.drawPolygon(coordinates); }
  void rect(double x, double y, double width, double height) override {
    _pdf.drawRect(x, y, width, height);
  }
  void circle(double x, double y, double radius) override { _pdf.drawCircle(x, y, radius); }

  // Nonzero winding keeps an area filled where a path overlaps itself in the same direction;
  // even-odd would leave a hole there.
  void fill() override { _pdf.fill(PdfFillRule::NonZeroWinding); }
  void stroke() override { _pdf.stroke(); }
  void fillAndStroke() override { _pdf.fillAndStroke(PdfFillRule::NonZeroWinding); }

 private:
  // Borrowed: the document must outlive the sink.
  PdfDocument& _pdf;
};

}  // namespace

void PDFRenderer::render(PdfDocument& pdf, const std::vector<Triangle*>& triangles, int width,
                         int height, double scale, const Dizor& settings) {
  PdfSink sink(pdf);
  VectorRedraw::draw(sink, triangles, width, height, {scale, 1}, settings);
}

}  // namespace vexelon
