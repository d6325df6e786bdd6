/*
 * Makes a reduced, upright thumbnail from the bytes of an image or a project file. A project is
 * opened first and its stored preview goes through the same function again. For an image, the
 * orientation decides which way round the wanted box lies; the picture is then decoded no larger
 * than needed, reduced in its stored order, and turned last, so the pixel-by-pixel turn runs on
 * the small picture only. Each step that can fail passes its error straight back.
 */
#include "ui/PhotoThumbnail.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "camera/PhotoReader.h"
#include "platform/raster/ImageDecoder.h"
#include "project/ProjectFile.h"

namespace vexelon {

namespace {

// EXIF orientation codes, as the photo path reads them (Vexelon::getFormattedOriginalBmd).
constexpr int MIRROR_HORIZONTAL = 2;
constexpr int ROTATE_180 = 3;
constexpr int MIRROR_VERTICAL = 4;
constexpr int TRANSPOSE = 5;
constexpr int ROTATE_90_CW = 6;
constexpr int TRANSVERSE = 7;
constexpr int ROTATE_90_CCW = 8;

// Relies on codes 5 to 8 being the ones that exchange width and height.
bool swapsAxes(int orientation) {
  return orientation >= TRANSPOSE && orientation <= ROTATE_90_CCW;
}

bool turns(int orientation) {
  return orientation >= MIRROR_HORIZONTAL && orientation <= ROTATE_90_CCW;
}

// Exact pixel moves: a quarter turn through a sampling matrix would risk a seam of edge pixels.
Result<BitmapData> turned(const BitmapData& src, int orientation) {
  const int w = src.width();
  const int h = src.height();
  const bool swap = swapsAxes(orientation);
  // Codes that swap axes need an output of h × w, otherwise dx and dy below would run outside it.
  Result<BitmapData> out = BitmapData::create(swap ? h : w, swap ? w : h, src.transparent(), 0);
  if (!out) return out.error();
  const std::span<const uint32_t> in = src.pixels();
  const std::span<uint32_t> px = out->pixels();
  const int ow = out->width();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int dx = x;
      int dy = y;
      switch (orientation) {
        case MIRROR_HORIZONTAL:
          dx = w - 1 - x;
          break;
        case ROTATE_180:
          dx = w - 1 - x;
          dy = h - 1 - y;
          break;
        case MIRROR_VERTICAL:
          dy = h - 1 - y;
          break;
        case TRANSPOSE:
          dx = y;
          dy = x;
          break;
        // Example: in a 4 × 2 source, pixel (0, 0) goes to (1, 0) of the 2 × 4 result, and (3, 1)
        // goes to (0, 3).
        case ROTATE_90_CW:
          dx = h - 1 - y;
          dy = x;
          break;
        case TRANSVERSE:
          dx = h - 1 - y;
          dy = w - 1 - x;
          break;
        case ROTATE_90_CCW:
          dx = y;
          dy = w - 1 - x;
          break;
        default:
          break;
      }
      px[static_cast<size_t>(dy) * static_cast<size_t>(ow) + static_cast<size_t>(dx)] =
          in[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
  }
  return out;
}

// Keeps a very thin picture from vanishing: a side of 3 at scale 0.05 rounds to 0 and becomes 1.
int fitted(int side, double scale) {
  return std::max(1, static_cast<int>(std::lround(side * scale)));
}

}  // namespace

Result<BitmapData> makePhotoThumbnail(std::span<const uint8_t> bytes, int maxWidth, int maxHeight) {
  if (maxWidth < 1 || maxHeight < 1) return makeError("a thumbnail needs a size of at least 1");
  // A project shows its preview of the art.
  static constexpr uint8_t ZIP_MAGIC[] = {'P', 'K', 3, 4};
  if (bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, ZIP_MAGIC)) {
    Result<ProjectFile> project = readProjectFile(bytes);
    if (!project) return project.error();
    if (project->preview.empty()) return makeError("the project holds no preview");
    return makePhotoThumbnail(project->preview, maxWidth, maxHeight);
  }
  const int orientation = photoOrientation(bytes);
  const bool swap = swapsAxes(orientation);
  // The box in stored order, where the decoding and the reduction happen.
  const int boxW = swap ? maxHeight : maxWidth;
  // Example: orientation 6 with a 150 × 200 box gives a stored box of 200 × 150. A 4000 × 3000
  // photo is reduced by 0.05 to 200 × 150, and the turn makes it 150 × 200.
  const int boxH = swap ? maxWidth : maxHeight;

  Result<ImageInfo> info = probeImage(bytes);
  if (!info) return info.error();
  int minW = boxW;
  int minH = boxH;
  // Without usable header sizes, the whole box is asked of the decoder.
  if (info->width > 0 && info->height > 0) {
    const double k = std::min(
        {1.0, static_cast<double>(boxW) / info->width, static_cast<double>(boxH) / info->height});
    minW = fitted(info->width, k);
    minH = fitted(info->height, k);
  }
  Result<BitmapData> decoded = decodeImageAtLeast(bytes, minW, minH);
  if (!decoded) return decoded.error();

  // Sizes from the decoded picture: a HEIF's header size is before its own transforms.
  const int dw = decoded->width();
  const int dh = decoded->height();
  // The 1.0 keeps a picture smaller than the box at its own size.
  const double k = std::min({1.0, static_cast<double>(boxW) / dw, static_cast<double>(boxH) / dh});
  const int tw = fitted(dw, k);
  const int th = fitted(dh, k);
  BitmapData small;
  if (tw == dw && th == dh) {
    small = std::move(decoded).value();
  } else {
    Result<BitmapData> reduced = BitmapData::create(tw, th, decoded->transparent(), 0);
    if (!reduced) return reduced.error();
    Matrix m;
    m.scale(static_cast<double>(tw) / dw, static_cast<double>(th) / dh);
    reduced->draw(*decoded, m, nullptr, true);
    small = std::move(reduced).value();
  }
  // Codes outside 2 to 8 need no move, so the picture is returned without a second copy.
  if (!turns(orientation)) return small;
  return turned(small, orientation);
}

}  // namespace vexelon
