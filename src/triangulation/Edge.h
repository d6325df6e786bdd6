#pragma once

#include "triangulation/Site.h"

namespace vexelon {

// A bisector between two sites, as the line a·x + b·y = c with a = 1 or b = 1.
struct Edge {
  Site* sleft = nullptr;
  Site* sright = nullptr;
  double a = 0;
  double b = 0;
  double c = 0;
};

}  // namespace vexelon
