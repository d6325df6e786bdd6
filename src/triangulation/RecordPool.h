#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vexelon {

// Spare records of one kind. Taking reuses the last spare, or makes a new record when there is
// none; the pool owns every record it ever made, so a record stays valid wherever it is listed.
// New records are made in blocks, so that records taken one after another lie side by side.
template <typename T>
class RecordPool {
 public:
  T* take() {
    if (_spare.empty()) {
      if (_used == BLOCK) {
        _blocks.push_back(std::make_unique<T[]>(BLOCK));
        _used = 0;
      }
      return &_blocks.back()[_used++];
    }
    T* r = _spare.back();
    _spare.pop_back();
    return r;
  }
  void give(T* r) { _spare.push_back(r); }
  template <typename Range>
  void giveAll(const Range& records) {
    _spare.insert(_spare.end(), records.begin(), records.end());
  }
  size_t spareCount() const { return _spare.size(); }
  // How many records the pool has made; none is ever released.
  size_t madeCount() const { return _blocks.empty() ? 0 : (_blocks.size() - 1) * BLOCK + _used; }

  // Makes spare every record that is neither spare nor in one of `lists` (ranges of T*), so
  // that records an owner dropped without giving back are reused. A record is never made
  // spare twice, however often it is listed. Returns how many records became spare.
  template <typename... Lists>
  size_t reclaimUnlisted(const Lists&... lists) {
    const size_t made = madeCount();
    if (made == 0) return 0;
    indexBlocks();
    _marks.assign(made, 0);
    markAll(_spare);
    (markAll(lists), ...);
    const size_t before = _spare.size();
    // Highest address first, so that records taken later come out in address order.
    for (size_t b = _order.size(); b-- > 0;) {
      const size_t block = _order[b];
      const size_t count = block + 1 == _blocks.size() ? _used : BLOCK;
      for (size_t i = count; i-- > 0;) {
        if (_marks[block * BLOCK + i] == 0) _spare.push_back(&_blocks[block][i]);
      }
    }
    return _spare.size() - before;
  }

 private:
  static constexpr size_t BLOCK = 256;

  // Blocks sorted by address, so that a record's block is found by a binary search.
  void indexBlocks() {
    if (_order.size() == _blocks.size()) return;
    _order.resize(_blocks.size());
    for (size_t b = 0; b < _order.size(); ++b) _order[b] = b;
    std::sort(_order.begin(), _order.end(), [this](size_t a, size_t b) {
      return std::less<const T*>()(_blocks[a].get(), _blocks[b].get());
    });
  }

  template <typename Range>
  void markAll(const Range& records) {
    const std::less<const T*> before;
    for (const T* r : records) {
      auto it = std::upper_bound(_order.begin(), _order.end(), r,
                                 [&](const T* p, size_t b) { return before(p, _blocks[b].get()); });
      if (it == _order.begin()) continue;  // not one of ours
      const size_t block = *--it;
      const T* start = _blocks[block].get();
      if (!before(r, start + BLOCK)) continue;
      _marks[block * BLOCK + static_cast<size_t>(r - start)] = 1;
    }
  }

  std::vector<T*> _spare;
  std::vector<std::unique_ptr<T[]>> _blocks;
  size_t _used = BLOCK;
  std::vector<size_t> _order;   // scratch of reclaimUnlisted
  std::vector<uint8_t> _marks;  // scratch of reclaimUnlisted
};

}  // namespace vexelon
