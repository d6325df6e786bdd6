#pragma once

#include <memory>
#include <string>

#include "platform/base/File.h"
#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/ImageFormat.h"

namespace vexelon {

// Encodes a picture band by band, so that the whole picture never has to exist in memory. A file
// appears only when finish() succeeds, atomically and as `existing` says; a writer dropped before
// that leaves nothing behind.
class ImageRowWriter {
 public:
  // Png or Jpeg (other formats are refused); jpegQuality 1–100 (JPEG only); transparent: RGBA
  // PNG instead of RGB.
  static Result<std::unique_ptr<ImageRowWriter>> open(const std::string& path, ImageFormat format,
                                                      int width, int height, bool transparent,
                                                      int jpegQuality, Existing existing);
  // The same onto standard output, bytes going out as they are made.
  static Result<std::unique_ptr<ImageRowWriter>> openStandardOutput(ImageFormat format, int width,
                                                                    int height, bool transparent,
                                                                    int jpegQuality);
  virtual ~ImageRowWriter() = default;
  // The next rows from the top; band.width() is the picture's width.
  virtual Status write(const BitmapData& band) = 0;
  // Fails unless every row was written.
  virtual Status finish() = 0;

 protected:
  ImageRowWriter() = default;
};

}  // namespace vexelon
