// libFuzzer target: any bytes given as artwork must load or give an error, and whatever loads
// must build its display tree and draw without crashing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/display/DisplayRenderer.h"
#include "platform/display/MovieClip.h"
#include "platform/display/SvgAsset.h"
#include "platform/raster/BitmapData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view svg(reinterpret_cast<const char*>(data), size);
  // No base folder: the artwork may reference no files.
  auto asset = vexelon::SvgAsset::fromData(svg);
  if (!asset) return 0;
  auto clip = asset->instantiate();
  auto target = vexelon::BitmapData::create(32, 32, true, 0);
  if (!target) return 0;
  for (int frame = 1; frame <= clip->totalFrames() && frame <= 4; ++frame) {
    clip->gotoAndStop(frame);
    (void)vexelon::DisplayRenderer::render(*clip, *target);
  }
  return 0;
}
