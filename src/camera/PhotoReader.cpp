#include "camera/PhotoReader.h"

#include <algorithm>
#include <array>
#include <vector>

#include "camera/EXIFO.h"
#include "camera/Upright.h"
#include "platform/base/ByteArray.h"
#include "platform/base/File.h"
#include "platform/raster/ImageDecoder.h"

namespace vexelon {

namespace {

// A WebP's or a PNG's EXIF chunk framed as the start of a JPEG (start of image, then an APP1
// Exif segment), so that the one EXIF reader reads it. Its length field is not read.
ByteArray asJpegExifSegment(std::span<const uint8_t> tiff) {
  static constexpr std::array<uint8_t, 12> HEAD = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF,
                                                   'E',  'x',  'i',  'f',  0,    0};
  std::vector<uint8_t> framed(HEAD.size() + tiff.size());
  std::copy(HEAD.begin(), HEAD.end(), framed.begin());
  std::copy(tiff.begin(), tiff.end(), framed.begin() + HEAD.size());
  return ByteArray{framed};
}

// An Exif segment holds at most this much after its marker, length field included. Only the
// bytes up to its end are copied for the reader, not the whole file.
constexpr size_t EXIF_SEGMENT_REACH = 65535;

}  // namespace

// A HEIF comes out of its decoder already turned by the file's own rotation and mirror; phones
// write the same turn into its EXIF as well, and applying that too would turn it twice.
int photoOrientation(std::span<const uint8_t> bytes) {
  const ImageFormat format = sniffImageFormat(bytes);
  switch (format) {
    case ImageFormat::Heif:
      return 0;
    case ImageFormat::Webp:
    case ImageFormat::Png: {
      const std::span<const uint8_t> tiff =
          format == ImageFormat::Webp ? webpExifTiff(bytes) : pngExifTiff(bytes);
      if (tiff.empty()) return 0;
      ByteArray stream = asJpegExifSegment(tiff);
      return EXIFO::getOrientation(stream);
    }
    default: {
      const EXIFO::SegmentAt at = EXIFO::findExifSegment(bytes, 0);
      if (at.search != EXIFO::Search::Found) return 0;
      ByteArray stream{bytes.first(std::min(bytes.size(), at.position + EXIF_SEGMENT_REACH))};
      return EXIFO::getOrientation(stream);
    }
  }
}

bool orientationComesLater(std::span<const uint8_t> gathered) {
  switch (sniffImageFormat(gathered)) {
    case ImageFormat::Webp:
    case ImageFormat::Png:
      // Their EXIF chunk may stand anywhere in the file.
      return true;
    case ImageFormat::Jpeg:
      return EXIFO::findExifSegment(gathered, 0).search == EXIFO::Search::PastEnd;
    default:
      return false;
  }
}

Result<Photo> readPhoto(std::span<const uint8_t> bytes) {
  const int orientation = photoOrientation(bytes);

  auto stored = decodeImage(bytes);
  if (!stored) return stored.error();
  const int w = stored->width();
  const int h = stored->height();
  auto upright = turnUpright(std::move(stored).value(), orientation);
  if (!upright) return upright.error();
  return Photo{std::move(upright).value(), w, h, orientation};
}

Result<Photo> readPhotoFile(const std::string& path) {
  auto bytes = readFile(path);
  if (!bytes) return bytes.error();  // already names the file
  auto photo = readPhoto(*bytes);
  if (!photo) return makeError(path + ": " + photo.error().message);
  return photo;
}

}  // namespace vexelon
