/*
 * Keeps a process-wide list of live fault rules, which an object joins on construction and leaves
 * on destruction. checkRules lets the first rule that is due decide the error and the action. One
 * mutex guards the list and the rules' counters.
 */
#include "platform/base/FileFaults.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vexelon {

namespace {

std::mutex& rulesMutex() {
  static std::mutex m;
  return m;
}

// Oldest first.
std::vector<FileFaults*>& rules() {
  static std::vector<FileFaults*> r;
  return r;
}

}  // namespace

std::atomic<int> FileFaults::s_rules{0};

FileFaults::FileFaults(Rule rule) : _rule(std::move(rule)) {
  const std::lock_guard<std::mutex> lock(rulesMutex());
  rules().push_back(this);
  s_rules.fetch_add(1, std::memory_order_relaxed);
}

FileFaults::~FileFaults() {
  const std::lock_guard<std::mutex> lock(rulesMutex());
  rules().erase(std::find(rules().begin(), rules().end(), this));
  s_rules.fetch_sub(1, std::memory_order_relaxed);
}

int FileFaults::fired() const {
  const std::lock_guard<std::mutex> lock(rulesMutex());
  return _fired;
}

int FileFaults::checkRules(Op op, const std::string& path) {
  std::function<void(const std::string&)> action;
  int error = 0;
  {
    const std::lock_guard<std::mutex> lock(rulesMutex());
    for (FileFaults* f : rules()) {
      const Rule& r = f->_rule;
      if (r.op != op || path.compare(0, r.pathPrefix.size(), r.pathPrefix) != 0) continue;
      ++f->_seen;
      // With skip 2 and count 1 the third match fires, and the other matches pass on to the next
      // rule; a negative count never runs out.
      if (f->_seen <= r.skip || (r.count >= 0 && f->_fired >= r.count)) continue;
      ++f->_fired;
      error = r.error;
      // Copied because the rule may be destroyed once the lock is released.
      action = r.action;
      break;
    }
  }
  // Outside the lock: the action may well touch files itself.
  if (action) action(path);
  return error;
}

}  // namespace vexelon
