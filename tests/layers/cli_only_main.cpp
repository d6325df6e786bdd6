// The command line on its own, linked with the engine and the platform and nothing above them:
// should it come to need the shell, the widgets or the services, this program stops linking.
#include "cli/Cli.h"

int main(int argc, char** argv) {
  return vexelon::cli::run(argc, argv);
}
