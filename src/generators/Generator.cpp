/*
 * Names the two scratch pictures, each without an initialiser of its own.
 */
#include "generators/Generator.h"

namespace vexelon {

BitmapData Generator::ofscr0;
BitmapData Generator::ofscr1;

}  // namespace vexelon
