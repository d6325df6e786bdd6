// The sizes a HEIF's coded data makes, read from the boxes of ISO/IEC 14496-12 and 23008-12,
// the HEVC sequence parameter set (ITU-T H.265, 7.3.2.2) and the AV1 sequence header (the AV1
// bitstream and decoding process, 5.5).
//
// libheif checks the header's size (`ispe`) against its limits, but the codec allocates what
// the coded stream declares, and libheif compares the two only once the picture is decoded.
// A file of a few kilobytes can so declare 364 x 200 pixels and have gigabytes allocated.

#include "platform/raster/HeifCodedSize.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/raster/BitmapData.h"

namespace vexelon::heif {

namespace {

using Bytes = std::span<const uint8_t>;

uint64_t readBig(Bytes b, size_t at, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | b[at + i];
  return v;
}

struct Box {
  std::string type;
  Bytes payload;
};

// The boxes laid out in b, up to the first that does not fit.
std::vector<Box> boxesIn(Bytes b) {
  std::vector<Box> out;
  size_t pos = 0;
  while (pos + 8 <= b.size()) {
    uint64_t size = readBig(b, pos, 4);
    size_t header = 8;
    if (size == 1) {
      if (pos + 16 > b.size()) break;
      size = readBig(b, pos + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = b.size() - pos;
    }
    if (size < header || size > b.size() - pos) break;
    out.push_back({std::string(reinterpret_cast<const char*>(&b[pos + 4]), 4),
                   b.subspan(pos + header, static_cast<size_t>(size) - header)});
    pos += static_cast<size_t>(size);
  }
  return out;
}

const Box* find(const std::vector<Box>& boxes, const char* type) {
  for (const Box& box : boxes) {
    if (box.type == type) return &box;
  }
  return nullptr;
}

// Reads big-endian fields of a box in order; a read past the end marks it failed and gives 0.
class Fields {
 public:
  explicit Fields(Bytes b) : _b(b) {}
  uint64_t read(size_t n) {
    if (n > _b.size() - _pos) {
      _failed = true;
      _pos = _b.size();
      return 0;
    }
    const uint64_t v = readBig(_b, _pos, n);
    _pos += n;
    return v;
  }
  Bytes take(size_t n) {
    if (n > _b.size() - _pos) {
      _failed = true;
      _pos = _b.size();
      return {};
    }
    _pos += n;
    return _b.subspan(_pos - n, n);
  }
  bool failed() const { return _failed; }

 private:
  Bytes _b;
  size_t _pos = 0;
  bool _failed = false;
};

class Bits {
 public:
  explicit Bits(std::vector<uint8_t> b) : _b(std::move(b)) {}
  uint32_t read(int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (_pos >= _b.size() * 8) {
        _failed = true;
        return 0;
      }
      v = (v << 1) | ((_b[_pos / 8] >> (7 - _pos % 8)) & 1u);
      ++_pos;
    }
    return static_cast<uint32_t>(v);
  }
  void skip(size_t n) {
    _pos += n;
    if (_pos > _b.size() * 8) _failed = true;
  }
  // Exp-Golomb (H.265's ue(v)) when exponentialGolomb, else AV1's uvlc(); the same code but
  // for the longest prefixes.
  uint32_t variable(bool exponentialGolomb) {
    int zeros = 0;
    while (!_failed && read(1) == 0) {
      if (++zeros >= 32) {
        if (exponentialGolomb) _failed = true;
        return UINT32_MAX;
      }
    }
    return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + read(zeros));
  }
  bool failed() const { return _failed; }

