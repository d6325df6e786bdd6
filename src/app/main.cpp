/*
 * Passes the arguments and runApp to the command line, whose result becomes the exit status.
 */
#include "app/AppRunner.h"
#include "cli/Cli.h"

int main(int argc, char** argv) {
  return vexelon::cli::run(argc, argv, &vexelon::app::runApp);
}
