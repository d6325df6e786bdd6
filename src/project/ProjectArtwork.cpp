/*
 * Moves state between the running program and a ProjectFile, in both directions, and makes the
 * preview image. captureArtwork and captureStyle fill the project's fields; restoreArtwork and
 * projectStyle turn them back into engine and style state. Nothing here reads or writes a file.
 */
#include "project/ProjectArtwork.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Dizor.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/raster/Resized.h"

namespace vexelon {

namespace {

constexpr int PREVIEW_QUALITY = 85;

ProjectFile::Sites positions(const std::vector<Site*>& sites) {
  ProjectFile::Sites out;
  out.reserve(sites.size());
  for (const Site* s : sites) out.emplace_back(s->x, s->y);
  return out;
}

}  // namespace

void captureArtwork(const Dizor& dizor, int screenWidth, int screenHeight, ProjectFile& project) {
  project.screenWidth = screenWidth;
  project.screenHeight = screenHeight;
  project.pictureWidth = dizor.w();
  project.pictureHeight = dizor.h();
  project.sites = positions(dizor.sites());
  project.densitySaved = positions(dizor.originalSites());
  project.mustSaveSitesBeforeChangingDensity = dizor.mustSaveSitesBeforeChangingDensity();
  project.boundsType = dizor.boundsType;
}

Status restoreArtwork(Dizor& dizor, const ProjectFile& project) {
  // Tested before the engine is touched, so a mismatch leaves it as it was. Site coordinates are
  // pixels of this picture and would mean other places on one of another size.
  if (dizor.w() != project.pictureWidth || dizor.h() != project.pictureHeight) {
    return makeError("its photo fills " + std::to_string(dizor.w()) + " x " +
                     std::to_string(dizor.h()) + " pixels on its screen, not the " +
                     std::to_string(project.pictureWidth) + " x " +
                     std::to_string(project.pictureHeight) + " the project was made on");
  }
  // The sites placed as a hand or a generator places them stamp the engine's layers; the saved
  // set, which the store need not hold, goes in beside them.
  dizor.clearSites();
  dizor.boundsType = project.boundsType;
  for (const auto& [x, y] : project.sites) dizor.addSite(x, y);
  // The state is taken after the sites are placed, so it already holds them and their layers; just
  // the saved set and its flag are replaced before it goes back in.
  ArtworkState state = dizor.captureArtwork();
  state.originalSites.clear();
  state.originalSites.reserve(project.densitySaved.size());
  for (const auto& [x, y] : project.densitySaved) {
    // The colour is looked up again because the project keeps only coordinates. The buffer is
    // indexed row by row: at width 100, the site (3, 2) is element 2 * 100 + 3 = 203. The site
    // must lie inside the picture, which readSites checks for a project read from a file.
    state.originalSites.push_back(
        {dizor.colorBuff()[static_cast<size_t>(y) * dizor.w() + x], x, y});
  }
  state.mustSaveSitesBeforeChangingDensity = project.mustSaveSitesBeforeChangingDensity;
  return dizor.restoreArtwork(state);
}

void captureStyle(const RenderStyleState& state, ProjectFile& project) {
  project.style = state.renderStyle;
  project.mix = state.renderMixMod;
  project.outline = state.renderOutlineMod;
  // One modifier is recorded, and mix wins if both are marked as pressed.
  project.modifier = state.renderMixModPressed       ? ProjectFile::Modifier::Mix
                     : state.renderOutlineModPressed ? ProjectFile::Modifier::Outline
                                                     : ProjectFile::Modifier::None;
}

RenderStyleState projectStyle(const ProjectFile& project) {
  RenderStyleState state;
  state.renderStyle = project.style;
  state.renderMixMod = project.mix;
  state.renderOutlineMod = project.outline;
  state.renderMixModPressed = project.modifier == ProjectFile::Modifier::Mix;
  state.renderOutlineModPressed = project.modifier == ProjectFile::Modifier::Outline;
  return state;
}

Result<std::vector<uint8_t>> projectPreview(const BitmapData& picture) {
  if (picture.empty()) return makeError("there is no picture to preview");
  const int side = std::max(picture.width(), picture.height());
  if (side <= ProjectFile::PREVIEW_MAX_SIDE) return encodeJpeg(picture, PREVIEW_QUALITY);
  // One factor scales both sides, keeping the proportions. If the limit were 500, a 2000 x 100
  // picture would get k = 0.25 and become 500 x 25. The floor of 1 keeps a very thin picture from
  // rounding to a side of zero.
  const double k = static_cast<double>(ProjectFile::PREVIEW_MAX_SIDE) / side;
  auto small = resized(picture, std::max(1, static_cast<int>(std::lround(picture.width() * k))),
                       std::max(1, static_cast<int>(std::lround(picture.height() * k))));
  if (!small) return small.error();
  return encodeJpeg(*small, PREVIEW_QUALITY);
}

}  // namespace vexelon
