/*
 * Turns a whole picture held in memory into the bytes of a PNG or JPEG file. The two PNG functions
 * check their input and share one helper, which starts a PngStream, feeds it one row at a time
 * from the top and finishes it, gathering what it emits in a vector. JPEG goes to TurboJPEG in a
 * single call over all the pixels. On failure the caller gets an error in place of the bytes.
 */
#include "platform/raster/ImageEncoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <string>

#include "platform/raster/PngStream.h"

namespace vexelon {

namespace {

// Runs the rows that `row(png, y)` writes through a PNG stream into memory.
template <typename WriteRow>
Result<std::vector<uint8_t>> encodeRows(int width, int height, int channels, WriteRow row) {
  // Declared before the stream, whose sink holds a reference to it, so that it outlives the
  // stream.
  std::vector<uint8_t> out;
  PngStream png(width, height, channels, [&out](std::span<const uint8_t> bytes) -> Status {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return Ok{};
  });
  if (Status s = png.start(); !s) return s.error();
  for (int y = 0; y < height; ++y) {
    if (Status s = row(png, y); !s) return s.error();
  }
  if (Status s = png.finish(); !s) return s.error();
  return out;
}

}  // namespace

Result<std::vector<uint8_t>> encodePng(const BitmapData& picture) {
  if (picture.empty()) return makeError("cannot write PNG: the picture is empty");
  const bool alpha = picture.transparent();
  const auto w = static_cast<size_t>(picture.width());
  return encodeRows(picture.width(), picture.height(), alpha ? 4 : 3, [&](PngStream& png, int y) {
    // Row y starts at pixel y * w: in a picture 100 wide, row 2 is pixels 200 to 299.
    return png.writePixels(picture.pixels().subspan(static_cast<size_t>(y) * w, w));
  });
}

Result<std::vector<uint8_t>> encodeGrayPng(std::span<const uint8_t> levels, int width, int height) {
  // Negative sizes are ruled out before the casts, which would turn them into huge numbers; the
  // exact match then keeps every row's subspan inside levels.
  if (width < 1 || height < 1 ||
      levels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return makeError("cannot write PNG: the levels do not fill the picture");
  }
  const auto w = static_cast<size_t>(width);
  return encodeRows(width, height, 1, [&](PngStream& png, int y) {
    return png.writeRow(levels.subspan(static_cast<size_t>(y) * w, w));
  });
}

Result<std::vector<uint8_t>> encodeJpeg(const BitmapData& picture, int quality) {
  if (picture.empty()) return makeError("cannot write JPEG: the picture is empty");
  tjhandle tj = tjInitCompress();
  if (tj == nullptr) return makeError("cannot write JPEG: out of memory");
  // Null and zero make TurboJPEG allocate the buffer itself, so it has to go back through tjFree.
  unsigned char* out = nullptr;
  unsigned long size = 0;  // NOLINT(google-runtime-int): the library's type
  // In memory the pixels are B, G, R, A bytes: turbojpeg's BGRX.
  const int rc =
      tjCompress2(tj, reinterpret_cast<const unsigned char*>(picture.pixels().data()),
                  picture.width(), picture.width() * 4, picture.height(), TJPF_BGRX, &out, &size,
                  TJSAMP_420, std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT);
  // The bytes or the error text are copied here, before the buffer and the handle that own them
  // are released.
  Result<std::vector<uint8_t>> result =
      rc == 0 ? Result<std::vector<uint8_t>>(std::vector<uint8_t>(out, out + size))
              : Result<std::vector<uint8_t>>(
                    makeError(std::string("cannot write JPEG: ") + tjGetErrorStr2(tj)));
  tjFree(out);
  tjDestroy(tj);
  return result;
}

}  // namespace vexelon
