// HEIF (and AVIF, its AV1 sibling) through libheif, reading the primary picture only.
//
// libheif applies the picture's own transforms (irot, imir, clap) while decoding, so the
// picture comes out upright; the EXIF orientation such a file may also carry describes the
// same turn and must not be applied a second time.
//
// The size in the header is checked before decoding, and so are the sizes the coded data
// declares, which libheif does not compare with the header's before the codec allocates them.
// The decoded picture must still match the header: whatever else comes out is not the picture
// the header promised. Decoding is strict, so what
// the codec notices is an error; HEVC and AV1 carry no checksum, though, so damage inside the
// coded data may still decode to a damaged, but whole, picture.

#include "platform/raster/HeifDecoder.h"

#include <dav1d/dav1d.h>
#include <dlfcn.h>
#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/raster/HeifCodedSize.h"

// libheif decodes AV1 with dav1d and lets it keep its default logger, which writes what it
// finds wrong in a damaged picture straight to standard error, around our own one-line error.
// libheif has no setting for that, so the defaults dav1d hands out are taken here, on their
// way to libheif, and given no logger. Where libheif does not come through here (a dav1d
// loaded as a plugin of its own), dav1d only stays talkative.
extern "C" void dav1d_default_settings(Dav1dSettings* settings) {
  using Defaults = void (*)(Dav1dSettings*);
  static const auto dav1dDefaults =
      reinterpret_cast<Defaults>(::dlsym(RTLD_NEXT, "dav1d_default_settings"));
  if (dav1dDefaults != nullptr) dav1dDefaults(settings);
  settings->logger.callback = nullptr;
}

