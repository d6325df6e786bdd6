/*
 * Holds an object's listeners in the order they were added and runs those that match an event's
 * type and phase. Records are shared, so a run in progress can work from its own list while
 * listeners add or remove registrations.
 */
#include "platform/display/EventListeners.h"

#include <algorithm>

namespace vexelon {
namespace {
ListenerId nextId() {
  // One counter serves all objects, so an id is not repeated between them, and 0 is never given
  // out.
  static ListenerId next = 0;
  return ++next;
}
}  // namespace

ListenerId EventListeners::add(std::string type, EventListener listener, bool useCapture) {
  auto r = std::make_shared<Record>();
  r->id = nextId();
  r->type = std::move(type);
  r->listener = std::move(listener);
  r->capture = useCapture;
  _records.push_back(r);
  return r->id;
}

bool EventListeners::remove(ListenerId id) {
  const auto it =
      std::find_if(_records.begin(), _records.end(), [id](const auto& r) { return r->id == id; });
  if (it == _records.end()) return false;
  (*it)->alive = false;
  _records.erase(it);
  return true;
}

void EventListeners::removeAll(const std::string& type) {
  std::erase_if(_records, [&type](const auto& r) {
    if (r->type != type) return false;
    r->alive = false;
    return true;
  });
}

bool EventListeners::has(const std::string& type) const {
  return std::any_of(_records.begin(), _records.end(),
                     [&type](const auto& r) { return r->type == type; });
}

void EventListeners::invoke(Event& e, bool capture) const {
  // Listeners added during the run wait for the next one, and a record removed by its own listener
  // stays alive until that call returns.
  std::vector<std::shared_ptr<Record>> due;
  for (const auto& r : _records) {
    if (r->capture == capture && r->type == e.type()) due.push_back(r);
  }
  for (const auto& r : due) {
    if (e.immediatePropagationStopped()) return;
    // A listener may remove later ones, or the whole object's registrations.
    if (r->alive) r->listener(e);
  }
}

}  // namespace vexelon
