// JPEG through libjpeg-turbo's TurboJPEG API.
//
// Any failure, warnings included, is an error: a truncated or damaged stream makes libjpeg fill
// the missing rows with gray and only warn, and that picture must not pass for the photo. The
// few warnings about data that did decode completely (padding before the end marker, an unknown
// JFIF revision, an unusable ICC profile) are accepted, since ordinary cameras write them.
//
// CMYK and YCCK files are read as CMYK and converted here, taking the channels as stored
// inverted, the way Adobe applications write them (as nearly every CMYK JPEG is).

#include "platform/raster/JpegDecoder.h"

#include <turbojpeg.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>

namespace vexelon::jpeg {

namespace {

struct HandleCloser {
  void operator()(void* h) const { tjDestroy(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

bool isBenignWarning(const char* message) {
  static constexpr const char* BENIGN[] = {
      "extraneous bytes before marker 0xd9",
      "unknown JFIF revision number",
      "bad ICC marker",
      "Unknown Adobe color transform code",
  };
  for (const char* b : BENIGN) {
    if (std::strstr(message, b) != nullptr) return true;
  }
  return false;
}

struct Header {
  int width = 0;
  int height = 0;
  int colorspace = 0;
};

Result<Header> readHeader(tjhandle h, std::span<const uint8_t> bytes) {
  Header hd;
  int subsamp = 0;
  if (tjDecompressHeader3(h, bytes.data(), static_cast<unsigned long>(bytes.size()), &hd.width,
                          &hd.height, &subsamp, &hd.colorspace) != 0) {
    return makeError(std::string("cannot read the JPEG header: ") + tjGetErrorStr2(h));
  }
  // A stream of tables alone succeeds without reporting any image; so does one cut off early.
  if (hd.width < 1 || hd.height < 1) {
    return makeError("cannot read the JPEG header: the data holds no image (it may be truncated)");
  }
  return hd;
}

// The frame marker, found by walking the segments before the first scan; 0 when there is none
// there.
uint8_t frameMarker(std::span<const uint8_t> bytes) {
  size_t pos = 2;  // after the start of image
  while (pos + 4 <= bytes.size()) {
    if (bytes[pos] != 0xFF) return 0;
    const uint8_t marker = bytes[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 0;  // a scan or the end, and no frame yet
    const bool isFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (isFrame) return marker;
    pos += 2 + ((size_t{bytes[pos + 2]} << 8) | bytes[pos + 3]);
  }
  return 0;
}

// Whether the data could hold the picture the header declares, so that a header alone does not
// get a picture allocated. A Huffman code takes at least a bit, and every scan codes each
// 8 x 8 block of its components with at least one; the smallest component, subsampled at most
// four times each way, has a block for every 32 x 32 pixels. Arithmetic coding can pack many
// blocks into a bit, so its frames are not judged.
bool dataCanFit(std::span<const uint8_t> bytes, int width, int height) {
  const uint8_t frame = frameMarker(bytes);
  const bool huffman = frame >= 0xC0 && frame <= 0xC3;
  if (!huffman) return true;
  const uint64_t blocks =
      (static_cast<uint64_t>(width) + 31) / 32 * ((static_cast<uint64_t>(height) + 31) / 32);
  return uint64_t{bytes.size()} * 8 >= blocks;
}

// Real encoders write at most a few dozen scans (libjpeg's own progressions take 10); every
// scan of a progressive picture costs a pass over all its coefficients, so a small file that
// repeats one scan hundreds of times would keep the decoder busy for seconds.
constexpr int MAX_SCANS = 100;

// The start-of-scan markers up to the end of the image, counted without decoding.
int scanCount(std::span<const uint8_t> bytes) {
  int scans = 0;
  size_t pos = 2;  // after the start of image
  while (pos + 1 < bytes.size()) {
    if (bytes[pos] != 0xFF) {  // entropy-coded data
      ++pos;
      continue;
    }
    const uint8_t marker = bytes[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    // A stuffed zero, a restart marker, or the arithmetic coder's temporary marker.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    if (marker == 0xD9 || pos + 4 > bytes.size()) break;
    if (marker == 0xDA) ++scans;
    pos += 2 + ((size_t{bytes[pos + 2]} << 8) | bytes[pos + 3]);
  }
  return scans;
}

inline uint32_t invertedCmykToArgb(const uint8_t* cmyk) {
  const uint32_t k = cmyk[3];
  const uint32_t r = (cmyk[0] * k + 127) / 255;
  const uint32_t g = (cmyk[1] * k + 127) / 255;
  const uint32_t b = (cmyk[2] * k + 127) / 255;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace

bool hasSignature(std::span<const uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

Result<ImageInfo> probe(std::span<const uint8_t> bytes) {
  const Handle h(tjInitDecompress());
  if (!h) return makeError("cannot start the JPEG decoder");
  Result<Header> hd = readHeader(h.get(), bytes);
  if (!hd) return hd.error();
  return ImageInfo{ImageFormat::Jpeg, hd->width, hd->height, false};
}

namespace {

// The decode itself, at the size the scaling factor makes of the header's.
Result<BitmapData> decodeScaled(tjhandle h, std::span<const uint8_t> bytes, const Header& hd,
                                tjscalingfactor factor) {
  const int w = TJSCALED(hd.width, factor);
  const int hgt = TJSCALED(hd.height, factor);
  if (Status s = BitmapData::checkSize(w, hgt); !s) {
    return makeError("cannot decode the JPEG: " + s.error().message);
  }
  if (!dataCanFit(bytes, hd.width, hd.height)) {
    return makeError(
        "the JPEG is truncated or corrupt: the file is too short to hold the pixels its header "
        "declares");
  }
  if (const int scans = scanCount(bytes); scans > MAX_SCANS) {
    return makeError("cannot decode the JPEG: it has " + std::to_string(scans) +
                     " scans, more than the " + std::to_string(MAX_SCANS) + " any encoder writes");
  }
  Result<BitmapData> bmp = BitmapData::create(w, hgt, false, 0);
  if (!bmp) return bmp.error();

  const bool cmyk = hd.colorspace == TJCS_CMYK || hd.colorspace == TJCS_YCCK;
  // Little-endian BGRA bytes are 0xAARRGGBB words; CMYK also takes 4 bytes a pixel, so both
  // decode straight into the picture.
  static_assert(std::endian::native == std::endian::little);
  auto* out = reinterpret_cast<unsigned char*>(bmp->pixels().data());
  // Our own cap on the scans is lower; libjpeg-turbo's (500) stays as a second guard.
  const int flags = TJFLAG_LIMITSCANS;
  // Asked for exactly the scaled size, the decompressor picks exactly this factor.
  if (tjDecompress2(h, bytes.data(), static_cast<unsigned long>(bytes.size()), out, w, 0, hgt,
                    cmyk ? TJPF_CMYK : TJPF_BGRA, flags) != 0) {
    const char* message = tjGetErrorStr2(h);
    if (tjGetErrorCode(h) != TJERR_WARNING || !isBenignWarning(message)) {
      return makeError(std::string("the JPEG is truncated or corrupt: ") + message);
    }
  }
  if (cmyk) {
    for (uint32_t& p : bmp->pixels()) {
      uint8_t c[4];
      std::memcpy(c, &p, 4);
      p = invertedCmykToArgb(c);
    }
  }
  return bmp;
}

}  // namespace

Result<BitmapData> decode(std::span<const uint8_t> bytes) {
  const Handle h(tjInitDecompress());
  if (!h) return makeError("cannot start the JPEG decoder");
  Result<Header> hd = readHeader(h.get(), bytes);
  if (!hd) return hd.error();
  return decodeScaled(h.get(), bytes, *hd, tjscalingfactor{1, 1});
}

Result<BitmapData> decodeAtLeast(std::span<const uint8_t> bytes, int minWidth, int minHeight) {
  const Handle h(tjInitDecompress());
  if (!h) return makeError("cannot start the JPEG decoder");
  Result<Header> hd = readHeader(h.get(), bytes);
  if (!hd) return hd.error();
  // The DCT can leave out the finer frequencies: 1/8 of the size costs a fraction of the work.
  tjscalingfactor best{1, 1};
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; factors != nullptr && i < count; ++i) {
    const tjscalingfactor f = factors[i];
    if (f.num >= f.denom) continue;  // enlargements are not what this is for
    if (TJSCALED(hd->width, f) < minWidth || TJSCALED(hd->height, f) < minHeight) continue;
    if (f.num * best.denom < best.num * f.denom) best = f;
  }
  return decodeScaled(h.get(), bytes, *hd, best);
}

}  // namespace vexelon::jpeg
