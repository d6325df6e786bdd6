#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli/ScreenSize.h"

namespace vexelon::cli {

// What `vexelon [PHOTO]` without a subcommand asks of the interactive app.
struct AppOptions {
  std::optional<std::string> photo;
  bool fullScreen = false;
  std::optional<ScreenSize> windowSize;
  // For scripted runs: quit after this many frames (0: never), saving the last frame there.
  int exitAfterFrames = 0;
  std::string screenshot;
  // The shell's debug lines on standard error (VEXELON_DEBUG=1 does the same).
  bool verbose = false;
};
using AppRunner = std::function<int(const AppOptions&)>;

// Parses the command line and runs one subcommand, or the app when none is given; returns the
// process exit status. Without an app runner, the app is not available.
int run(int argc, char** argv, const AppRunner& runApp = {});

}  // namespace vexelon::cli
