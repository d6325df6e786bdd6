#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display/DisplayObject.h"
#include "platform/display/SvgDocument.h"

namespace vexelon {

// A run of SVG elements drawn by librsvg as one piece of artwork: the parts of an asset that
// code does not address. Made by SvgAsset.
class SvgArt : public DisplayObject {
 public:
  // docToLocal maps the document's coordinates to this artwork's.
  SvgArt(std::shared_ptr<const SvgDocument> document, std::vector<std::string> elementIds,
         const Matrix& docToLocal);

  const std::vector<std::string>& elementIds() const { return _ids; }

 protected:
  Bounds contentBounds() const override;
  bool contentHit(const Matrix& toStage, Point stagePoint) const override;
  Status paintContent(BitmapData& target, const Matrix& toTarget, double alpha) const override;

 private:
  std::shared_ptr<const SvgDocument> _document;
  std::vector<std::string> _ids;
  Matrix _docToLocal;
};

}  // namespace vexelon
