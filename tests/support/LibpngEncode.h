#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

#include "platform/raster/BitmapData.h"

namespace vexelon::testing {

namespace libpng_detail {
inline void onWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
inline void onFlush(png_structp) {}
// Kept free of objects with destructors: libpng leaves by longjmp.
inline bool write(std::vector<uint8_t>& out, int width, int height, int colorType,
                  png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, onWrite, onFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
}  // namespace libpng_detail

// The picture as libpng writes it by default (zlib level 6, the filter tried per row among
// all): the reference our own PNG files are held against. Empty when libpng fails.
inline std::vector<uint8_t> libpngEncode(const BitmapData& picture) {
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
  std::vector<png_bytep> rows(static_cast<size_t>(picture.height()));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = bytes.data() + y * w * channels;
  std::vector<uint8_t> out;
  if (!libpng_detail::write(out, picture.width(), picture.height(),
                            alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, rows.data())) {
    out.clear();
  }
  return out;
}

}  // namespace vexelon::testing
