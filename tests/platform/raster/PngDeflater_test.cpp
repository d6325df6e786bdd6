/*
 * Feeds rows of bytes to the deflater and lets zlib inflate the result, which has to equal the
 * input. For each row roundTrip fills the buffer from nextRow, calls addRow, and takes and
 * consumes the output so far; finish then yields the rest. The cases are chosen for the extremes
 * of the format, such as long matches, data that does not compress and very uneven byte counts.
 */
#include "platform/raster/PngDeflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vexelon {
namespace {

// zlib's inflater takes our stream back to the very bytes given.
std::vector<uint8_t> roundTrip(const std::vector<uint8_t>& data, size_t rowBytes,
                               size_t pixelBytes) {
  PngDeflater deflater(rowBytes, pixelBytes);
  std::vector<uint8_t> stream;
  // The data has to be a whole number of rows, since each round copies rowBytes bytes.
  for (size_t at = 0; at < data.size(); at += rowBytes) {
    std::copy_n(data.begin() + static_cast<ptrdiff_t>(at), rowBytes, deflater.nextRow());
    deflater.addRow();
    stream.insert(stream.end(), deflater.output().begin(), deflater.output().end());
    deflater.consume(deflater.output().size());
  }
  deflater.finish();
  stream.insert(stream.end(), deflater.output().begin(), deflater.output().end());
  // One spare byte, so that a stream with one byte too many shows up as a longer result.
  std::vector<uint8_t> back(data.size() + 1);
  uLongf size = back.size();
  const int rc = uncompress(back.data(), &size, stream.data(), stream.size());
  EXPECT_EQ(rc, Z_OK) << "not a valid zlib stream";
  // A broken stream comes back empty, so the caller's comparison fails too.
  back.resize(rc == Z_OK ? size : 0);
  return back;
}

TEST(PngDeflater, ZlibInflatesEveryStreamToItsRows) {
  // The fixed seed repeats the same noise and shuffle on each run.
  std::mt19937 random(5);
  struct Case {
    std::string name;
    size_t rowBytes;
    size_t pixelBytes;
    size_t rows;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  const auto add = [&](std::string name, size_t rowBytes, size_t pixelBytes, size_t rows,
                       auto byteAt) {
    Case c{std::move(name), rowBytes, pixelBytes, rows, std::vector<uint8_t>(rowBytes * rows)};
    for (size_t i = 0; i < c.data.size(); ++i) c.data[i] = byteAt(i);
    cases.push_back(std::move(c));
  };
  add("zeros: the longest matches", 3001, 3, 40, [](size_t) { return uint8_t{0}; });
  add("noise: literals only", 1201, 4, 90, [&](size_t) { return uint8_t(random()); });
  add("rows alike", 801, 3, 50, [](size_t i) { return uint8_t((i % 801) * 7); });
  // A row is longer than deflate's window of 32768 bytes, so no match can reach the same place in
  // the row above.
  add("rows over 32 KB", 33001, 3, 4, [](size_t i) { return uint8_t(i % 3001 < 2000 ? 1 : i); });
  add("one byte a pixel", 65, 1, 300, [](size_t i) { return uint8_t(i / 5 % 4 == 0 ? i : 9); });
  add("a single byte", 1, 1, 1, [](size_t) { return uint8_t{42}; });
  // Byte values as often as the first 26 Fibonacci numbers, shuffled, in one row (one block, no
  // row above): the skew that makes Huffman codes deeper than deflate's 15 bits, to be cut down.
  std::vector<uint8_t> skewed;
  uint32_t a = 1;
  uint32_t b = 1;
  for (uint8_t v = 0; v < 26; ++v) {
    // The counts run 1, 1, 2, 3, 5 and so on up to 121393.
    skewed.insert(skewed.end(), a, static_cast<uint8_t>(v * 9));
    const uint32_t next = a + b;
    a = b;
    b = next;
  }
  std::shuffle(skewed.begin(), skewed.end(), random);
  cases.push_back({"skewed beyond 15-bit codes", skewed.size(), 4, 1, skewed});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(roundTrip(c.data, c.rowBytes, c.pixelBytes), c.data);
  }
}

}  // namespace
}  // namespace vexelon
