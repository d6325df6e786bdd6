// PNG through libpng, reading from memory.
//
// libpng reports errors by longjmp. Everything that must survive one lives in a Job owned by
// the caller; the frame that calls setjmp holds nothing that needs destroying. Every format
// libpng reads ends up as 8-bit BGRA rows written straight into the picture: palettes, gray
// and tRNS expanded, 16 bits cut to 8 (no gamma correction: stored values are kept).

#include "platform/raster/PngDecoder.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstring>
#include <string>

namespace vexelon::png {

namespace {

constexpr std::array<uint8_t, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libpng's largest width or height (2^31 - 1).
constexpr uint32_t MAX_SIDE = 0x7FFFFFFF;

// Ancillary chunks (text, profiles) larger than this are dropped rather than inflated.
constexpr png_alloc_size_t MAX_CHUNK_BYTES = png_alloc_size_t{32} << 20;

// Deflate packs at most 258 bytes into two bits, so no compressed stream expands more than
// 1032 times: a file shorter than its pixels' share of that is truncated, whatever it holds.
constexpr uint64_t MAX_DEFLATE_RATIO = 1032;

struct Job {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
  std::string error;
  bool refused = false;  // the size check failed; error holds our own message
  BitmapData bmp;
};

void onError(png_structp png, png_const_charp message) {
  static_cast<Job*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep out, size_t n) {
  Job* job = static_cast<Job*>(png_get_io_ptr(png));
  if (job->bytes.size() - job->pos < n) png_error(png, "the data ends early");
  std::memcpy(out, job->bytes.data() + job->pos, n);
  job->pos += n;
}

bool sizeAllowed(Job* job, png_uint_32 width, png_uint_32 height) {
  const Status s = BitmapData::checkSize(width, height);
  if (s.ok()) return true;
  job->error = s.error().message;
  job->refused = true;
  return false;
}

// Whether the whole file could hold the image data the header declares, so that a header
// alone does not get a picture allocated. Filter bytes and interlacing only add to the
// pixels' own bits, and the size is capped, so nothing here overflows.
bool dataCanFit(const Job* job, png_uint_32 width, png_uint_32 height, int channels, int bitDepth) {
  const uint64_t pixelBytes = uint64_t{width} * height * static_cast<uint64_t>(channels) *
                              static_cast<uint64_t>(bitDepth) / 8;
  return (uint64_t{job->bytes.size()} + 1) * MAX_DEFLATE_RATIO >= pixelBytes;
}

// Kept out of run() so that no object with a destructor is alive there when libpng jumps.
bool allocate(Job* job, png_uint_32 width, png_uint_32 height, bool transparent) {
  Result<BitmapData> bmp =
      BitmapData::create(static_cast<int>(width), static_cast<int>(height), transparent, 0);
  if (!bmp) return false;
  job->bmp = std::move(bmp).value();
  return true;
}

// Reads the whole image into job->bmp; false on any error, with job->error set.
bool run(png_structp png, png_infop info, Job* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  // Our own cap is on the pixel count, checked below before anything large is allocated.
  png_set_user_limits(png, MAX_SIDE, MAX_SIDE);
  png_set_chunk_malloc_max(png, MAX_CHUNK_BYTES);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (!sizeAllowed(job, width, height)) return false;
  if (!dataCanFit(job, width, height, png_get_channels(png, info), bitDepth)) {
    png_error(png, "the file is too short to hold the pixels its header declares");
  }
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const bool transparent = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;

  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (hasTrns) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_strip_16(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if (!transparent) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);  // little-endian B, G, R, A bytes are 0xAARRGGBB words
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected row layout");

  if (!allocate(job, width, height, transparent)) png_error(png, "out of memory");
  auto* base = reinterpret_cast<png_bytep>(job->bmp.pixels().data());
  // Row by row: a list of row pointers could outweigh the picture itself for a tall thin one.
  // Interlaced passes each fill in their share of the same rows.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, base + size_t{y} * width * 4, nullptr);
    }
  }
  // The chunks after the image must be there and sound too: a missing end means truncation.
  png_read_end(png, nullptr);
  return true;
}

