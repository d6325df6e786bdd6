/*
 * Advances a stored number by running the caller's step and the save inside one
 * SettingsStore::update().
 */
#include "platform/store/StoredCounter.h"

#include "platform/store/SettingsStore.h"

namespace vexelon {

// Keeps a pointer to the store, which must outlive the counter.
StoredCounter::StoredCounter(SettingsStore& store, std::string_view key, std::string_view what)
    : _store(&store), _key(key), _what(what) {}

Result<int64_t> StoredCounter::operator()(const Step& step) const {
  int64_t value = 0;
  bool ran = false;
  const Status done = _store->update([&](SettingsStore& s) -> Status {
    ran = true;
    auto next = step(s.getInt(_key, 0));
    if (!next) return next.error();
    value = *next;
    s.setInt(_key, value);
    // Flushing here keeps the lock held from read to write; an error makes update() restore the
    // old values. An in-memory store returns Ok without writing.
    if (Status saved = s.flush(); !saved) {
      return makeError(_what + " could not be saved: " + saved.error().message);
    }
    return Ok{};
  });
  // The store's own failures (its folder, its lock) come before the step runs.
  if (!done && !ran) return makeError(_what + " could not be saved: " + done.error().message);
  if (!done) return done.error();
  return value;
}

}  // namespace vexelon
