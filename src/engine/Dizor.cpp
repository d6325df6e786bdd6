#include "engine/Dizor.h"

namespace vexelon {

Dizor* Dizor::instance = nullptr;
std::vector<Triangle*> Dizor::_triangles;
RecordPool<Triangle> Dizor::_trianglePool;

}  // namespace vexelon