namespace vexelon::heif {

namespace {

// Brands of files that may hold a still picture libheif can read: HEVC stills, the generic
// HEIF brands, AVIF; and their sequences, which are read when they keep a still primary
// picture beside the track.
constexpr std::array<const char*, 12> BRANDS = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                                "hevm", "hevs", "mif1", "msf1", "avif", "avis"};

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

uint32_t readBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

Error failure(const heif_error& e) {
  std::string why = e.message != nullptr ? e.message : "unknown error";
  while (!why.empty() && std::isspace(static_cast<unsigned char>(why.back()))) why.pop_back();
  if (e.subcode == heif_suberror_Security_limit_exceeded) {
    return makeError("cannot decode the HEIF: the picture is too large (" + why + ")");
  }
  if (e.subcode == heif_suberror_No_meta_box) {
    return makeError("the HEIF is truncated or corrupt: it holds no readable still picture");
  }
  if (e.code == heif_error_Unsupported_feature || e.code == heif_error_Unsupported_filetype) {
    return makeError("cannot decode the HEIF: not supported (" + why + ")");
  }
  return makeError("the HEIF is truncated or corrupt: " + why);
}

// The file opened, with its primary picture. Both are kept: the handle refers to the context,
// and the context reads straight from the caller's bytes.
struct Opened {
  std::unique_ptr<heif_context, ContextFree> context;
  std::unique_ptr<heif_image_handle, HandleRelease> handle;
  int width = 0;  // as shown: after the picture's own transforms
  int height = 0;
  bool transparent = false;
};

Result<Opened> open(std::span<const uint8_t> bytes) {
  Opened o;
  o.context.reset(heif_context_alloc());
  if (!o.context) return makeError("cannot start the HEIF decoder");
  heif_error e = heif_context_read_from_memory_without_copy(o.context.get(), bytes.data(),
                                                            bytes.size(), nullptr);
  if (e.code != heif_error_Ok) return failure(e);
  heif_image_handle* handle = nullptr;
  e = heif_context_get_primary_image_handle(o.context.get(), &handle);
  if (e.code != heif_error_Ok) return failure(e);
  o.handle.reset(handle);
  o.width = heif_image_handle_get_width(handle);
  o.height = heif_image_handle_get_height(handle);
  o.transparent = heif_image_handle_has_alpha_channel(handle) != 0;
  return o;
}

inline uint8_t unpremultiplied(uint32_t c, uint32_t a) {
  if (a == 0) return 0;
  const uint32_t v = (c * 255 + a / 2) / a;
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

}  // namespace

bool hasSignature(std::span<const uint8_t> bytes) {
  // The ftyp box: size, "ftyp", major brand, minor version, compatible brands.
  if (bytes.size() < 16 || std::memcmp(&bytes[4], "ftyp", 4) != 0) return false;
  const size_t boxEnd = std::min<size_t>(readBigEndian32(bytes.data()), bytes.size());
  auto known = [&](size_t at) {
    for (const char* brand : BRANDS) {
      if (std::memcmp(&bytes[at], brand, 4) == 0) return true;
    }
    return false;
  };
  if (known(8)) return true;
  for (size_t at = 16; at + 4 <= boxEnd; at += 4) {
    if (known(at)) return true;
  }
  return false;
}

Result<ImageInfo> probe(std::span<const uint8_t> bytes) {
  Result<Opened> o = open(bytes);
  if (!o) return o.error();
  return ImageInfo{ImageFormat::Heif, o->width, o->height, o->transparent};
}

Result<BitmapData> decode(std::span<const uint8_t> bytes) {
  Result<Opened> o = open(bytes);
  if (!o) return o.error();
  const heif_image_handle* handle = o->handle.get();
  // The coded size comes before the transforms; it is what the codec allocates.
  for (const auto& [w, h] :
       {std::pair{o->width, o->height}, std::pair{heif_image_handle_get_ispe_width(handle),
                                                  heif_image_handle_get_ispe_height(handle)}}) {
    if (Status s = BitmapData::checkSize(w, h); !s) {
      return makeError("cannot decode the HEIF: " + s.error().message);
    }
  }
  if (Status s = checkCodedSizes(bytes); !s) return s.error();

  const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  if (!options) return makeError("cannot start the HEIF decoder");
  options->ignore_transformations = 0;
  options->convert_hdr_to_8bit = 1;
  options->strict_decoding = 1;
  heif_image* raw = nullptr;
  const heif_error e = heif_decode_image(
      handle, &raw, heif_colorspace_RGB,
      o->transparent ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
  const std::unique_ptr<heif_image, ImageRelease> image(raw);
  if (e.code != heif_error_Ok) return failure(e);
  if (!image) return makeError("the HEIF is truncated or corrupt: no picture was decoded");

  const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (w != o->width || h != o->height) {
    return makeError("the HEIF is truncated or corrupt: its header declares " +
                     std::to_string(o->width) + " x " + std::to_string(o->height) +
                     " pixels but the picture decodes to " + std::to_string(w) + " x " +
                     std::to_string(h));
  }
  if (heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8) {
    return makeError("cannot decode the HEIF: not supported (its samples are not 8-bit)");
  }
  const int channels = o->transparent ? 4 : 3;
  int stride = 0;
  const uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (plane == nullptr || stride < w * channels) {
    return makeError("the HEIF is truncated or corrupt: the picture has no pixels");
  }

  Result<BitmapData> bmp = BitmapData::create(w, h, o->transparent, 0);
  if (!bmp) return bmp.error();
  const bool premultiplied = o->transparent && heif_image_is_premultiplied_alpha(image.get()) != 0;
  uint32_t* out = bmp->pixels().data();
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = plane + static_cast<size_t>(y) * static_cast<size_t>(stride);
    for (int x = 0; x < w; ++x, p += channels, ++out) {
      uint32_t r = p[0], g = p[1], b = p[2];
      const uint32_t a = channels == 4 ? p[3] : 0xFF;
      if (premultiplied) {
        r = unpremultiplied(r, a);
        g = unpremultiplied(g, a);
        b = unpremultiplied(b, a);
      }
      *out = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return bmp;
}

}  // namespace vexelon::heif
