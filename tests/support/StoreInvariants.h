#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/Dizor.h"
#include "engine/ProxySpot.h"
#include "platform/raster/BitmapData.h"
#include "triangulation/Site.h"
#include "triangulation/Triangle.h"

namespace vexelon::testing {

// The store's buffers as the checks read them, so that a test can hand in altered copies.
struct StoreState {
  std::span<Site* const> sites;
  int w = 0;
  int h = 0;
  std::span<const uint32_t> colorBuff;
  const BitmapData* proxyMap = nullptr;
  const BitmapData* renderWhiteDots = nullptr;
  const BitmapData* uiWhiteDots = nullptr;
  const BitmapData* uiRedDots = nullptr;
};

inline StoreState storeStateOf(const Dizor& d) {
  return {d.sites(),        d.w(),         d.h(),
          d.colorBuff(),    &d.proxyMap(), &d.renderWhiteDots(),
          &d.uiWhiteDots(), &d.uiRedDots()};
}

namespace detail {

// Collects the first few violations and counts the rest, so that one broken buffer does not
// flood the report.
class Violations {
 public:
  explicit Violations(size_t limit) : _limit(limit) {}
  template <typename... Parts>
  void add(const Parts&... parts) {
    if (++_count > _limit) return;
    std::string line;
    (append(line, parts), ...);
    _lines.push_back(std::move(line));
  }
  std::vector<std::string> take() {
    if (_count > _limit) _lines.push_back("... and " + std::to_string(_count - _limit) + " more");
    return std::move(_lines);
  }

 private:
  static void append(std::string& s, const std::string& part) { s += part; }
  static void append(std::string& s, const char* part) { s += part; }
  template <typename N>
  static void append(std::string& s, N n) {
    s += std::to_string(n);
  }
  size_t _limit;
  size_t _count = 0;
  std::vector<std::string> _lines;
};

inline std::string hex(uint32_t v) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) out += digits[(v >> shift) & 0xF];
  return out;
}

// The offsets (dx, dy) from a site that its occupying stamp marks.
inline const std::vector<std::pair<int, int>>& stampReach() {
  static const std::vector<std::pair<int, int>> reach = [] {
    std::vector<std::pair<int, int>> out;
    const BitmapData on = ProxySpot::on();
    for (int y = 0; y < on.height(); ++y) {
      for (int x = 0; x < on.width(); ++x) {
        if (on.getPixel(x, y) != 0) out.emplace_back(x - ProxySpot::OFFSET, y - ProxySpot::OFFSET);
      }
    }
    return out;
  }();
  return reach;
}

}  // namespace detail

