#pragma once

#include <cstddef>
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

 private:
  static constexpr size_t BLOCK = 256;
  std::vector<T*> _spare;
  std::vector<std::unique_ptr<T[]>> _blocks;
  size_t _used = BLOCK;
};

}  // namespace vexelon
