#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace vexelon {

// A service's answers waiting for the app thread. They are posted where they arise and run by
// deliver(), from the service's poll() between frames, so that no handler runs inside the
// call that caused it (a handler may well call the service again) nor on another thread.
class PendingEvents {
 public:
  void post(std::function<void()> event) { _queue.push_back(std::move(event)); }

  // Runs the events posted before this call, oldest first; events they post wait for the
  // next call, so a handler that asks again cannot keep one poll going forever.
  void deliver() {
    std::vector<std::function<void()>> now;
    now.swap(_queue);
    for (const std::function<void()>& event : now) event();
  }

  bool empty() const { return _queue.empty(); }

  // Calls a handler, when set, through a copy: the handler may replace itself while it runs.
  template <typename... Args, typename... Given>
  static void call(const std::function<void(Args...)>& handler, Given&&... args) {
    if (const std::function<void(Args...)> copy = handler) copy(std::forward<Given>(args)...);
  }

 private:
  std::vector<std::function<void()>> _queue;
};

}  // namespace vexelon
