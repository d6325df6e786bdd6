#pragma once

// A progressive JPEG whose first scan comes again and again: valid for libjpeg, and every
// repeat costs the decoder a pass over the whole picture.

#include <turbojpeg.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vexelon::testing {

// A gray width × height picture whose only scans are `scans` copies of its DC scan. The scan
// is made a first pass of full precision (Al = 0), so that repeating it is no bogus
// progression; each repeat decodes to the same picture.
inline std::vector<uint8_t> repeatedScanJpeg(int width, int height, int scans) {
  std::vector<uint8_t> gray(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (size_t i = 0; i < gray.size(); ++i) gray[i] = static_cast<uint8_t>((i * 7) ^ (i / 97));
  struct Closer {
    void operator()(void* h) const { tjDestroy(h); }
  };
  const std::unique_ptr<void, Closer> h(tjInitCompress());
  unsigned char* raw = nullptr;
  unsigned long size = 0;
  if (!h || tjCompress2(h.get(), gray.data(), width, 0, height, TJPF_GRAY, &raw, &size, TJSAMP_GRAY,
                        90, TJFLAG_PROGRESSIVE) != 0) {
    return {};
  }
  const std::vector<uint8_t> jpeg(raw, raw + size);
  tjFree(raw);

  size_t sos = 2;
  while (sos + 4 < jpeg.size() && !(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA)) {
    sos += 2 + ((size_t{jpeg[sos + 2]} << 8) | jpeg[sos + 3]);
  }
  size_t end = sos + 2 + ((size_t{jpeg[sos + 2]} << 8) | jpeg[sos + 3]);
  while (end + 1 < jpeg.size() &&
         !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] & 0xF8) != 0xD0)) {
    ++end;
  }
  std::vector<uint8_t> scan(jpeg.begin() + static_cast<std::ptrdiff_t>(sos),
                            jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  scan[1 + ((size_t{scan[2]} << 8) | scan[3])] = 0x00;  // the header's last byte: Ah and Al

  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(sos));
  for (int i = 0; i < scans; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

}  // namespace vexelon::testing
