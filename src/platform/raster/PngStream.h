#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Result.h"

namespace vexelon {

class PngDeflater;

// A PNG made row by row, its bytes handed to `out` as they are made: the signature and header
// at start(), the compressed rows as they fill a chunk, the rest at finish(). Bytes are 8-bit
// channels in PNG order (gray, RGB or RGBA). After a failure every call gives the same error.
class PngStream {
 public:
  using Sink = std::function<Status(std::span<const uint8_t>)>;

  // channels: 1 gray, 3 RGB, 4 RGBA; the size must be valid (checked by the caller).
  PngStream(int width, int height, int channels, Sink out);
  ~PngStream();
  PngStream(const PngStream&) = delete;
  PngStream& operator=(const PngStream&) = delete;

  Status start();
  // The next row, width × channels bytes.
  Status writeRow(std::span<const uint8_t> row);
  // The next row as width 0xAARRGGBB pixels, for an RGB or RGBA stream.
  Status writePixels(std::span<const uint32_t> pixels);
  // Fails unless every row was written.
  Status finish();

 private:
  Status fail(std::string message);
  Status emitChunk(const char type[4], std::span<const uint8_t> data);
  Status check(size_t rowBytes);
  Status addRow();
  Status drain(bool last);

  int _width;
  int _height;
  int _channels;
  int _rows = 0;
  Sink _out;
  // The row being written and the one above it, trading places after each row.
  std::vector<uint8_t> _row;
  std::vector<uint8_t> _above;
  std::unique_ptr<PngDeflater> _deflater;
  std::string _error;
};

}  // namespace vexelon
