#include "renderers/SVGRenderer.h"

#include <cmath>

#include "renderers/SvgWriter.h"
#include "renderers/VectorRedraw.h"

namespace vexelon {

Result<std::string> SVGRenderer::render(const std::vector<Triangle*>& triangles, int width,
                                        int height, double scale, const Dizor& settings) {
  if (!(std::isfinite(scale) && scale > 0)) {
    return makeError("an SVG export needs a scale above 0");
  }
  SvgWriter svg(width, height);
  // The PDF's millimetres are photo pixels of MILLIMETRES_PER_PIXEL, so its widths, dots and
  // corner cuts come out the same size here.
  VectorRedraw::draw(svg, triangles, width, height,
                     {scale, 1 / VectorRedraw::MILLIMETRES_PER_PIXEL}, settings);
  return svg.finish();
}

}  // namespace vexelon
