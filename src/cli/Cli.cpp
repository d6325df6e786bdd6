#include "cli/Cli.h"

#include <CLI/CLI.hpp>

namespace vexelon::cli {

int run(int argc, char** argv) {
  CLI::App app{"Vexelon: photos into triangle art"};
  app.require_subcommand(1);
  CLI11_PARSE(app, argc, argv);
  return 0;
}

}  // namespace vexelon::cli
