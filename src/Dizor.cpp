/*
 * Gives the engine's static members their storage, with the instance pointer starting at null.
 */
#include "Dizor.h"

namespace vexelon {

Dizor* Dizor::instance = nullptr;
std::vector<Triangle*> Dizor::_triangles;
std::vector<Triangle*> Dizor::_trianglePool;
std::vector<std::unique_ptr<Triangle>> Dizor::_triangleRecords;

}  // namespace vexelon
