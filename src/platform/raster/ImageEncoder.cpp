// PNG writing through libpng, into memory. As when reading, libpng reports errors by longjmp, so
// the frame that calls setjmp holds nothing that needs destroying.
#include "platform/raster/ImageEncoder.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <string>

namespace vexelon {

namespace {

struct Job {
  std::vector<uint8_t> out;
  std::string error;
};

void onError(png_structp png, png_const_charp message) {
  static_cast<Job*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<Job*>(png_get_io_ptr(png));
  job->out.insert(job->out.end(), data, data + length);
}

void onFlush(png_structp) {}

// Runs libpng over prepared rows; kept free of objects with destructors because of longjmp.
bool writeRows(Job& job, int width, int height, int colorType, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
  if (png == nullptr) {
    job.error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (job.error.empty()) job.error = "out of memory";
    return false;
  }
  png_set_write_fn(png, &job, onWrite, onFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

Result<std::vector<uint8_t>> run(std::vector<uint8_t>& bytes, size_t rowBytes, int width,
                                 int height, int colorType) {
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = bytes.data() + y * rowBytes;
  Job job;
  if (!writeRows(job, width, height, colorType, rows.data())) {
    return makeError("cannot write PNG: " + job.error);
  }
  return std::move(job.out);
}

}  // namespace

Result<std::vector<uint8_t>> encodePng(const BitmapData& picture) {
  if (picture.empty()) return makeError("cannot write PNG: the picture is empty");
  const bool alpha = picture.transparent();
  const size_t channels = alpha ? 4 : 3;
  const auto w = static_cast<size_t>(picture.width());
  std::vector<uint8_t> bytes(w * channels * static_cast<size_t>(picture.height()));
  size_t o = 0;
  for (const uint32_t p : picture.pixels()) {
    bytes[o++] = static_cast<uint8_t>(p >> 16);
    bytes[o++] = static_cast<uint8_t>(p >> 8);
    bytes[o++] = static_cast<uint8_t>(p);
    if (alpha) bytes[o++] = static_cast<uint8_t>(p >> 24);
  }
  return run(bytes, w * channels, picture.width(), picture.height(),
             alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB);
}

Result<std::vector<uint8_t>> encodeGrayPng(std::span<const uint8_t> levels, int width, int height) {
  if (width < 1 || height < 1 ||
      levels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return makeError("cannot write PNG: the levels do not fill the picture");
  }
  std::vector<uint8_t> bytes(levels.begin(), levels.end());
  return run(bytes, static_cast<size_t>(width), width, height, PNG_COLOR_TYPE_GRAY);
}

Result<std::vector<uint8_t>> encodeJpeg(const BitmapData& picture, int quality) {
  if (picture.empty()) return makeError("cannot write JPEG: the picture is empty");
  tjhandle tj = tjInitCompress();
  if (tj == nullptr) return makeError("cannot write JPEG: out of memory");
  unsigned char* out = nullptr;
  unsigned long size = 0;  // NOLINT(google-runtime-int): the library's type
  // In memory the pixels are B, G, R, A bytes: turbojpeg's BGRX.
  const int rc =
      tjCompress2(tj, reinterpret_cast<const unsigned char*>(picture.pixels().data()),
                  picture.width(), picture.width() * 4, picture.height(), TJPF_BGRX, &out, &size,
                  TJSAMP_420, std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT);
  Result<std::vector<uint8_t>> result =
      rc == 0 ? Result<std::vector<uint8_t>>(std::vector<uint8_t>(out, out + size))
              : Result<std::vector<uint8_t>>(
                    makeError(std::string("cannot write JPEG: ") + tjGetErrorStr2(tj)));
  tjFree(out);
  tjDestroy(tj);
  return result;
}

}  // namespace vexelon
