#pragma once

#include "platform/tween/TweenTarget.h"

namespace vexelon {

// One property a tween animates and the value it takes that property to.
struct TweenValue {
  TweenProperty property;
  double value;
};

}  // namespace vexelon
