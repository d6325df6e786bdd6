#include "renderers/PDFRenderer.h"

#include "Dizor.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/raster/Geometry.h"
#include "renderers/CornerCut.h"

namespace vexelon {

namespace {

constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t WHITE = 0xFFFFFF;

// Per-triangle paint state: the writer paints a path with whatever fill and line are current,
// so the renderer tracks which of the two this triangle asked for.
struct Paint {
  bool fill = false;
  bool line = false;

  void apply(PdfDocument& pdf) const {
    if (fill && line) {
      pdf.fillAndStroke(PdfFillRule::NonZeroWinding);
    } else if (fill) {
      pdf.fill(PdfFillRule::NonZeroWinding);
    } else if (line) {
      pdf.stroke();
    }
  }
};

PdfLineStyle plainLine(uint32_t color, double thickness) {
  PdfLineStyle s;
  s.color = color & 0xFFFFFF;
  s.thickness = thickness;
  s.opacity = 1;
  s.flatness = 0;
  return s;
}

// The hairline that keeps neighbouring fills from showing seams when there is no outline.
PdfLineStyle seamLine(uint32_t color) {
  PdfLineStyle s = plainLine(color, 0.25);
  s.blendMode = PdfBlendMode::Normal;
  s.caps = PdfLineCap::None;
  s.miterLimit = 3;
  return s;
}

void roundedShape(PdfDocument& pdf, const Point& a, const Point& b, const Point& c) {
  const CornerCut k = CornerCut::of(a, b, c, PDFRenderer::ROUNDED_FACTOR);
  pdf.moveTo(k.inB.x, k.inB.y);
  pdf.curveTo(b.x, b.y, b.x, b.y, k.outB.x, k.outB.y);
  pdf.lineTo(k.inC.x, k.inC.y);
  pdf.curveTo(c.x, c.y, c.x, c.y, k.outC.x, k.outC.y);
  pdf.lineTo(k.inA.x, k.inA.y);
  pdf.curveTo(a.x, a.y, a.x, a.y, k.outA.x, k.outA.y);
  pdf.lineTo(k.inB.x, k.inB.y);
}

void flintStoneShape(PdfDocument& pdf, const Point& a, const Point& b, const Point& c) {
  const CornerCut k = CornerCut::of(a, b, c, CornerCut::FACTOR);
  pdf.moveTo(k.inB.x, k.inB.y);
  pdf.lineTo(k.outB.x, k.outB.y);
  pdf.lineTo(k.inC.x, k.inC.y);
  pdf.lineTo(k.outC.x, k.outC.y);
  pdf.lineTo(k.inA.x, k.inA.y);
  pdf.lineTo(k.outA.x, k.outA.y);
  pdf.lineTo(k.inB.x, k.inB.y);
}

void polygon(PdfDocument& pdf, const Point& a, const Point& b, const Point& c) {
  const double coordinates[] = {a.x, a.y, b.x, b.y, c.x, c.y};
  pdf.drawPolygon(coordinates);
}

// Adaptive outlines: PDF cannot change the line inside a path, so the fill goes first as its
// own path and each edge is stroked on its own with its stored width.
void adaptiveEdges(PdfDocument& pdf, const Triangle& t, const Point& a, const Point& b,
                   const Point& c, uint32_t color, bool fill) {
  if (fill) {
    polygon(pdf, a, b, c);
    pdf.fill(PdfFillRule::NonZeroWinding);
  }
  const struct {
    const Point& from;
    const Point& to;
    double thickness;
  } edges[] = {{a, b, t.renderOutlineThicknessAB},
               {b, c, t.renderOutlineThicknessBC},
               {c, a, t.renderOutlineThicknessCA}};
  for (const auto& e : edges) {
    pdf.lineStyle(plainLine(color, e.thickness * 0.4));
    pdf.moveTo(e.from.x, e.from.y);
    pdf.lineTo(e.to.x, e.to.y);
    pdf.stroke();
  }
}

}  // namespace

void PDFRenderer::render(PdfDocument& pdf, const std::vector<Triangle*>& triangles, int width,
                         int height, double scale, const Dizor& settings) {
  const int lineStyle = settings.renderLineStyle;
  const bool filled = settings.renderFillType != Dizor::RENDER_FILL_TRI_NONE;
  const bool adaptiveMono =
      lineStyle == Dizor::RENDER_LINE_STYLE_MONOCHROME_ADAPTATIVE_THICKNESS ||
      lineStyle == Dizor::RENDER_LINE_STYLE_MONOCHROME_ADAPTATIVE_THICKNESS_INVERTED;
  const bool adaptiveMulti =
      lineStyle == Dizor::RENDER_LINE_STYLE_MULTICOLOR_ADAPTATIVE_THICKNESS ||
      lineStyle == Dizor::RENDER_LINE_STYLE_MULTICOLOR_ADAPTATIVE_THICKNESS_INVERTED;

  if (settings.renderOriginal == Dizor::RENDER_ORIGINAL_BLACK) {
    // Pixel counts as millimetres: more than the page, which is what makes it cover it.
    pdf.fillColor(BLACK);
    pdf.drawRect(0, 0, width, height);
    pdf.fill(PdfFillRule::NonZeroWinding);
  }

  for (const Triangle* t : triangles) {
    if (!t || !t->sa || !t->sb || !t->sc) continue;
    const Point a{t->sa->x * scale, t->sa->y * scale};
    const Point b{t->sb->x * scale, t->sb->y * scale};
    const Point c{t->sc->x * scale, t->sc->y * scale};
    const uint32_t base = t->colorMid & 0xFFFFFF;
    const uint32_t fillColor =
        t->colorMidFX != -1 ? static_cast<uint32_t>(t->colorMidFX) & 0xFFFFFF : base;

    Paint paint;
    switch (lineStyle) {
      case Dizor::RENDER_LINE_STYLE_NONE:
        pdf.lineStyle(seamLine(fillColor));
        paint.line = true;
        break;
      case Dizor::RENDER_LINE_STYLE_MONOCHROME:
        pdf.lineStyle(plainLine(settings.renderLineColor, 0.5));
        paint.line = true;
        break;
      case Dizor::RENDER_LINE_STYLE_MULTICOLOR:
      case Dizor::RENDER_LINE_STYLE_MULTICOLOR_GRADIENT:
        pdf.lineStyle(plainLine(base, 0.5));
        paint.line = true;
        break;
      default:
        break;  // adaptive widths: per edge, or no line on the cut shapes
    }

    if (filled) {
      pdf.fillColor(fillColor);
      paint.fill = true;
    }

    if (filled || lineStyle != Dizor::RENDER_LINE_STYLE_NONE) {
      // Adaptive widths leave the cut shapes without a line; unfilled, there is nothing to draw.
      const bool paintable = paint.fill || paint.line;
      if (settings.renderStyleRounded) {
        if (paintable) roundedShape(pdf, a, b, c);
      } else if (settings.renderStyleFlintStone) {
        if (paintable) flintStoneShape(pdf, a, b, c);
      } else if (adaptiveMulti) {
        adaptiveEdges(pdf, *t, a, b, c, fillColor, filled);
      } else if (adaptiveMono) {
        adaptiveEdges(pdf, *t, a, b, c, settings.renderLineColor, filled);
      } else {
        polygon(pdf, a, b, c);
      }
    }

    if (settings.renderIncircles && t->renderCircleRadius > 1) {
      paint.apply(pdf);
      pdf.fillColor(base);
      paint.fill = true;
      pdf.drawCircle(t->circleX * scale, t->circleY * scale, t->renderCircleRadius * scale);
    }

    paint.apply(pdf);

    if (settings.renderShowDots) {
      pdf.fillColor(WHITE);
      pdf.drawCircle(a.x, a.y, DOT_RADIUS);
      pdf.drawCircle(b.x, b.y, DOT_RADIUS);
      pdf.drawCircle(c.x, c.y, DOT_RADIUS);
      paint.fill = true;
      paint.apply(pdf);
    }
  }
}

}  // namespace vexelon
