#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Result.h"
#include "platform/display/Bounds.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/Geometry.h"

namespace vexelon {

// An SVG document drawn by librsvg, element by element: each element is drawn where it lies in
// the document, through its ancestors' transforms, with nothing of the rest of the document.
class SvgDocument {
 public:
  // Relative references (images) are resolved against basePath's folder; empty: none. The
  // user stylesheet (CSS) is applied over the document's own styles.
  static Result<std::shared_ptr<SvgDocument>> fromData(std::string_view svg,
                                                       const std::string& basePath,
                                                       const std::string& userStylesheet = {});
  ~SvgDocument();
  SvgDocument(const SvgDocument&) = delete;
  SvgDocument& operator=(const SvgDocument&) = delete;

  // What the element covers, in document coordinates; empty when it draws nothing.
  Bounds inkBounds(const std::string& id) const;
  // Lays the elements over the target through docToTarget, with an opacity.
  Status paint(std::span<const std::string> ids, BitmapData& target, const Matrix& docToTarget,
               double alpha) const;
  // Lays the whole document over the target, its viewBox fitted to the target's size.
  Status paintFitted(BitmapData& target) const;
  // Whether the elements, drawn through docToStage, cover the stage point.
  bool covers(std::span<const std::string> ids, const Matrix& docToStage, Point stagePoint) const;

 private:
  struct Impl;
  explicit SvgDocument(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> _impl;
};

}  // namespace vexelon
