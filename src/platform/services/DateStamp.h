#pragma once

#include <ctime>
#include <string>

namespace vexelon {

// YYYYMMDD_HHMMSS in local time, as saved pictures are named.
std::string dateStamp(std::time_t t);

}  // namespace vexelon
