#include "project/ProjectArtwork.h"

#include <algorithm>
#include <cmath>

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

Result<std::vector<uint8_t>> projectPreview(const BitmapData& picture) {
  if (picture.empty()) return makeError("there is no picture to preview");
  const int side = std::max(picture.width(), picture.height());
  if (side <= ProjectFile::PREVIEW_MAX_SIDE) return encodeJpeg(picture, PREVIEW_QUALITY);
  const double k = static_cast<double>(ProjectFile::PREVIEW_MAX_SIDE) / side;
  auto small = resized(picture, std::max(1, static_cast<int>(std::lround(picture.width() * k))),
                       std::max(1, static_cast<int>(std::lround(picture.height() * k))));
  if (!small) return small.error();
  return encodeJpeg(*small, PREVIEW_QUALITY);
}

}  // namespace vexelon
