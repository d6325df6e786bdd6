#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

// A photo as the application takes it in: upright, at full resolution.
struct Photo {
  BitmapData picture;
  int storedWidth = 0;  // as decoded, before turning upright
  int storedHeight = 0;
  int orientation = 0;  // the EXIF orientation code applied; 0 when none is known
};

// The EXIF orientation code still to be applied once the bytes are decoded: the JPEG's, a
// WebP's or a PNG's from its EXIF chunk, and 0 for a HEIF, whose decoder turns it by its own
// transforms. 0 when none is known.
int photoOrientation(std::span<const uint8_t> bytes);

// Whether the first bytes of a file that is still arriving cannot yet tell its orientation:
// the header segments before a JPEG's EXIF go on past them, or the format keeps its EXIF in a
// chunk that may come anywhere.
bool orientationComesLater(std::span<const uint8_t> gathered);

// Reads the EXIF orientation, decodes the picture (JPEG, PNG, HEIF or WebP) and turns it
// upright. The whole file is at hand, so the orientation is read whatever its size: a small
// photo is not left sideways. A WebP's orientation comes from its EXIF chunk. A HEIF is
// decoded upright by its own transforms, so its orientation is 0 and its stored size is the
// upright one.
Result<Photo> readPhoto(std::span<const uint8_t> bytes);

// The same for a file; every error names the file.
Result<Photo> readPhotoFile(const std::string& path);

}  // namespace vexelon
