#pragma once

#include "platform/raster/Geometry.h"

namespace vexelon {

// Where and how large a gallery picker would like to appear: a tablet's picker points at the
// anchor (the load button's bounds on the stage). A desktop chooser is a window of its own and
// goes by none of it.
struct BrowseOptions {
  Rect anchor;
  int preferredWidth = 256;
  int preferredHeight = 512;
};

}  // namespace vexelon