 private:
  std::vector<uint8_t> _b;
  size_t _pos = 0;
  bool _failed = false;
};

struct CodedSize {
  int64_t width = 0;  // as allocated
  int64_t height = 0;
  int64_t shownWidth = 0;  // after the stream's own crop
  int64_t shownHeight = 0;
  int64_t block = 1;  // the sides are whole multiples of it
};

// An HEVC NAL unit's payload without the bytes that keep start codes out of it.
std::vector<uint8_t> rbspOf(Bytes nal) {
  std::vector<uint8_t> out;
  out.reserve(nal.size());
  int zeros = 0;
  for (const uint8_t b : nal) {
    if (zeros >= 2 && b == 3) {
      zeros = 0;
      continue;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    out.push_back(b);
  }
  return out;
}

constexpr int HEVC_SPS = 33;

std::optional<CodedSize> hevcSpsSize(Bytes nal) {
  if (nal.size() < 2) return std::nullopt;
  Bits r(rbspOf(nal.subspan(2)));
  r.read(4);  // the video parameter set's id
  const uint32_t subLayers = r.read(3);
  r.read(1);
  r.skip(88 + 8);  // the general profile, tier and level
  bool profile[8] = {}, level[8] = {};
  for (uint32_t i = 0; i < subLayers; ++i) {
    profile[i] = r.read(1) != 0;
    level[i] = r.read(1) != 0;
  }
  if (subLayers > 0) r.skip(2 * (8 - subLayers));
  for (uint32_t i = 0; i < subLayers; ++i) r.skip((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
  r.variable(true);  // the parameter set's own id
  const uint32_t chroma = r.variable(true);
  const bool separatePlanes = chroma == 3 && r.read(1) != 0;
  CodedSize s;
  s.width = s.shownWidth = r.variable(true);
  s.height = s.shownHeight = r.variable(true);
  if (r.read(1) != 0) {  // a conformance window, in chroma samples
    const int64_t unitX = !separatePlanes && (chroma == 1 || chroma == 2) ? 2 : 1;
    const int64_t unitY = !separatePlanes && chroma == 1 ? 2 : 1;
    const int64_t left = r.variable(true), right = r.variable(true);
    const int64_t top = r.variable(true), bottom = r.variable(true);
    s.shownWidth -= unitX * (left + right);
    s.shownHeight -= unitY * (top + bottom);
  }
  r.variable(true);  // the bit depths and the picture order count's size
  r.variable(true);
  r.variable(true);
  const bool everySubLayer = r.read(1) != 0;
  for (uint32_t i = everySubLayer ? 0 : subLayers; i <= subLayers && !r.failed(); ++i) {
    r.variable(true);  // the buffering of each sub-layer
    r.variable(true);
    r.variable(true);
  }
  const uint32_t minBlock = r.variable(true);  // log2 of the smallest coding block, less 3
  if (r.failed() || chroma > 3 || minBlock > 3) return std::nullopt;
  s.block = int64_t{8} << minBlock;
  return s;
}

constexpr int AV1_SEQUENCE_HEADER = 1;

std::optional<CodedSize> av1SequenceSize(Bytes obu) {
  Bits r(std::vector<uint8_t>(obu.begin(), obu.end()));
  r.read(3);             // the profile
  r.read(1);             // a still picture
  if (r.read(1) != 0) {  // the reduced header of a still picture
    r.read(5);
  } else {
    bool decoderModel = false;
    uint32_t delayBits = 0;
    if (r.read(1) != 0) {  // timing information
      r.skip(64);
      if (r.read(1) != 0) r.variable(false);
      decoderModel = r.read(1) != 0;
      if (decoderModel) {
        delayBits = r.read(5) + 1;
        r.skip(32 + 5 + 5);
      }
    }
    const bool displayDelay = r.read(1) != 0;
    const uint32_t points = r.read(5) + 1;
    for (uint32_t i = 0; i < points && !r.failed(); ++i) {
      r.read(12);
      if (r.read(5) > 7) r.read(1);
      if (decoderModel && r.read(1) != 0) r.skip(2 * delayBits + 1);
      if (displayDelay && r.read(1) != 0) r.read(4);
    }
  }
  const int widthBits = static_cast<int>(r.read(4)) + 1;
  const int heightBits = static_cast<int>(r.read(4)) + 1;
  CodedSize s;
  s.width = s.shownWidth = int64_t{r.read(widthBits)} + 1;
  s.height = s.shownHeight = int64_t{r.read(heightBits)} + 1;
  if (r.failed()) return std::nullopt;
  return s;
}

// The sequence headers among AV1 OBUs laid end to end.
Status av1Sizes(Bytes obus, std::vector<CodedSize>& out) {
  size_t pos = 0;
  while (pos < obus.size()) {
    const uint8_t header = obus[pos++];
    const int type = (header >> 3) & 0x0F;
    if ((header & 0x04) != 0) ++pos;  // the extension byte
    uint64_t size = obus.size() - std::min(pos, obus.size());
    if ((header & 0x02) != 0) {  // a size field, LEB128
      size = 0;
      for (int i = 0;; ++i) {
        if (pos >= obus.size() || i == 8) return makeError("an AV1 unit's size cannot be read");
        const uint8_t b = obus[pos++];
        size |= uint64_t{b & 0x7Fu} << (7 * i);
        if ((b & 0x80) == 0) break;
      }
    }
    if (pos > obus.size() || size > obus.size() - pos) {
      return makeError("an AV1 unit runs past its data");
    }
    if (type == AV1_SEQUENCE_HEADER) {
      const std::optional<CodedSize> s = av1SequenceSize(obus.subspan(pos, size));
      if (!s) return makeError("its AV1 sequence header cannot be read");
      out.push_back(*s);
    }
    pos += size;
  }
  return Ok{};
}

// The sequence parameter sets among HEVC NAL units, each led by its length in lengthSize bytes.
Status hevcSizes(Bytes nals, size_t lengthSize, std::vector<CodedSize>& out) {
  size_t pos = 0;
  while (pos < nals.size()) {
    if (lengthSize > nals.size() - pos) return makeError("an HEVC unit's length is cut off");
    const uint64_t n = readBig(nals, pos, lengthSize);
    pos += lengthSize;
    if (n > nals.size() - pos) return makeError("an HEVC unit runs past its data");
    const Bytes nal = nals.subspan(pos, static_cast<size_t>(n));
    if (!nal.empty() && ((nal[0] >> 1) & 0x3F) == HEVC_SPS) {
      const std::optional<CodedSize> s = hevcSpsSize(nal);
      if (!s) return makeError("its HEVC sequence parameter set cannot be read");
      out.push_back(*s);
    }
    pos += static_cast<size_t>(n);
  }
  return Ok{};
}

// hvcC: 22 bytes of profile and format, the NAL units' length size, then arrays of units.
Status hvccSizes(Bytes hvcc, size_t& lengthSize, std::vector<CodedSize>& out) {
  if (hvcc.size() < 23) return makeError("its HEVC configuration is cut off");
  lengthSize = (hvcc[21] & 3u) + 1;
  Fields f(hvcc.subspan(22));
  const uint64_t arrays = f.read(1);
  for (uint64_t a = 0; a < arrays && !f.failed(); ++a) {
    const uint64_t type = f.read(1) & 0x3F;
    const uint64_t count = f.read(2);
    for (uint64_t i = 0; i < count && !f.failed(); ++i) {
      const Bytes nal = f.take(static_cast<size_t>(f.read(2)));
      if (f.failed()) break;
      if (type == HEVC_SPS) {
        const std::optional<CodedSize> s = hevcSpsSize(nal);
        if (!s) return makeError("its HEVC sequence parameter set cannot be read");
        out.push_back(*s);
      }
    }
  }
  if (f.failed()) return makeError("its HEVC configuration is cut off");
  return Ok{};
}

struct Item {
  std::string type;
  std::vector<uint32_t> properties;  // indexes into ipco, from 1
  std::vector<uint8_t> data;
  bool hasData = false;
};

void readItemTypes(const Box& iinf, std::map<uint32_t, Item>& items) {
  if (iinf.payload.size() < 4) return;
  const size_t countSize = iinf.payload[0] == 0 ? 2 : 4;
  if (iinf.payload.size() < 4 + countSize) return;
  for (const Box& infe : boxesIn(iinf.payload.subspan(4 + countSize))) {
    if (infe.type != "infe" || infe.payload.empty() || infe.payload[0] < 2) continue;
    Fields f(infe.payload.subspan(4));
    const auto id = static_cast<uint32_t>(f.read(infe.payload[0] == 2 ? 2 : 4));
    f.read(2);  // protection
    const uint64_t type = f.read(4);
    if (f.failed()) continue;
    std::string t(4, ' ');
    for (int i = 0; i < 4; ++i) t[3 - i] = static_cast<char>((type >> (8 * i)) & 0xFF);
    items[id].type = t;
  }
}

void readAssociations(const Box& ipma, std::map<uint32_t, Item>& items) {
  if (ipma.payload.size() < 4) return;
  const int version = ipma.payload[0];
  const bool wide = (ipma.payload[3] & 1) != 0;
  Fields f(ipma.payload.subspan(4));
  const uint64_t entries = f.read(4);
  for (uint64_t e = 0; e < entries && !f.failed(); ++e) {
    const auto id = static_cast<uint32_t>(f.read(version < 1 ? 2 : 4));
    const uint64_t count = f.read(1);
    for (uint64_t a = 0; a < count && !f.failed(); ++a) {
      const uint64_t v = f.read(wide ? 2 : 1);
      const auto index = static_cast<uint32_t>(v & (wide ? 0x7FFFu : 0x7Fu));
      if (!f.failed() && index != 0) items[id].properties.push_back(index);
    }
  }
}

// Each item's data, from the file or the meta box's idat; items made by reference are left.
// Fields of other sizes than the standard's 0, 4 or 8 bytes are an error: readers disagree on
// what they mean, so what we check would not be what libheif hands the codec.
Status readItemData(const Box& iloc, Bytes file, Bytes idat, std::map<uint32_t, Item>& items) {
  if (iloc.payload.size() < 4) return Ok{};
  const int version = iloc.payload[0];
  Fields f(iloc.payload.subspan(4));
  const uint64_t sizes = f.read(2);
  const size_t offsetSize = (sizes >> 12) & 0xF, lengthSize = (sizes >> 8) & 0xF;
  const size_t baseSize = (sizes >> 4) & 0xF, indexSize = version >= 1 ? sizes & 0xF : 0;
  for (const size_t n : {offsetSize, lengthSize, baseSize, indexSize}) {
    if (n != 0 && n != 4 && n != 8) {
      return makeError("its item locations have fields of " + std::to_string(n) + " bytes");
    }
  }
  const uint64_t count = f.read(version < 2 ? 2 : 4);
  for (uint64_t i = 0; i < count && !f.failed(); ++i) {
    const auto id = static_cast<uint32_t>(f.read(version < 2 ? 2 : 4));
    const uint64_t method = version >= 1 ? f.read(2) & 0xF : 0;
    f.read(2);  // the data reference
    const uint64_t base = f.read(baseSize);
    const uint64_t extents = f.read(2);
    const Bytes source = method == 0 ? file : idat;
    std::vector<uint8_t> data;
    bool whole = method <= 1;
    for (uint64_t x = 0; x < extents && !f.failed(); ++x) {
      f.read(indexSize);
      const uint64_t offset = base + f.read(offsetSize);
      uint64_t length = f.read(lengthSize);
      if (offset > source.size()) {
        whole = false;
        continue;
      }
      // The standard reads a length of 0 as "to the end", libheif as nothing: what counts is
      // what libheif hands the codec.
      if (length > source.size() - offset) length = source.size() - offset;
      data.insert(data.end(), source.begin() + static_cast<std::ptrdiff_t>(offset),
                  source.begin() + static_cast<std::ptrdiff_t>(offset + length));
    }
    if (f.failed() || !whole) continue;
    items[id].data = std::move(data);
    items[id].hasData = true;
  }
  return Ok{};
}

// The primary item and the tiles it is made of ('dimg' references): what libheif decodes.
std::vector<uint32_t> shownItems(const std::vector<Box>& inMeta) {
  std::vector<uint32_t> out;
  const Box* pitm = find(inMeta, "pitm");
  if (pitm == nullptr || pitm->payload.size() < 4) return out;
  Fields p(pitm->payload.subspan(4));
  const auto primary = static_cast<uint32_t>(p.read(pitm->payload[0] == 0 ? 2 : 4));
  if (p.failed()) return out;
  out.push_back(primary);
  const Box* iref = find(inMeta, "iref");
  if (iref == nullptr || iref->payload.size() < 4) return out;
  const size_t idSize = iref->payload[0] == 0 ? 2 : 4;
  for (const Box& reference : boxesIn(iref->payload.subspan(4))) {
    Fields f(reference.payload);
    const uint64_t from = f.read(idSize);
    const uint64_t count = f.read(2);
    for (uint64_t i = 0; i < count && !f.failed(); ++i) {
      const auto to = static_cast<uint32_t>(f.read(idSize));
      if (!f.failed() && reference.type == "dimg" && from == primary) out.push_back(to);
    }
  }
  return out;
}

std::string sizeText(int64_t w, int64_t h) {
  return std::to_string(w) + " x " + std::to_string(h);
}

}  // namespace

Status checkCodedSizes(std::span<const uint8_t> bytes) {
  const std::vector<Box> top = boxesIn(bytes);
  const Box* meta = find(top, "meta");
  if (meta == nullptr || meta->payload.size() < 4) return Ok{};  // libheif says what is missing
  const std::vector<Box> inMeta = boxesIn(meta->payload.subspan(4));
  const Box* iprp = find(inMeta, "iprp");
  if (iprp == nullptr) return Ok{};
  const std::vector<Box> inIprp = boxesIn(iprp->payload);
  const Box* ipco = find(inIprp, "ipco");
  if (ipco == nullptr) return Ok{};
  const std::vector<Box> properties = boxesIn(ipco->payload);

  std::map<uint32_t, Item> items;
  if (const Box* iinf = find(inMeta, "iinf")) readItemTypes(*iinf, items);
  for (const Box& box : inIprp) {
    if (box.type == "ipma") readAssociations(box, items);
  }
  const Box* idat = find(inMeta, "idat");
  if (const Box* iloc = find(inMeta, "iloc")) {
    const Status read =
        readItemData(*iloc, bytes, idat != nullptr ? idat->payload : Bytes{}, items);
    if (!read) return makeError("the HEIF is truncated or corrupt: " + read.error().message);
  }

  // A coded picture without data would reach the codec as nothing at all, which dav1d refuses
  // with a message of its own (and libheif then loses the buffer it made for it).
  for (const uint32_t id : shownItems(inMeta)) {
    const auto it = items.find(id);
    if (it == items.end() || !it->second.hasData || !it->second.data.empty()) continue;
    if (it->second.type == "av01" || it->second.type == "hvc1" || it->second.type == "hev1") {
      return makeError("the HEIF is truncated or corrupt: its coded picture has no data");
    }
  }

  for (const auto& [id, item] : items) {
    const Box* ispe = nullptr;
    const Box* config = nullptr;
    for (const uint32_t index : item.properties) {
      if (index > properties.size()) continue;
      const Box& p = properties[index - 1];
      if (p.type == "ispe") ispe = &p;
      if (p.type == "hvcC" || p.type == "av1C") config = &p;
    }
    std::vector<CodedSize> coded;
    const bool hevc = item.type == "hvc1" || item.type == "hev1";
    Status read = Ok{};
    if (hevc && config != nullptr && config->type == "hvcC") {
      size_t lengthSize = 4;
      read = hvccSizes(config->payload, lengthSize, coded);
      if (read && item.hasData) read = hevcSizes(item.data, lengthSize, coded);
    } else if (item.type == "av01") {
      if (config != nullptr && config->type == "av1C" && config->payload.size() > 4) {
        read = av1Sizes(config->payload.subspan(4), coded);
      }
      if (read && item.hasData) read = av1Sizes(item.data, coded);
    } else if (item.type == "grid" && item.hasData && item.data.size() >= 4) {
      // version, flags, rows and columns less one, then the output size in 16 or 32 bits
      Fields f(item.data);
      f.read(1);
      const size_t fieldSize = (f.read(1) & 1) != 0 ? 4 : 2;
      f.read(2);
      CodedSize s;
      s.width = s.shownWidth = static_cast<int64_t>(f.read(fieldSize));
      s.height = s.shownHeight = static_cast<int64_t>(f.read(fieldSize));
      if (!f.failed()) coded.push_back(s);
    }
    if (!read) return makeError("the HEIF is truncated or corrupt: " + read.error().message);

    int64_t declaredWidth = -1, declaredHeight = -1;
    if (ispe != nullptr && ispe->payload.size() >= 12) {
      declaredWidth = static_cast<int64_t>(readBig(ispe->payload, 4, 4));
      declaredHeight = static_cast<int64_t>(readBig(ispe->payload, 8, 4));
    }
    for (const CodedSize& s : coded) {
      if (Status fits = BitmapData::checkSize(s.width, s.height); !fits) {
        return makeError("cannot decode the HEIF: its coded " + fits.error().message);
      }
      // libde265 refuses such a picture too, but with a message of its own on the terminal.
      if (s.width % s.block != 0 || s.height % s.block != 0) {
        return makeError("the HEIF is truncated or corrupt: its coded picture of " +
                         sizeText(s.width, s.height) + " pixels is no whole number of its " +
                         std::to_string(s.block) + "-pixel blocks");
      }
      // An AV1 header gives the largest frame the stream may hold, which may exceed the one
      // it does hold. libheif writes the header of a turned picture turned, as it is shown.
      auto within = [&](int64_t w, int64_t h) { return s.shownWidth <= w && s.shownHeight <= h; };
      const bool larger = item.type != "av01" && !within(declaredWidth, declaredHeight) &&
                          !within(declaredHeight, declaredWidth);
      if (declaredWidth >= 0 && larger) {
        return makeError("the HEIF is truncated or corrupt: its header declares " +
                         sizeText(declaredWidth, declaredHeight) +
                         " pixels but its coded data holds " +
                         sizeText(s.shownWidth, s.shownHeight));
      }
    }
  }
  return Ok{};
}

}  // namespace vexelon::heif
