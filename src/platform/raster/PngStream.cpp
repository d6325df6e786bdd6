#include "platform/raster/PngStream.h"

#include <zlib.h>

#include <array>
#include <cstring>

namespace vexelon {

namespace {

// Chunks of about this many compressed bytes: few enough headers, small enough to stream.
constexpr size_t IDAT_BYTES = 1 << 18;

constexpr std::array<uint8_t, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void putBigEndian(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v >> 24);
  out[1] = static_cast<uint8_t>(v >> 16);
  out[2] = static_cast<uint8_t>(v >> 8);
  out[3] = static_cast<uint8_t>(v);
}

}  // namespace

struct PngStream::Deflater {
  z_stream z{};
  bool open = false;
  ~Deflater() {
    if (open) deflateEnd(&z);
  }
};

PngStream::PngStream(int width, int height, int channels, Sink out)
    : _width(width), _height(height), _channels(channels), _out(std::move(out)) {}

PngStream::~PngStream() = default;

Status PngStream::fail(std::string message) {
  if (_error.empty()) _error = "cannot write PNG: " + std::move(message);
  return makeError(_error);
}

Status PngStream::emitChunk(const char type[4], std::span<const uint8_t> data) {
  std::array<uint8_t, 8> head{};
  putBigEndian(head.data(), static_cast<uint32_t>(data.size()));
  std::memcpy(head.data() + 4, type, 4);
  uLong crc = crc32(0, head.data() + 4, 4);
  // A null buffer would restart the sum.
  if (!data.empty()) crc = crc32_z(crc, data.data(), data.size());
  std::array<uint8_t, 4> tail{};
  putBigEndian(tail.data(), static_cast<uint32_t>(crc));
  for (const std::span<const uint8_t> part :
       {std::span<const uint8_t>(head), data, std::span<const uint8_t>(tail)}) {
    if (part.empty()) continue;
    if (Status s = _out(part); !s) {
      _error = s.error().message;
      return s;
    }
  }
  return Ok{};
}

Status PngStream::start() {
  if (!_error.empty()) return makeError(_error);
  if (Status s = _out(SIGNATURE); !s) {
    _error = s.error().message;
    return s;
  }
  std::array<uint8_t, 13> ihdr{};
  putBigEndian(ihdr.data(), static_cast<uint32_t>(_width));
  putBigEndian(ihdr.data() + 4, static_cast<uint32_t>(_height));
  ihdr[8] = 8;  // bits per channel
  ihdr[9] = _channels == 1 ? 0 : _channels == 3 ? 2 : 6;
  // ihdr[10..12]: deflate, adaptive filters, no interlace: all 0.
  if (Status s = emitChunk("IHDR", ihdr); !s) return s;

  _deflater = std::make_unique<Deflater>();
  if (deflateInit2(&_deflater->z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) {
    return fail("out of memory");
  }
  _deflater->open = true;
  const size_t rowBytes = static_cast<size_t>(_width) * static_cast<size_t>(_channels);
  _previous.assign(rowBytes, 0);
  _filtered.resize(rowBytes + 1);
  _idat.resize(IDAT_BYTES);
  _deflater->z.next_out = _idat.data();
  _deflater->z.avail_out = static_cast<uInt>(_idat.size());
  return Ok{};
}

Status PngStream::drain(bool last) {
  z_stream& z = _deflater->z;
  for (;;) {
    const int rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_STREAM_ERROR) return fail("the compressor failed");
    if (z.avail_out == 0 || (last && rc == Z_STREAM_END)) {
      const size_t n = _idat.size() - z.avail_out;
      if (n > 0) {
        if (Status s = emitChunk("IDAT", std::span<const uint8_t>(_idat.data(), n)); !s) return s;
      }
      z.next_out = _idat.data();
      z.avail_out = static_cast<uInt>(_idat.size());
      if (last && rc == Z_STREAM_END) return Ok{};
      continue;
    }
    if (!last && z.avail_in == 0) return Ok{};
  }
}

Status PngStream::writeRow(std::span<const uint8_t> row) {
  if (!_error.empty()) return makeError(_error);
  if (!_deflater) return fail("the stream was not started");
  if (_rows >= _height) return fail("more rows than the picture has");
  if (row.size() != _previous.size()) return fail("a row of the wrong length");
  // Flat art repeats the row above more often than not; where it does the row turns into zeros.
  uint8_t* f = _filtered.data();
  f[0] = 2;  // Up
  for (size_t i = 0; i < row.size(); ++i) f[i + 1] = static_cast<uint8_t>(row[i] - _previous[i]);
  std::memcpy(_previous.data(), row.data(), row.size());
  ++_rows;
  _deflater->z.next_in = _filtered.data();
  _deflater->z.avail_in = static_cast<uInt>(_filtered.size());
  return drain(false);
}

Status PngStream::finish() {
  if (!_error.empty()) return makeError(_error);
  if (!_deflater) return fail("the stream was not started");
  if (_rows < _height) {
    return fail("only " + std::to_string(_rows) + " of " + std::to_string(_height) +
                " rows were written");
  }
  if (Status s = drain(true); !s) return s;
  if (Status s = emitChunk("IEND", {}); !s) return s;
  _deflater.reset();
  return Ok{};
}

void PngStream::packRow(std::span<const uint32_t> pixels, bool alpha, uint8_t* out) {
  if (alpha) {
    for (const uint32_t p : pixels) {
      out[0] = static_cast<uint8_t>(p >> 16);
      out[1] = static_cast<uint8_t>(p >> 8);
      out[2] = static_cast<uint8_t>(p);
      out[3] = static_cast<uint8_t>(p >> 24);
      out += 4;
    }
    return;
  }
  for (const uint32_t p : pixels) {
    out[0] = static_cast<uint8_t>(p >> 16);
    out[1] = static_cast<uint8_t>(p >> 8);
    out[2] = static_cast<uint8_t>(p);
    out += 3;
  }
}

}  // namespace vexelon
