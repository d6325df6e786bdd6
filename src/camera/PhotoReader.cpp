#include "camera/PhotoReader.h"

#include "Vexelon.h"
#include "camera/EXIFO.h"
#include "platform/ByteArray.h"
#include "platform/File.h"
#include "platform/raster/ImageDecoder.h"

namespace vexelon {

Result<Photo> readPhoto(std::span<const uint8_t> bytes) {
  ByteArray stream{bytes};
  const int orientation = EXIFO::getOrientation(stream);

  auto stored = decodeImage(bytes);
  if (!stored) return stored.error();
  const int w = stored->width();
  const int h = stored->height();
  auto upright = Vexelon::getFormattedOriginalBmd(*stored, w, h, orientation);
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
