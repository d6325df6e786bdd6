#pragma once

#include <memory>
#include <vector>

namespace vexelon {

// Spare records of one kind. Taking reuses the last spare, or makes a new record when there is
// none; the pool owns every record it ever made, so a record stays valid wherever it is listed.
template <typename T>
class RecordPool {
 public:
  T* take() {
    if (_spare.empty()) {
      _records.push_back(std::make_unique<T>());
      return _records.back().get();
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
  std::vector<T*> _spare;
  std::vector<std::unique_ptr<T>> _records;
};

}  // namespace vexelon
