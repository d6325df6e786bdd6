#pragma once

#include <functional>

#include "platform/base/Result.h"
#include "platform/display/Bounds.h"
#include "platform/raster/BitmapData.h"

// Only the display tree's own sources use this helper; cairo's context stays opaque here.
// NOLINTNEXTLINE(modernize-use-using,bugprone-reserved-identifier): cairo's own declaration
typedef struct _cairo cairo_t;

namespace vexelon {

// Lets `paint` draw with cairo into the part `area` (target pixels, clipped to the target) of
// a transparent scratch surface whose user space is the target's pixels, then lays the result
// over the target with the opacity `alpha`. Fails when the area is too large to hold or cairo
// reports an error; the target is then unchanged.
Status paintWithCairo(BitmapData& target, const Bounds& area, double alpha,
                      const std::function<void(cairo_t*)>& paint);

// Whether `paint`, drawing in stage coordinates, covers the stage pixel whose centre is nearest
// the point.
bool coversWithCairo(Point stagePoint, const std::function<void(cairo_t*)>& paint);

}  // namespace vexelon
