#pragma once

#include <atomic>
#include <functional>

namespace vexelon {

// Pictures refused on demand, as if memory had run out, so that tests can walk the paths of a
// picture that cannot be had without exhausting the machine; only tests make rules.
// BitmapData::create asks refused() first; while no PictureFaults exists that costs one relaxed
// atomic load and changes nothing. Each PictureFaults is one rule, in force while it lives:
// every picture `refuse` answers true for is refused. Pictures made on any thread are seen.
class PictureFaults {
 public:
  explicit PictureFaults(std::function<bool(int width, int height)> refuse);
  ~PictureFaults();
  PictureFaults(const PictureFaults&) = delete;
  PictureFaults& operator=(const PictureFaults&) = delete;

  // How many pictures the rule has refused so far.
  int fired() const { return _fired.load(); }

  static bool refused(int width, int height) {
    if (s_rules.load(std::memory_order_relaxed) == 0) return false;
    return checkRules(width, height);
  }

 private:
  static bool checkRules(int width, int height);

  static std::atomic<int> s_rules;

  std::function<bool(int, int)> _refuse;
  std::atomic<int> _fired{0};
};

}  // namespace vexelon
