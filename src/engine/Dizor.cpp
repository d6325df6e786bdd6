/*
 * Answers for the triangle list of whichever engine _latest points to.
 */
#include "engine/Dizor.h"

namespace vexelon {

const Dizor* Dizor::_latest = nullptr;

const std::vector<Triangle*>& Dizor::getTriangles() {
  // Static, so the returned reference stays valid without an engine.
  static const std::vector<Triangle*> none;
  return _latest != nullptr ? _latest->_triangles : none;
}

}  // namespace vexelon
