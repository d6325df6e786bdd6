#include "cli/Cli.h"

int main(int argc, char** argv) {
  return vexelon::cli::run(argc, argv);
}
