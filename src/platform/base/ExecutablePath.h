#pragma once

#include <string>

#include "platform/base/Result.h"

namespace vexelon {

// The absolute path of the running program, symbolic links resolved, so that files installed
// beside it can be found wherever the package put it. Fails where /proc is not mounted.
Result<std::string> executablePath();

}  // namespace vexelon
