/*
 * Presents a run of document elements as one display object by passing bounds, hit tests and
 * painting to the shared SvgDocument. The docToLocal matrix always comes first, so document
 * coordinates pass through the artwork's own before reaching the stage or target.
 */
#include "platform/display/SvgArt.h"

#include "platform/display/MatrixOps.h"

namespace vexelon {

SvgArt::SvgArt(std::shared_ptr<const SvgDocument> document, std::vector<std::string> elementIds,
               const Matrix& docToLocal)
    : _document(std::move(document)), _ids(std::move(elementIds)), _docToLocal(docToLocal) {}

Bounds SvgArt::contentBounds() const {
  Bounds b;
  for (const std::string& id : _ids) {
    b = b.united(_document->inkBounds(id).transformed(_docToLocal));
  }
  return b;
}

bool SvgArt::contentHit(const Matrix& toStage, Point stagePoint) const {
  return _document->covers(_ids, concat(_docToLocal, toStage), stagePoint);
}

Status SvgArt::paintContent(BitmapData& target, const Matrix& toTarget, double alpha) const {
  return _document->paint(_ids, target, concat(_docToLocal, toTarget), alpha);
}

}  // namespace vexelon