uint32_t readBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Whether every chunk up to the end chunk lies within the data. libpng allocates a chunk's
// declared length before reading it and only warns about lengths over its limits, so a few
// bytes declaring a 2 GB chunk would get 2 GB; such a chunk can never be read whole anyway.
bool chunksFit(std::span<const uint8_t> bytes) {
  for (size_t pos = SIGNATURE.size(); pos + 8 <= bytes.size();) {
    const uint32_t length = readBigEndian32(&bytes[pos]);
    if (length > bytes.size() - pos - 8) return false;
    if (std::memcmp(&bytes[pos + 4], "IEND", 4) == 0) break;
    pos += size_t{length} + 12;
  }
  return true;
}

}  // namespace

bool hasSignature(std::span<const uint8_t> bytes) {
  return bytes.size() >= SIGNATURE.size() &&
         std::memcmp(bytes.data(), SIGNATURE.data(), SIGNATURE.size()) == 0;
}

Result<ImageInfo> probe(std::span<const uint8_t> bytes) {
  // The signature, then IHDR: length 13, type, width, height, depth, colour type, ...
  constexpr size_t IHDR_END = 8 + 8 + 13;
  if (bytes.size() < IHDR_END || readBigEndian32(&bytes[8]) != 13 ||
      std::memcmp(&bytes[12], "IHDR", 4) != 0) {
    return makeError("cannot read the PNG header: it is missing or damaged");
  }
  const uint32_t width = readBigEndian32(&bytes[16]);
  const uint32_t height = readBigEndian32(&bytes[20]);
  const uint8_t colorType = bytes[25];
  if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE) {
    return makeError("cannot read the PNG header: it declares an invalid size");
  }
  bool transparent = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
  // tRNS, when present, comes before the image data.
  for (size_t pos = IHDR_END + 4; !transparent && pos + 8 <= bytes.size();) {
    const uint32_t length = readBigEndian32(&bytes[pos]);
    const uint8_t* type = &bytes[pos + 4];
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "tRNS", 4) == 0) transparent = true;
    if (length > bytes.size()) break;
    pos += size_t{length} + 12;
  }
  return ImageInfo{ImageFormat::Png, static_cast<int>(width), static_cast<int>(height),
                   transparent};
}

Result<BitmapData> decode(std::span<const uint8_t> bytes) {
  // A size over the cap says more than whatever else is wrong with such a file.
  if (Result<ImageInfo> info = probe(bytes); info.ok()) {
    if (Status s = BitmapData::checkSize(info->width, info->height); !s) {
      return makeError("cannot decode the PNG: " + s.error().message);
    }
  }
  if (!chunksFit(bytes)) {
    return makeError("the PNG is truncated or corrupt: a chunk runs past the end of the data");
  }
  Job job;
  job.bytes = bytes;
  png_structp pngPtr = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
  if (pngPtr == nullptr) return makeError("cannot start the PNG decoder");
  png_infop info = png_create_info_struct(pngPtr);
  if (info == nullptr) {
    png_destroy_read_struct(&pngPtr, nullptr, nullptr);
    return makeError("cannot start the PNG decoder");
  }
  png_set_read_fn(pngPtr, &job, onRead);
  const bool ok = run(pngPtr, info, &job);
  png_destroy_read_struct(&pngPtr, &info, nullptr);
  if (!ok) {
    if (job.refused) return makeError("cannot decode the PNG: " + job.error);
    return makeError("the PNG is truncated or corrupt: " + job.error);
  }
  return std::move(job.bmp);
}

std::span<const uint8_t> exifTiff(std::span<const uint8_t> bytes) {
  if (!hasSignature(bytes)) return {};
  // The chunk belongs before the pixels, but writers that add it afterwards put it after them.
  for (size_t pos = SIGNATURE.size(); pos + 12 <= bytes.size();) {
    const uint32_t length = readBigEndian32(&bytes[pos]);
    if (length > bytes.size() - pos - 12) return {};
    const uint8_t* type = &bytes[pos + 4];
    if (std::memcmp(type, "eXIf", 4) == 0) {
      std::span<const uint8_t> tiff = bytes.subspan(pos + 8, length);
      // Some writers keep the JPEG segment's "Exif\0\0" in front of the TIFF header.
      static constexpr uint8_t EXIF_ID[] = {'E', 'x', 'i', 'f', 0, 0};
      if (tiff.size() >= sizeof EXIF_ID && std::memcmp(tiff.data(), EXIF_ID, sizeof EXIF_ID) == 0) {
        tiff = tiff.subspan(sizeof EXIF_ID);
      }
      return tiff;
    }
    if (std::memcmp(type, "IEND", 4) == 0) return {};
    pos += size_t{length} + 12;
  }
  return {};
}

}  // namespace vexelon::png
