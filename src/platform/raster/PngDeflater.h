#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vexelon {

// The zlib stream of a PNG's filtered rows, made for flat art: a row is matched only against the
// pixel before (flat runs, repeating residuals) and the row above (rows the filter left alike),
// and every block gets its own Huffman codes. That misses what a general match search would find
// but costs a few compares a byte, where zlib's fastest level spends most of its time. The stream
// is standard; any inflater reads it.
class PngDeflater {
 public:
  // rowBytes: a filtered row, its filter byte included; pixelBytes: 1 to 4.
  PngDeflater(size_t rowBytes, size_t pixelBytes);

  // Where the next filtered row goes, rowBytes long; addRow() takes it.
  uint8_t* nextRow() { return _rows.data() + (_current ? _rowBytes : 0); }
  void addRow();
  // Ends the stream; no rows after it.
  void finish();

  // The compressed bytes made so far and not yet taken; consume(n) takes the first n.
  std::span<const uint8_t> output() const { return {_out.data(), _outSize}; }
  void consume(size_t n);

 private:
  void flushBlock(bool last);
  uint8_t* room(size_t bytes);

  size_t _rowBytes;
  size_t _pixelBytes;
  // The row being compressed and the row above, which matches reach back into; they trade
  // places after each row.
  std::vector<uint8_t> _rows;
  bool _current = false;
  bool _firstRow = true;
  uint32_t _adler = 1;

  // One block's symbols: literals (< 256) and matches (length << 16 | distance code slot).
  std::vector<uint32_t> _tokens;
  size_t _tokenCount = 0;
  std::vector<uint32_t> _litFreq;
  std::vector<uint32_t> _distFreq;

  // Grown, never shrunk: the first _outSize bytes are made.
  std::vector<uint8_t> _out;
  size_t _outSize = 0;
  uint64_t _bits = 0;
  int _bitCount = 0;
};

}  // namespace vexelon
