#pragma once

#include <string>
#include <vector>

#include "platform/base/Result.h"
#include "triangulation/Triangle.h"

namespace vexelon {

class Dizor;

// The PDF export's vector redraw as a standalone SVG document: the same shapes, colours and
// widths, pixel for point. As in the PDF, gradients come out as plain colours and the photo is
// not part of it.
class SVGRenderer {
 public:
  // `width` x `height`: the picture's pixels, which are the document's size and user units;
  // `scale` takes site coordinates to those pixels (the final render's scaleToOriginal). Fails
  // on a size or scale that cannot be drawn.
  static Result<std::string> render(const std::vector<Triangle*>& triangles, int width, int height,
                                    double scale, const Dizor& settings);
};

}  // namespace vexelon
