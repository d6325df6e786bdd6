#pragma once

// Gives a HEIC written by libheif another coded size: the picture size in the sequence
// parameter set of its HEVC configuration is rewritten, and every box around it and every
// data offset behind it is moved to fit. The header (`ispe`) and the coded slices stay.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vexelon::testing {

namespace heifedit {

inline uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The offset of the first box of that type in [from, to), or 0.
inline size_t findBox(const std::vector<uint8_t>& b, size_t from, size_t to, const char* type) {
  for (size_t at = from; at + 8 <= to && get32(b, at) >= 8; at += get32(b, at)) {
    if (std::string(b.begin() + static_cast<std::ptrdiff_t>(at + 4),
                    b.begin() + static_cast<std::ptrdiff_t>(at + 8)) == type) {
      return at;
    }
  }
  return 0;
}

struct BitString {
  std::vector<bool> bits;
  size_t pos = 0;
  uint32_t read(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | (bits.at(pos++) ? 1u : 0u);
    return v;
  }
  uint32_t ue() {
    int zeros = 0;
    while (!bits.at(pos++)) ++zeros;
    return (1u << zeros) - 1 + read(zeros);
  }
  void write(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back(((v >> i) & 1u) != 0);
  }
  void writeUe(uint32_t v) {
    int n = 0;
    while ((v + 1) >> (n + 1)) ++n;
    write(0, n);
    write(v + 1, n + 1);
  }
};

// The SPS payload with the new size and no conformance window.
inline std::vector<uint8_t> resizedSps(const std::vector<uint8_t>& nal, uint32_t w, uint32_t h) {
  std::vector<uint8_t> rbsp;
  int zeros = 0;
  for (size_t i = 2; i < nal.size(); ++i) {
    if (zeros >= 2 && nal[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = nal[i] == 0 ? zeros + 1 : 0;
    rbsp.push_back(nal[i]);
  }
  BitString in;
  for (uint8_t byte : rbsp) {
    for (int k = 7; k >= 0; --k) in.bits.push_back(((byte >> k) & 1) != 0);
  }
  in.read(4);
  const uint32_t subLayers = in.read(3);
  in.read(1);
  in.pos += 96;
  std::vector<bool> profile(8), level(8);
  for (uint32_t i = 0; i < subLayers; ++i) {
    profile[i] = in.read(1) != 0;
    level[i] = in.read(1) != 0;
  }
  if (subLayers > 0) in.pos += 2 * (8 - subLayers);
  for (uint32_t i = 0; i < subLayers; ++i) in.pos += (profile[i] ? 88 : 0) + (level[i] ? 8 : 0);
  in.ue();
  if (in.ue() == 3) in.read(1);
  const size_t sizeAt = in.pos;
  in.ue();
  in.ue();
  if (in.read(1) != 0) {
    for (int i = 0; i < 4; ++i) in.ue();
  }
  const size_t restAt = in.pos;
  size_t stop = in.bits.size() - 1;
  while (!in.bits[stop]) --stop;

  BitString out;
  out.bits.assign(in.bits.begin(), in.bits.begin() + static_cast<std::ptrdiff_t>(sizeAt));
  out.writeUe(w);
  out.writeUe(h);
  out.write(0, 1);
  out.bits.insert(out.bits.end(), in.bits.begin() + static_cast<std::ptrdiff_t>(restAt),
                  in.bits.begin() + static_cast<std::ptrdiff_t>(stop));
  out.write(1, 1);
  while (out.bits.size() % 8 != 0) out.write(0, 1);

  std::vector<uint8_t> result(nal.begin(), nal.begin() + 2);
  zeros = 0;
  for (size_t i = 0; i < out.bits.size(); i += 8) {
    uint8_t byte = 0;
    for (int k = 0; k < 8; ++k)
      byte = static_cast<uint8_t>((byte << 1) | (out.bits[i + k] ? 1 : 0));
    if (zeros >= 2 && byte <= 3) {
      result.push_back(3);
      zeros = 0;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    result.push_back(byte);
  }
  return result;
}

}  // namespace heifedit

// The HEIC with its coded picture size set to w × h; empty when the file is not laid out as
// libheif writes it (ftyp, meta, then the data, with one sequence parameter set in hvcC).
inline std::vector<uint8_t> withCodedSize(std::vector<uint8_t> heic, uint32_t w, uint32_t h) {
  using namespace heifedit;
  const size_t meta = findBox(heic, 0, heic.size(), "meta");
  if (meta == 0) return {};
  const size_t metaEnd = meta + get32(heic, meta);
  const size_t iprp = findBox(heic, meta + 12, metaEnd, "iprp");
  const size_t iloc = findBox(heic, meta + 12, metaEnd, "iloc");
  if (iprp == 0 || iloc == 0) return {};
  const size_t ipco = findBox(heic, iprp + 8, iprp + get32(heic, iprp), "ipco");
  if (ipco == 0) return {};
  const size_t hvcc = findBox(heic, ipco + 8, ipco + get32(heic, ipco), "hvcC");
  if (hvcc == 0) return {};

  size_t at = hvcc + 8 + 23;
  const size_t arrays = heic[hvcc + 8 + 22];
  for (size_t a = 0; a < arrays; ++a) {
    const int type = heic[at] & 0x3F;
    const size_t count = (size_t{heic[at + 1]} << 8) | heic[at + 2];
    at += 3;
    for (size_t i = 0; i < count; ++i) {
      const size_t n = (size_t{heic[at]} << 8) | heic[at + 1];
      if (type != 33) {
        at += 2 + n;
        continue;
      }
      const std::vector<uint8_t> old(heic.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                     heic.begin() + static_cast<std::ptrdiff_t>(at + 2 + n));
      const std::vector<uint8_t> sps = resizedSps(old, w, h);
      const auto delta = static_cast<uint32_t>(sps.size() - n);
      heic[at] = static_cast<uint8_t>(sps.size() >> 8);
      heic[at + 1] = static_cast<uint8_t>(sps.size());
      heic.erase(heic.begin() + static_cast<std::ptrdiff_t>(at + 2),
                 heic.begin() + static_cast<std::ptrdiff_t>(at + 2 + n));
      heic.insert(heic.begin() + static_cast<std::ptrdiff_t>(at + 2), sps.begin(), sps.end());
      for (size_t box : {meta, iprp, ipco, hvcc}) put32(heic, box, get32(heic, box) + delta);

      // iloc (it comes before iprp, so it has not moved): every offset into the file behind
      // the edit moves by delta. libheif writes 4-byte offsets and bases, or none.
      const int version = heic[iloc + 8];
      const int offsetSize = heic[iloc + 12] >> 4;
      const int baseSize = heic[iloc + 13] >> 4;
      const int indexSize = version >= 1 ? heic[iloc + 13] & 0xF : 0;
      if ((offsetSize != 4 && offsetSize != 0) || (baseSize != 4 && baseSize != 0) ||
          version >= 2) {
        return {};
      }
      size_t p = iloc + 14;
      const size_t items = (size_t{heic[p]} << 8) | heic[p + 1];
      p += 2;
      for (size_t k = 0; k < items; ++k) {
        p += 2;  // the item
        const int method = version >= 1 ? heic[p + 1] & 0xF : 0;
        if (version >= 1) p += 2;
        p += 2;  // the data reference
        if (baseSize == 4) {
          if (method == 0 && get32(heic, p) >= at) put32(heic, p, get32(heic, p) + delta);
          p += 4;
        }
        const size_t extents = (size_t{heic[p]} << 8) | heic[p + 1];
        p += 2;
        for (size_t x = 0; x < extents; ++x) {
          p += static_cast<size_t>(indexSize);
          if (offsetSize == 4) {
            if (method == 0 && baseSize == 0 && get32(heic, p) >= at) {
              put32(heic, p, get32(heic, p) + delta);
            }
            p += 4;
          }
          p += static_cast<size_t>(heic[iloc + 12] & 0xF);  // the length
        }
      }
      return heic;
    }
  }
  return {};
}

// The offset of the AV1 sequence header's OBU header byte in an AVIF written by libheif (its
// coded data in mdat, units with size fields), or 0.
inline size_t av1SequenceHeaderAt(const std::vector<uint8_t>& avif) {
  using namespace heifedit;
  const size_t mdat = findBox(avif, 0, avif.size(), "mdat");
  if (mdat == 0) return 0;
  for (size_t at = mdat + 8; at < avif.size();) {
    const uint8_t header = avif[at];
    size_t pos = at + 1 + ((header & 0x04) != 0 ? 1 : 0);
    if ((header & 0x02) == 0) return 0;
    size_t size = 0;
    for (int shift = 0; pos < avif.size(); shift += 7) {
      size |= size_t{avif[pos] & 0x7Fu} << shift;
      if ((avif[pos++] & 0x80) == 0) break;
    }
    if (((header >> 3) & 0x0F) == 1) return at;
    at = pos + size;
  }
  return 0;
}

// The AVIF with a sequence header that declares frames of up to w × h pixels: the reduced
// header of a still picture, written over the old one's bytes (which must hold its 6).
inline std::vector<uint8_t> withAv1CodedSize(std::vector<uint8_t> avif, uint32_t w, uint32_t h) {
  const size_t at = av1SequenceHeaderAt(avif);
  if (at == 0 || (avif[at] & 0x04) != 0 || (avif[at + 1] & 0x80) != 0 || avif[at + 1] < 6) {
    return {};
  }
  heifedit::BitString bits;
  bits.write(0, 3);   // the profile
  bits.write(1, 1);   // a still picture
  bits.write(1, 1);   // with the reduced header
  bits.write(0, 5);   // the level
  bits.write(15, 4);  // 16 bits for the width
  bits.write(15, 4);  // and the height
  bits.write(w - 1, 16);
  bits.write(h - 1, 16);
  std::fill(avif.begin() + static_cast<std::ptrdiff_t>(at + 2),
            avif.begin() + static_cast<std::ptrdiff_t>(at + 2 + avif[at + 1]), 0);
  for (size_t i = 0; i < bits.bits.size(); ++i) {
    if (bits.bits[i]) avif[at + 2 + i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  return avif;
}

}  // namespace vexelon::testing
