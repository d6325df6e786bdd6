// Deflate as RFC 1951 describes it, in the zlib wrapper of RFC 1950. Code lengths come from
// Moffat and Katajainen's in-place minimum-redundancy algorithm ("In-place calculation of
// minimum-redundancy codes", 1995), limited to deflate's maximum lengths by moving the deepest
// codes up, as in-place builders commonly do.
#include "platform/raster/PngDeflater.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vexelon {

namespace {

constexpr size_t MIN_MATCH = 4;  // a three-byte match costs about what three literals do
constexpr size_t MAX_MATCH = 258;
constexpr size_t MAX_DISTANCE = 32768;
// A block's codes follow its statistics; about a hundred bytes of header per block.
constexpr size_t BLOCK_TOKENS = 1 << 16;
constexpr int LIT_SYMBOLS = 286;
constexpr int DIST_SYMBOLS = 30;
constexpr int END_OF_BLOCK = 256;
// A token: a literal byte, or 256 + a match's length; above that, which distance (none for a
// literal, the pixel before, the row above).
constexpr uint32_t MATCH_BASE = 256;
constexpr int DISTANCE_SHIFT = 10;
constexpr uint32_t SYMBOL_MASK = (1U << DISTANCE_SHIFT) - 1;
constexpr size_t TOKEN_SYMBOLS = MATCH_BASE + MAX_MATCH + 1;

struct LengthCode {
  uint16_t symbol;
  uint8_t extraBits;
  uint16_t extra;
};

// Lengths 3 to 258 as their symbol and extra bits.
const std::array<LengthCode, MAX_MATCH + 1>& lengthCodes() {
  static const std::array<LengthCode, MAX_MATCH + 1> table = [] {
    std::array<LengthCode, MAX_MATCH + 1> t{};
    constexpr std::array<uint16_t, 29> BASE = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                               15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                               67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr std::array<uint8_t, 29> EXTRA = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    for (size_t code = 0; code < BASE.size(); ++code) {
      const size_t last = code + 1 < BASE.size() ? BASE[code + 1] - 1U : MAX_MATCH;
      for (size_t len = BASE[code]; len <= last && len <= MAX_MATCH; ++len) {
        t[len] = {static_cast<uint16_t>(257 + code), EXTRA[code],
                  static_cast<uint16_t>(len - BASE[code])};
      }
    }
    t[MAX_MATCH] = {285, 0, 0};
    return t;
  }();
  return table;
}

struct DistanceCode {
  int symbol;
  int extraBits;
  uint32_t extra;
};

DistanceCode distanceCode(size_t distance) {
  const auto x = static_cast<uint32_t>(distance - 1);
  if (x < 4) return {static_cast<int>(x), 0, 0};
  const int n = 31 - __builtin_clz(x);
  return {2 * n + static_cast<int>((x >> (n - 1)) & 1), n - 1, x & ((1U << (n - 1)) - 1)};
}

// Code lengths of at most `limit` bits for `freq`; unused symbols get 0. Needs two used symbols.
void buildLengths(const uint32_t* freq, int n, int limit, uint8_t* lengths) {
  std::array<std::pair<uint32_t, int>, LIT_SYMBOLS> sorted{};
  int used = 0;
  for (int s = 0; s < n; ++s) {
    lengths[s] = 0;
    if (freq[s] > 0) sorted[static_cast<size_t>(used++)] = {freq[s], s};
  }
  std::sort(sorted.begin(), sorted.begin() + used);
  std::array<uint32_t, LIT_SYMBOLS> a{};
  for (int i = 0; i < used; ++i) a[static_cast<size_t>(i)] = sorted[static_cast<size_t>(i)].first;

  // Moffat–Katajainen: a[] turns from weights into parent links, depths, then code lengths.
  a[0] += a[1];
  int root = 0;
  int leaf = 2;
  for (int next = 1; next < used - 1; ++next) {
    if (leaf >= used || a[root] < a[leaf]) {
      a[next] = a[root];
      a[root++] = static_cast<uint32_t>(next);
    } else {
      a[next] = a[leaf++];
    }
    if (leaf >= used || (root < next && a[root] < a[leaf])) {
      a[next] += a[root];
      a[root++] = static_cast<uint32_t>(next);
    } else {
      a[next] += a[leaf++];
    }
  }
  a[used - 2] = 0;
  for (int next = used - 3; next >= 0; --next) a[next] = a[a[next]] + 1;
  int available = 1;
  int taken = 0;
  uint32_t depth = 0;
  root = used - 2;
  int next = used - 1;
  while (available > 0) {
    while (root >= 0 && a[root] == depth) {
      ++taken;
      --root;
    }
    while (available > taken) {
      a[next--] = depth;
      --available;
    }
    available = 2 * taken;
    ++depth;
    taken = 0;
  }

  // Too deep codes go to the limit; then codes move down a level until the lengths fit.
  std::array<int, 33> count{};
  for (int i = 0; i < used; ++i) ++count[std::min<uint32_t>(a[i], 32)];
  for (int len = limit + 1; len <= 32; ++len) {
    count[limit] += count[len];
    count[len] = 0;
  }
  uint32_t total = 0;
  for (int len = limit; len > 0; --len) total += static_cast<uint32_t>(count[len]) << (limit - len);
  while (total != 1U << limit) {
    --count[limit];
    for (int len = limit - 1; len > 0; --len) {
      if (count[len] != 0) {
        --count[len];
        count[len + 1] += 2;
        break;
      }
    }
    --total;
  }
  // The most frequent symbols get the shortest codes.
  int j = used;
  for (int len = 1; len <= limit; ++len) {
    for (int k = count[len]; k > 0; --k) {
      lengths[sorted[static_cast<size_t>(--j)].second] = static_cast<uint8_t>(len);
    }
  }
}

// Canonical codes for the lengths, bit-reversed since deflate sends codes from their top bit.
void buildCodes(const uint8_t* lengths, int n, uint32_t* codes) {
  std::array<uint32_t, 17> count{};
  for (int s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  std::array<uint32_t, 17> next{};
  for (int len = 1; len <= 16; ++len) next[len] = (next[len - 1] + count[len - 1]) << 1;
  for (int s = 0; s < n; ++s) {
    const int len = lengths[s];
    if (len == 0) {
      codes[s] = 0;
      continue;
    }
    uint32_t code = next[len]++;
    uint32_t reversed = 0;
    for (int b = 0; b < len; ++b) {
      reversed = (reversed << 1) | (code & 1);
      code >>= 1;
    }
    codes[s] = reversed;
  }
}

// Every tree needs two used symbols to be complete.
void ensureTwo(uint32_t* freq, int n) {
  int used = 0;
  for (int s = 0; s < n; ++s) used += freq[s] != 0 ? 1 : 0;
  for (int s = 0; used < 2 && s < n; ++s) {
    if (freq[s] == 0) {
      freq[s] = 1;
      ++used;
    }
  }
}

// Bits from the low end, written straight into room made beforehand, 8 bytes at a time of
// which the whole ones stay.
struct BitWriter {
  uint8_t* p;
  uint64_t bits;
  int count;
  // At most 56 bits at a time.
  void put(uint64_t value, int n) {
    bits |= value << count;
    count += n;
    std::memcpy(p, &bits, 8);
    p += count >> 3;
    bits >>= count & ~7;  // at most 56
    count &= 7;
  }
};

// A flag in the top bit of each byte of v that is zero (exactly: no borrow from a neighbour).
inline uint64_t zeroBytes(uint64_t v) {
  constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL;
  return ~(((v & LOW7) + LOW7) | v | LOW7);
}

inline uint64_t load64(const uint8_t* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, 8);
  return v;
}

// Adler-32 a block at a time: s2 gains n × s1 plus the bytes weighed by how many sums they
// enter, which is one multiply-add per byte and vectorises, where the byte-by-byte form does not.
uint32_t adler32(uint32_t adler, const uint8_t* data, size_t n) {
  constexpr uint32_t MOD = 65521;
  // The most bytes whose weighed sum, at most 255 × n(n + 1) / 2, fits 32 bits.
  constexpr size_t BLOCK = 5552;
  uint64_t s1 = adler & 0xFFFF;
  uint64_t s2 = adler >> 16;
  while (n > 0) {
    const size_t len = std::min(n, BLOCK);
    uint32_t sum = 0;
    uint32_t weighed = 0;
    for (size_t i = 0; i < len; ++i) {
      sum += data[i];
      weighed += static_cast<uint32_t>(len - i) * data[i];
    }
    s2 = (s2 + len * s1 + weighed) % MOD;
    s1 = (s1 + sum) % MOD;
    data += len;
    n -= len;
  }
  return static_cast<uint32_t>(s2 << 16 | s1);
}

size_t matchLength(const uint8_t* a, const uint8_t* b, size_t max) {
  size_t n = 0;
  while (n + 8 <= max) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
    n += 8;
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

PngDeflater::PngDeflater(size_t rowBytes, size_t pixelBytes)
    : _rowBytes(rowBytes),
      _pixelBytes(pixelBytes),
      _rows(2 * rowBytes),
      _litFreq(LIT_SYMBOLS),
      _distFreq(DIST_SYMBOLS) {
  _tokens.resize(BLOCK_TOKENS + rowBytes + 8);
  uint8_t* head = room(2);
  head[0] = 0x78;  // deflate, 32 KB window
  head[1] = 0x01;  // the fastest level
  _outSize = 2;
}

uint8_t* PngDeflater::room(size_t bytes) {
  if (_out.size() < _outSize + bytes) _out.resize(std::max(_outSize + bytes, 2 * _out.size()));
  return _out.data() + _outSize;
}

void PngDeflater::consume(size_t n) {
  std::memmove(_out.data(), _out.data() + n, _outSize - n);
  _outSize -= n;
}

void PngDeflater::addRow() {
  const uint8_t* row = nextRow();
  _adler = adler32(_adler, row, _rowBytes);
  const DistanceCode pixelCode = distanceCode(_pixelBytes);
  const DistanceCode rowCode = distanceCode(_rowBytes);
  const bool above = !_firstRow && _rowBytes <= MAX_DISTANCE;
  const uint8_t* up = _rows.data() + (_current ? 0 : _rowBytes);
  // The pixel before is looked for within the row.
  const size_t pixelFrom = _pixelBytes;
  const auto& lengths = lengthCodes();
  uint32_t* tokens = _tokens.data() + _tokenCount;
  uint32_t* litFreq = _litFreq.data();
  const auto literal = [&](uint8_t b) {
    *tokens++ = b;
    ++litFreq[b];
  };
  size_t i = 0;
  while (i < _rowBytes) {
    // Eight bytes at once: where no four-byte match starts among the first five, those five
    // are literals. Most bytes of a gradient go this way.
    if (i + 8 <= _rowBytes && i >= pixelFrom) {
      const uint64_t here = load64(row + i);
      const uint64_t pixelEqual = zeroBytes(here ^ load64(row + i - _pixelBytes));
      const uint64_t aboveEqual = above ? zeroBytes(here ^ load64(up + i)) : 0;
      const uint64_t equal4P = pixelEqual & pixelEqual >> 8 & pixelEqual >> 16 & pixelEqual >> 24;
      const uint64_t equal4A = aboveEqual & aboveEqual >> 8 & aboveEqual >> 16 & aboveEqual >> 24;
      const uint64_t starts = (equal4P | equal4A) & 0x8080808080ULL;
      const size_t plain = starts == 0 ? 5 : static_cast<size_t>(__builtin_ctzll(starts) >> 3);
      // All five written and counted as far as they are literals, without a branch.
      for (size_t k = 0; k < 5; ++k) {
        tokens[k] = row[i + k];
        litFreq[row[i + k]] += k < plain ? 1 : 0;
      }
      tokens += plain;
      i += plain;
      if (starts == 0) continue;
    }
    const size_t left = std::min(_rowBytes - i, MAX_MATCH);
    size_t best = 0;
    uint32_t which = 0;
    if (left >= MIN_MATCH) {
      uint32_t here = 0;
      std::memcpy(&here, row + i, 4);
      uint32_t there = 0;
      if (i >= pixelFrom) {
        std::memcpy(&there, row + i - _pixelBytes, 4);
        if (here == there) {
          best = matchLength(row + i, row + i - _pixelBytes, left);
          which = 1;
        }
      }
      if (above && best < left) {
        std::memcpy(&there, up + i, 4);
        if (here == there) {
          const size_t len = matchLength(row + i, up + i, left);
          if (len > best) {
            best = len;
            which = 2;
          }
        }
      }
    }
    if (best >= MIN_MATCH) {
      *tokens++ = (MATCH_BASE + static_cast<uint32_t>(best)) | which << DISTANCE_SHIFT;
      ++litFreq[lengths[best].symbol];
      ++_distFreq[static_cast<size_t>(which == 2 ? rowCode.symbol : pixelCode.symbol)];
      i += best;
    } else {
      literal(row[i]);
      ++i;
    }
  }
  _tokenCount = static_cast<size_t>(tokens - _tokens.data());
  _firstRow = false;
  _current = !_current;
  if (_tokenCount >= BLOCK_TOKENS) flushBlock(false);
}

void PngDeflater::flushBlock(bool last) {
  _litFreq[END_OF_BLOCK] = 1;
  ensureTwo(_litFreq.data(), LIT_SYMBOLS);
  ensureTwo(_distFreq.data(), DIST_SYMBOLS);
  std::array<uint8_t, LIT_SYMBOLS> litLen{};
  std::array<uint8_t, DIST_SYMBOLS> distLen{};
  buildLengths(_litFreq.data(), LIT_SYMBOLS, 15, litLen.data());
  buildLengths(_distFreq.data(), DIST_SYMBOLS, 15, distLen.data());
  std::array<uint32_t, LIT_SYMBOLS> litCode{};
  std::array<uint32_t, DIST_SYMBOLS> distCode{};
  buildCodes(litLen.data(), LIT_SYMBOLS, litCode.data());
  buildCodes(distLen.data(), DIST_SYMBOLS, distCode.data());

  // The code lengths of both trees, run-length coded with symbols 16, 17 and 18.
  int numLit = LIT_SYMBOLS;
  while (numLit > 257 && litLen[static_cast<size_t>(numLit - 1)] == 0) --numLit;
  int numDist = DIST_SYMBOLS;
  while (numDist > 1 && distLen[static_cast<size_t>(numDist - 1)] == 0) --numDist;
  std::array<uint8_t, LIT_SYMBOLS + DIST_SYMBOLS> all{};
  std::copy_n(litLen.begin(), numLit, all.begin());
  std::copy_n(distLen.begin(), numDist, all.begin() + numLit);
  const int numAll = numLit + numDist;
  struct LengthSymbol {
    uint8_t symbol;
    uint8_t extra;
  };
  std::array<LengthSymbol, LIT_SYMBOLS + DIST_SYMBOLS> runs{};
  int numRuns = 0;
  std::array<uint32_t, 19> clFreq{};
  const auto emit = [&](int symbol, int extra) {
    runs[static_cast<size_t>(numRuns++)] = {static_cast<uint8_t>(symbol),
                                            static_cast<uint8_t>(extra)};
    ++clFreq[static_cast<size_t>(symbol)];
  };
  for (int i = 0; i < numAll;) {
    const uint8_t v = all[static_cast<size_t>(i)];
    int run = 1;
    while (i + run < numAll && all[static_cast<size_t>(i + run)] == v) ++run;
    i += run;
    if (v == 0) {
      while (run >= 11) {
        const int r = std::min(run, 138);
        emit(18, r - 11);
        run -= r;
      }
      if (run >= 3) {
        emit(17, run - 3);
        run = 0;
      }
    } else {
      emit(v, 0);
      --run;
      while (run >= 3) {
        const int r = std::min(run, 6);
        emit(16, r - 3);
        run -= r;
      }
    }
    for (; run > 0; --run) emit(v, 0);
  }
  ensureTwo(clFreq.data(), 19);
  std::array<uint8_t, 19> clLen{};
  std::array<uint32_t, 19> clCode{};
  buildLengths(clFreq.data(), 19, 7, clLen.data());
  buildCodes(clLen.data(), 19, clCode.data());
  constexpr std::array<uint8_t, 19> ORDER = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                             11, 4,  12, 3, 13, 2, 14, 1, 15};
  int numCl = 19;
  while (numCl > 4 && clLen[ORDER[static_cast<size_t>(numCl - 1)]] == 0) --numCl;

  // Room for the worst case: 48 bits a token, the header, the flush.
  uint8_t* const start = room(_tokenCount * 6 + 1024);
  BitWriter w{start, _bits, _bitCount};
  w.put(last ? 1 : 0, 1);
  w.put(2, 2);  // dynamic codes
  w.put(static_cast<uint32_t>(numLit - 257), 5);
  w.put(static_cast<uint32_t>(numDist - 1), 5);
  w.put(static_cast<uint32_t>(numCl - 4), 4);
  for (int k = 0; k < numCl; ++k) w.put(clLen[ORDER[static_cast<size_t>(k)]], 3);
  for (int k = 0; k < numRuns; ++k) {
    const LengthSymbol r = runs[static_cast<size_t>(k)];
    w.put(clCode[r.symbol], clLen[r.symbol]);
    if (r.symbol == 16) w.put(r.extra, 2);
    if (r.symbol == 17) w.put(r.extra, 3);
    if (r.symbol == 18) w.put(r.extra, 7);
  }

  // Every token's code and extra bits joined beforehand, so that writing one takes no branch.
  const auto& lengths = lengthCodes();
  std::array<uint32_t, TOKEN_SYMBOLS> symbolBits{};
  std::array<uint8_t, TOKEN_SYMBOLS> symbolCount{};
  for (size_t b = 0; b < MATCH_BASE; ++b) {
    symbolBits[b] = litCode[b];
    symbolCount[b] = litLen[b];
  }
  for (size_t len = 3; len <= MAX_MATCH; ++len) {
    const LengthCode& c = lengths[len];
    symbolBits[MATCH_BASE + len] = litCode[c.symbol] | static_cast<uint32_t>(c.extra)
                                                           << litLen[c.symbol];
    symbolCount[MATCH_BASE + len] = static_cast<uint8_t>(litLen[c.symbol] + c.extraBits);
  }
  std::array<uint32_t, 3> distBits{};
  std::array<uint8_t, 3> distCount{};
  for (size_t k = 1; k < 3; ++k) {
    const DistanceCode c = distanceCode(k == 1 ? _pixelBytes : std::min(_rowBytes, MAX_DISTANCE));
    const auto s = static_cast<size_t>(c.symbol);
    distBits[k] = distCode[s] | c.extra << distLen[s];
    distCount[k] = static_cast<uint8_t>(distLen[s] + c.extraBits);
  }
  const auto code = [&](uint32_t t, int& n) {
    const uint32_t symbol = t & SYMBOL_MASK;
    const uint32_t d = t >> DISTANCE_SHIFT;
    const int length = symbolCount[symbol];
    n = length + distCount[d];
    return symbolBits[symbol] | static_cast<uint64_t>(distBits[d]) << length;
  };
  // Two tokens a write where they fit, which they nearly always do: the writes are a chain.
  size_t k = 0;
  for (; k + 1 < _tokenCount; k += 2) {
    int n0 = 0;
    int n1 = 0;
    const uint64_t v0 = code(_tokens[k], n0);
    const uint64_t v1 = code(_tokens[k + 1], n1);
    if (n0 + n1 <= 56) {
      w.put(v0 | v1 << n0, n0 + n1);
    } else {
      w.put(v0, n0);
      w.put(v1, n1);
    }
  }
  if (k < _tokenCount) {
    int n = 0;
    const uint64_t v = code(_tokens[k], n);
    w.put(v, n);
  }
  w.put(litCode[END_OF_BLOCK], litLen[END_OF_BLOCK]);
  _outSize += static_cast<size_t>(w.p - start);
  _bits = w.bits;
  _bitCount = w.count;

  _tokenCount = 0;
  std::fill(_litFreq.begin(), _litFreq.end(), 0);
  std::fill(_distFreq.begin(), _distFreq.end(), 0);
}

void PngDeflater::finish() {
  flushBlock(true);
  // The last bits padded to a byte, then the sum of the rows, most significant byte first.
  uint8_t* p = room(5);
  if (_bitCount > 0) *p++ = static_cast<uint8_t>(_bits);
  for (int shift = 24; shift >= 0; shift -= 8) *p++ = static_cast<uint8_t>(_adler >> shift);
  _outSize = static_cast<size_t>(p - _out.data());
  _bits = 0;
  _bitCount = 0;
}

}  // namespace vexelon
