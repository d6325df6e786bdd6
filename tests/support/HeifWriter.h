#pragma once

// Writes HEIF files through libheif's own encoder, for what the command-line tools cannot
// make: a picture stored turned, with the rotation and mirror boxes that say how to show it.

#include <libheif/heif.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"

namespace vexelon::testing {

// The picture's pixels as stored, shown turned by `orientation` (an EXIF code, 1–8), with the
// given EXIF block (a TIFF structure) attached when not empty; HEVC coded, or AV1 (an AVIF).
inline Result<std::vector<uint8_t>> writeHeif(
    const BitmapData& stored, int orientation, std::span<const uint8_t> exifTiff = {},
    heif_compression_format compression = heif_compression_HEVC) {
  struct Free {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
    void operator()(heif_image* i) const { heif_image_release(i); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(heif_encoding_options* o) const { heif_encoding_options_free(o); }
  };
  auto failed = [](const heif_error& e) {
    return makeError(std::string("cannot write the HEIF: ") + e.message);
  };
  const std::unique_ptr<heif_context, Free> context(heif_context_alloc());
  heif_encoder* rawEncoder = nullptr;
  heif_error e = heif_context_get_encoder_for_format(context.get(), compression, &rawEncoder);
  if (e.code != heif_error_Ok) return failed(e);
  const std::unique_ptr<heif_encoder, Free> encoder(rawEncoder);
  heif_encoder_set_lossy_quality(encoder.get(), 90);

  heif_image* rawImage = nullptr;
  e = heif_image_create(stored.width(), stored.height(), heif_colorspace_RGB,
                        heif_chroma_interleaved_RGB, &rawImage);
  if (e.code != heif_error_Ok) return failed(e);
  const std::unique_ptr<heif_image, Free> image(rawImage);
  e = heif_image_add_plane(image.get(), heif_channel_interleaved, stored.width(), stored.height(),
                           8);
  if (e.code != heif_error_Ok) return failed(e);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  for (int y = 0; y < stored.height(); ++y) {
    for (int x = 0; x < stored.width(); ++x) {
      const uint32_t p = stored.getPixel(x, y);
      uint8_t* q = plane + static_cast<size_t>(y) * static_cast<size_t>(stride) + 3 * x;
      q[0] = static_cast<uint8_t>(p >> 16);
      q[1] = static_cast<uint8_t>(p >> 8);
      q[2] = static_cast<uint8_t>(p);
    }
  }

  const std::unique_ptr<heif_encoding_options, Free> options(heif_encoding_options_alloc());
  options->image_orientation = static_cast<heif_orientation>(orientation);
  heif_image_handle* rawHandle = nullptr;
  e = heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(),
                                &rawHandle);
  if (e.code != heif_error_Ok) return failed(e);
  const std::unique_ptr<heif_image_handle, Free> handle(rawHandle);
  if (!exifTiff.empty()) {
    // A HEIF Exif item starts with the offset of the TIFF header within it.
    std::vector<uint8_t> item = {0, 0, 0, 0};
    item.insert(item.end(), exifTiff.begin(), exifTiff.end());
    e = heif_context_add_generic_metadata(context.get(), handle.get(), item.data(),
                                          static_cast<int>(item.size()), "Exif", nullptr);
    if (e.code != heif_error_Ok) return failed(e);
  }

  std::vector<uint8_t> out;
  heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* user) {
                       auto* v = static_cast<std::vector<uint8_t>*>(user);
                       const auto* b = static_cast<const uint8_t*>(data);
                       v->insert(v->end(), b, b + size);
                       return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                     }};
  e = heif_context_write(context.get(), &writer, &out);
  if (e.code != heif_error_Ok) return failed(e);
  return out;
}

}  // namespace vexelon::testing
