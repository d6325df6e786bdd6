// libFuzzer target: any rows given to the PNG compressor come back the same through zlib's
// inflate. The first two bytes choose the row length (1–512 bytes after the filter byte) and
// the pixel size (1–4); the rest are the rows, the last one padded with zeros.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/raster/PngDeflater.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t rowBytes = 2 + data[0] % 512;  // the filter byte and at least one more
  const size_t pixelBytes = 1 + data[1] % 4;
  const uint8_t* in = data + 2;
  const size_t inSize = size - 2;
  const size_t rows = std::max<size_t>(1, (inSize + rowBytes - 1) / rowBytes);

  std::vector<uint8_t> expected(rows * rowBytes, 0);
  if (inSize > 0) std::memcpy(expected.data(), in, inSize);
  vexelon::PngDeflater deflater(rowBytes, pixelBytes);
  std::vector<uint8_t> stream;
  for (size_t r = 0; r < rows; ++r) {
    std::memcpy(deflater.nextRow(), expected.data() + r * rowBytes, rowBytes);
    deflater.addRow();
    const auto out = deflater.output();
    stream.insert(stream.end(), out.begin(), out.end());
    deflater.consume(out.size());
  }
  deflater.finish();
  const auto out = deflater.output();
  stream.insert(stream.end(), out.begin(), out.end());

  std::vector<uint8_t> back(expected.size() + 1);
  uLongf backSize = back.size();
  if (uncompress(back.data(), &backSize, stream.data(), stream.size()) != Z_OK) __builtin_trap();
  if (backSize != expected.size() || std::memcmp(back.data(), expected.data(), backSize) != 0) {
    __builtin_trap();
  }
  return 0;
}
