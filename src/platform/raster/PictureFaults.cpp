/*
 * Keeps the living rules in one mutex-guarded list, with an atomic count beside it that lets
 * refused() skip the lock when there are none.
 */
#include "platform/raster/PictureFaults.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace vexelon {

namespace {

std::mutex& rulesMutex() {
  static std::mutex m;
  return m;
}

std::vector<PictureFaults*>& rules() {
  static std::vector<PictureFaults*> r;
  return r;
}

}  // namespace

std::atomic<int> PictureFaults::s_rules{0};

PictureFaults::PictureFaults(std::function<bool(int, int)> refuse) : _refuse(std::move(refuse)) {
  const std::lock_guard lock(rulesMutex());
  rules().push_back(this);
  s_rules.fetch_add(1, std::memory_order_relaxed);
}

PictureFaults::~PictureFaults() {
  // Waits out a check in progress, so _refuse is never called once its destruction begins.
  const std::lock_guard lock(rulesMutex());
  rules().erase(std::find(rules().begin(), rules().end(), this));
  s_rules.fetch_sub(1, std::memory_order_relaxed);
}

bool PictureFaults::checkRules(int width, int height) {
  const std::lock_guard lock(rulesMutex());
  for (PictureFaults* f : rules()) {
    // Runs under the non-recursive mutex, so the callback must not make or destroy rules. The
    // first refusal ends the search; later rules count nothing.
    if (f->_refuse(width, height)) {
      ++f->_fired;
      return true;
    }
  }
  return false;
}

}  // namespace vexelon
