#pragma once

#include <functional>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/vector/Rasterizer.h"

namespace vexelon {

class Dizor;
class ThreadPool;

// How a full-size render is cut up: the pool its bands are drawn on (none: the shared one) and
// their height (0: chosen from the picture's size; a small picture is one band on the caller's
// thread). The picture is the same whatever they are.
struct BandLayout {
  ThreadPool* pool = nullptr;
  int bandRows = 0;
};

// The picture at the photo's full resolution: the current triangles in the current render
// settings over the full-size photo, the triangle layer scaled by scaleToOriginal, at the
// finest quality. Fails on an empty photo, a scale that is not a positive number, or a target
// that cannot be made.
Result<BitmapData> finalRender(Dizor& dizor, const BitmapData& original0, double scaleToOriginal,
                               const BandLayout& layout = {});

// The same into an existing target, which is kept when it already has the photo's size and
// replaced otherwise. A failure before any band is drawn (the arguments, memory for the target)
// leaves the target as it was.
Status finalRenderInto(Dizor& dizor, const BitmapData& original0, double scaleToOriginal,
                       BitmapData& dst0, const BandLayout& layout = {});

// The same picture made band by band, on every core, each finished band handed to `sink` in order
// from the top (its first row is the picture's row y0); the whole picture never exists at once.
// Stops at the first failure, the sink's included.
Status finalRenderBands(Dizor& dizor, const BitmapData& original0, double scaleToOriginal,
                        const std::function<Status(const BitmapData& band, int y0)>& sink,
                        const BandLayout& layout = {});

// The preview: what dizor.render(dst, original, quality, 1) draws, byte for byte, cut into bands
// on the pool when dst is big enough for threads to pay.
Status previewRender(Dizor& dizor, BitmapData& dst, const BitmapData& original,
                     RenderQuality quality, const BandLayout& layout = {});

// What the full-size render leaves in the triangles (outline widths, effect colours, incircles)
// for the vector exports, without drawing any pixel.
void finalRenderEffects(Dizor& dizor, double scaleToOriginal);

}  // namespace vexelon
