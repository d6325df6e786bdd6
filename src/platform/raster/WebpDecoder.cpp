// WebP through libwebp: still pictures with the simple decoder, animations through the
// demuxer's animation decoder, which composes frames on the canvas the file declares.
//
// Both decoders ask for the whole file: a truncated one is an error, never the part that did
// arrive. The canvas size is checked before either decoder allocates anything; an animation
// decoder allocates two canvases, which the cap keeps within bounds too. Lossy WebP carries no
// checksum, so damage inside the coded data may decode to a damaged, but whole, picture.

#include "platform/raster/WebpDecoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>

namespace vexelon::webp {

namespace {

struct AnimDecoderDelete {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};
struct DemuxDelete {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

std::string statusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "it uses a feature this decoder does not support";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "the data ends early";
    default:
      return "the data is damaged";
  }
}

Result<WebPBitstreamFeatures> readFeatures(std::span<const uint8_t> bytes) {
  WebPBitstreamFeatures f;
  const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &f);
  if (status != VP8_STATUS_OK) {
    return makeError("cannot read the WebP header: " + statusText(status));
  }
  return f;
}

Error truncatedOrCorrupt(const std::string& why) {
  return makeError("the WebP is truncated or corrupt: " + why);
}

Result<BitmapData> decodeStill(std::span<const uint8_t> bytes, const WebPBitstreamFeatures& f) {
  Result<BitmapData> bmp = BitmapData::create(f.width, f.height, f.has_alpha != 0, 0);
  if (!bmp) return bmp.error();
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return makeError("cannot start the WebP decoder");
  // Little-endian B, G, R, A bytes are 0xAARRGGBB words, straight into the picture; without
  // alpha in the file libwebp writes 255.
  static_assert(std::endian::native == std::endian::little);
  config.output.colorspace = MODE_BGRA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(bmp->pixels().data());
  config.output.u.RGBA.stride = f.width * 4;
  config.output.u.RGBA.size = bmp->pixels().size() * 4;
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);  // frees nothing of ours: the memory is external
  if (status != VP8_STATUS_OK) return truncatedOrCorrupt(statusText(status));
  return bmp;
}

Result<BitmapData> decodeFirstFrame(std::span<const uint8_t> bytes,
                                    const WebPBitstreamFeatures& f) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return makeError("cannot start the WebP decoder");
  options.color_mode = MODE_BGRA;  // unpremultiplied, as our pictures are
  options.use_threads = 0;
  const WebPData data{bytes.data(), bytes.size()};
  const std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> decoder(
      WebPAnimDecoderNew(&data, &options));
  if (!decoder) return truncatedOrCorrupt("the animation cannot be read");
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info) ||
      info.canvas_width != static_cast<uint32_t>(f.width) ||
      info.canvas_height != static_cast<uint32_t>(f.height)) {
    return truncatedOrCorrupt("the animation's canvas does not match its header");
  }
  uint8_t* frame = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || frame == nullptr) {
    return truncatedOrCorrupt("the first frame cannot be decoded");
  }
  const bool transparent = f.has_alpha != 0;
  Result<BitmapData> bmp = BitmapData::create(f.width, f.height, transparent, 0);
  if (!bmp) return bmp.error();
  std::memcpy(bmp->pixels().data(), frame, bmp->pixels().size() * 4);
  // The canvas starts see-through; an opaque animation whose first frame leaves part of it
  // uncovered shows black there.
  if (!transparent) {
    for (uint32_t& p : bmp->pixels()) p |= 0xFF000000u;
  }
  return bmp;
}

}  // namespace

bool hasSignature(std::span<const uint8_t> bytes) {
  return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
         std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

Result<ImageInfo> probe(std::span<const uint8_t> bytes) {
  Result<WebPBitstreamFeatures> f = readFeatures(bytes);
  if (!f) return f.error();
  return ImageInfo{ImageFormat::Webp, f->width, f->height, f->has_alpha != 0};
}

Result<BitmapData> decode(std::span<const uint8_t> bytes) {
  Result<WebPBitstreamFeatures> f = readFeatures(bytes);
  if (!f) return f.error();
  if (Status s = BitmapData::checkSize(f->width, f->height); !s) {
    return makeError("cannot decode the WebP: " + s.error().message);
  }
  return f->has_animation ? decodeFirstFrame(bytes, *f) : decodeStill(bytes, *f);
}

std::span<const uint8_t> exifTiff(std::span<const uint8_t> bytes) {
  if (!hasSignature(bytes)) return {};
  const WebPData data{bytes.data(), bytes.size()};
  const std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&data));
  if (!demux) return {};
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) return {};
  // The chunk points into bytes, so the view outlives the demuxer.
  std::span<const uint8_t> tiff(chunk.chunk.bytes, chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  // The format wants the TIFF header first; some writers keep the JPEG segment's "Exif\0\0".
  static constexpr uint8_t EXIF_ID[] = {'E', 'x', 'i', 'f', 0, 0};
  if (tiff.size() >= sizeof EXIF_ID && std::memcmp(tiff.data(), EXIF_ID, sizeof EXIF_ID) == 0) {
    tiff = tiff.subspan(sizeof EXIF_ID);
  }
  return tiff;
}

}  // namespace vexelon::webp
