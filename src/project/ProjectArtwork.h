#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "project/ProjectFile.h"

namespace vexelon {

class Dizor;

// The engine's part of a project: the screen the photo was fitted to, the picture, the sites in
// store order, the density control's saved set and the border type.
void captureArtwork(const Dizor& dizor, int screenWidth, int screenHeight, ProjectFile& project);

// preview.jpg: the picture made at most ProjectFile::PREVIEW_MAX_SIDE pixels a side.
Result<std::vector<uint8_t>> projectPreview(const BitmapData& picture);

}  // namespace vexelon
