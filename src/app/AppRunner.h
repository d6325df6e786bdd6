#pragma once

#include "cli/Cli.h"

namespace vexelon::app {

// Opens the window and runs the app until it quits; returns the exit status. Errors that keep
// it from starting (no display, missing artwork) are one line on standard error.
int runApp(const cli::AppOptions& options);

}  // namespace vexelon::app