// Every way the store's buffers disagree with its list of sites; empty when it is sound. Reads:
// each listed site inside the picture, listed once, alone at its position and carrying the
// colour buffer's pixel there; its proxy map pixel occupied, and every occupied pixel within
// the stamp's reach of a listed site (a removed site leaves nothing behind); each dot layer
// holding its colour exactly at the listed positions and nothing anywhere else; at most
// `maxSites` sites.
inline std::vector<std::string> storeInvariantViolations(const StoreState& s, size_t maxSites,
                                                         size_t limit = 8) {
  detail::Violations v(limit);
  const auto sized = [&](const BitmapData* b, bool transparent, const char* name) {
    if (b == nullptr || b->width() != s.w || b->height() != s.h ||
        b->transparent() != transparent) {
      v.add(name, " is not a ", s.w, " x ", s.h, transparent ? " transparent" : " opaque",
            " picture");
      return false;
    }
    return true;
  };
  bool ok = sized(s.proxyMap, false, "the proxy map");
  ok = sized(s.renderWhiteDots, true, "the render's white dots") && ok;
  ok = sized(s.uiWhiteDots, true, "the white dot overlay") && ok;
  ok = sized(s.uiRedDots, true, "the red dot overlay") && ok;
  const size_t area = static_cast<size_t>(s.w) * static_cast<size_t>(s.h);
  if (s.colorBuff.size() != area) {
    v.add("the colour buffer holds ", s.colorBuff.size(), " pixels for ", s.w, " x ", s.h);
    ok = false;
  }
  if (!ok) return v.take();
  if (s.sites.size() > maxSites) v.add(s.sites.size(), " sites, more than ", maxSites);

  constexpr uint32_t WHITE = 0xFFFFFFFF;
  constexpr uint32_t RED = 0xFFFF0033;
  std::vector<int32_t> siteAt(area, -1);
  std::vector<uint8_t> reached(area, 0);
  std::unordered_set<const Site*> records;
  for (size_t i = 0; i < s.sites.size(); ++i) {
    const Site* site = s.sites[i];
    if (site == nullptr) {
      v.add("site ", i, " is null");
      continue;
    }
    if (!records.insert(site).second) v.add("site ", i, " is a record listed twice");
    const int x = site->x, y = site->y;
    const std::string where =
        "site " + std::to_string(i) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    if (x < 0 || y < 0 || x >= s.w || y >= s.h) {
      v.add(where, " lies outside the ", s.w, " x ", s.h, " picture");
      continue;
    }
    const size_t at = static_cast<size_t>(y) * s.w + x;
    if (siteAt[at] >= 0) {
      v.add(where, " stands on site ", siteAt[at]);
    } else {
      siteAt[at] = static_cast<int32_t>(i);
    }
    if (site->color != s.colorBuff[at]) {
      v.add(where, " has colour ", detail::hex(site->color), ", the picture ",
            detail::hex(s.colorBuff[at]));
    }
    if (s.proxyMap->getPixel(x, y) == 0) v.add(where, ": its proxy map pixel is free");
    const struct {
      const BitmapData* layer;
      uint32_t colour;
      const char* name;
    } dots[] = {{s.renderWhiteDots, WHITE, "render white dot"},
                {s.uiWhiteDots, WHITE, "white overlay dot"},
                {s.uiRedDots, RED, "red overlay dot"}};
    for (const auto& d : dots) {
      const uint32_t p = d.layer->getPixel32(x, y);
      if (p != d.colour) v.add(where, ": its ", d.name, " is ", detail::hex(p));
    }
    for (const auto& [dx, dy] : detail::stampReach()) {
      const int px = x + dx, py = y + dy;
      if (px >= 0 && py >= 0 && px < s.w && py < s.h)
        reached[static_cast<size_t>(py) * s.w + px] = 1;
    }
  }

  const std::span<const uint32_t> proxy = s.proxyMap->pixels();
  const std::span<const uint32_t> white = s.renderWhiteDots->pixels();
  const std::span<const uint32_t> uiWhite = s.uiWhiteDots->pixels();
  const std::span<const uint32_t> uiRed = s.uiRedDots->pixels();
  for (size_t at = 0; at < area; ++at) {
    const int x = static_cast<int>(at % s.w), y = static_cast<int>(at / s.w);
    if ((proxy[at] & 0xFFFFFF) != 0 && reached[at] == 0) {
      v.add("proxy map pixel (", x, ", ", y, ") is occupied with no site within reach");
    }
    if (siteAt[at] >= 0) continue;
    if (white[at] != 0 || uiWhite[at] != 0 || uiRed[at] != 0) {
      v.add("dot layers at (", x, ", ", y, ") hold ", detail::hex(white[at]), " / ",
            detail::hex(uiWhite[at]), " / ", detail::hex(uiRed[at]), " where no site is");
    }
  }
  return v.take();
}

inline std::vector<std::string> storeInvariantViolations(const Dizor& d, size_t maxSites,
                                                         size_t limit = 8) {
  return storeInvariantViolations(storeStateOf(d), maxSites, limit);
}

// Once the sites have been triangulated, every corner of the triangle list is a listed site: a
// corner in the pool or in no list at all is a stale picture.
inline std::vector<std::string> triangleListViolations(std::span<Triangle* const> triangles,
                                                       std::span<Site* const> sites,
                                                       size_t limit = 8) {
  detail::Violations v(limit);
  const std::unordered_set<const Site*> listed(sites.begin(), sites.end());
  for (size_t i = 0; i < triangles.size(); ++i) {
    const Triangle* t = triangles[i];
    if (t == nullptr) {
      v.add("triangle ", i, " is null");
      continue;
    }
    for (const Site* corner : {t->sa, t->sb, t->sc}) {
      if (listed.count(corner) == 0) {
        v.add("triangle ", i, " has a corner that is not a listed site");
        break;
      }
    }
  }
  return v.take();
}

}  // namespace vexelon::testing
