#include "platform/raster/PngStream.h"

#include <zlib.h>

#include <array>
#include <cstring>

#include "platform/raster/PngDeflater.h"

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

// Without branches and in 16 bits, so that the compiler does many bytes at once.
inline uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
  const auto toB = static_cast<int16_t>(b - c);  // p - a, where p = a + b - c
  const auto toA = static_cast<int16_t>(a - c);  // p - b
  const auto pa = static_cast<int16_t>(toB < 0 ? -toB : toB);
  const auto pb = static_cast<int16_t>(toA < 0 ? -toA : toA);
  const auto sum = static_cast<int16_t>(toA + toB);
  const auto pc = static_cast<int16_t>(sum < 0 ? -sum : sum);
  const uint8_t bc = pb <= pc ? b : c;
  return pa <= pb && pa <= pc ? a : bc;
}

// Paeth on every row: inside a flat triangle it leaves zeros, across a gradient small residuals,
// and it has no weak spot as Sub (vertical edges) and Up (horizontal ones) have. Choosing per
// row gained under one per cent at three times the filtering.
void filterRow(const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, uint8_t* out) {
  constexpr uint8_t PAETH = 4;
  out[0] = PAETH;
  uint8_t* f = out + 1;
  for (size_t i = 0; i < bpp; ++i) f[i] = static_cast<uint8_t>(row[i] - above[i]);
  for (size_t i = bpp; i < n; ++i) {
    f[i] = static_cast<uint8_t>(row[i] - paeth(row[i - bpp], above[i], above[i - bpp]));
  }
}

// One row of 0xAARRGGBB pixels as RGB or RGBA bytes.
void packRow(std::span<const uint32_t> pixels, bool alpha, uint8_t* out) {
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

}  // namespace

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

  const size_t rowBytes = static_cast<size_t>(_width) * static_cast<size_t>(_channels);
  _row.assign(rowBytes, 0);
  _above.assign(rowBytes, 0);
  _deflater = std::make_unique<PngDeflater>(rowBytes + 1, static_cast<size_t>(_channels));
  return Ok{};
}

Status PngStream::drain(bool last) {
  const std::span<const uint8_t> out = _deflater->output();
  size_t from = 0;
  while (out.size() - from >= IDAT_BYTES || (last && out.size() > from)) {
    const size_t n = std::min(out.size() - from, IDAT_BYTES);
    if (Status s = emitChunk("IDAT", out.subspan(from, n)); !s) return s;
    from += n;
  }
  _deflater->consume(from);
  return Ok{};
}

Status PngStream::check(size_t rowBytes) {
  if (!_error.empty()) return makeError(_error);
  if (!_deflater) return fail("the stream was not started");
  if (_rows >= _height) return fail("more rows than the picture has");
  if (rowBytes != _row.size()) return fail("a row of the wrong length");
  return Ok{};
}

Status PngStream::writeRow(std::span<const uint8_t> row) {
  if (Status s = check(row.size()); !s) return s;
  std::memcpy(_row.data(), row.data(), row.size());
  return addRow();
}

Status PngStream::writePixels(std::span<const uint32_t> pixels) {
  if (Status s = check(pixels.size() * static_cast<size_t>(_channels)); !s) return s;
  if (_channels != 3 && _channels != 4) return fail("pixels for a gray picture");
  packRow(pixels, _channels == 4, _row.data());
  return addRow();
}

Status PngStream::addRow() {
  filterRow(_row.data(), _above.data(), _row.size(), static_cast<size_t>(_channels),
            _deflater->nextRow());
  std::swap(_row, _above);
  ++_rows;
  _deflater->addRow();
  return drain(false);
}

Status PngStream::finish() {
  if (!_error.empty()) return makeError(_error);
  if (!_deflater) return fail("the stream was not started");
  if (_rows < _height) {
    return fail("only " + std::to_string(_rows) + " of " + std::to_string(_height) +
                " rows were written");
  }
  _deflater->finish();
  if (Status s = drain(true); !s) return s;
  if (Status s = emitChunk("IEND", {}); !s) return s;
  _deflater.reset();
  return Ok{};
}

}  // namespace vexelon
