#pragma once

#include <vector>

#include "triangulation/Triangle.h"

namespace vexelon {

class Dizor;
class PdfDocument;

// Redraws the triangle list as plain vector fills and strokes on a PDF page, with the colours,
// outline widths and incircles the last render stored in the triangles.
class PDFRenderer {
 public:
  // `width` and `height` are the picture's pixel counts; `scale` takes site coordinates to page
  // millimetres.
  static void render(PdfDocument& pdf, const std::vector<Triangle*>& triangles, int width,
                     int height, double scale, const Dizor& settings);
};

}  // namespace vexelon
