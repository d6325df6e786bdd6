#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "project/ProjectFile.h"
#include "renderers/RenderStyleCatalogue.h"

namespace vexelon {

class Dizor;

// The engine's part of a project: the screen the photo was fitted to, the picture, the sites in
// store order, the density control's saved set and the border type.
void captureArtwork(const Dizor& dizor, int screenWidth, int screenHeight, ProjectFile& project);

// Puts a project's artwork into an engine that has eaten its photo at the project's screen
// size: the sites in their order, the density's saved set, the border type; the engine's
// render settings stay as they are. Fails, changing nothing, when the engine's picture is not
// the project's.
Status restoreArtwork(Dizor& dizor, const ProjectFile& project);

// The style state a project keeps (the style, both modifiers' places in their cycles and the
// one that applies), and the state it gives back, to be applied.
void captureStyle(const RenderStyleState& state, ProjectFile& project);
RenderStyleState projectStyle(const ProjectFile& project);

// preview.jpg: the picture made at most ProjectFile::PREVIEW_MAX_SIDE pixels a side.
Result<std::vector<uint8_t>> projectPreview(const BitmapData& picture);

}  // namespace vexelon
