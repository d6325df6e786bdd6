#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Event.h"

namespace vexelon {

using EventListener = std::function<void(Event&)>;
// Names one registration; 0 is never used.
using ListenerId = uint64_t;

// The listeners of one object, in the order they were added. A listener added while an event
// is being delivered waits for the next event; one removed meanwhile does not run.
class EventListeners {
 public:
  ListenerId add(std::string type, EventListener listener, bool useCapture);
  bool remove(ListenerId id);
  void removeAll(const std::string& type);
  bool has(const std::string& type) const;
  // Runs the listeners of the event's type registered for the capture phase (or for the
  // target and bubble phases), until one stops the event immediately.
  void invoke(Event& e, bool capture) const;

 private:
  struct Record {
    ListenerId id = 0;
    std::string type;
    EventListener listener;
    bool capture = false;
    bool alive = true;
  };
  std::vector<std::shared_ptr<Record>> _records;
};

}  // namespace vexelon
