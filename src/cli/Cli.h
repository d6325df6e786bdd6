#pragma once

namespace vexelon::cli {

// Parses the command line and runs one subcommand; returns the process exit status.
int run(int argc, char** argv);

}  // namespace vexelon::cli
