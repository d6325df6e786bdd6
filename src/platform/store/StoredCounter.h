#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/Result.h"

namespace vexelon {

class SettingsStore;

// A number kept in a store under one key, which several processes advance in turn.
class StoredCounter {
 public:
  using Step = std::function<Result<int64_t>(int64_t stored)>;

  // `what` names the number in errors ("the export counter").
  StoredCounter(SettingsStore& store, std::string_view key, std::string_view what);

  // Runs `step` on the value on disk and saves the value it gives, all under the store's lock, so
  // that no other process starts from the same value. When the step fails or the store cannot be
  // written, the value is left as it was. Gives the value saved.
  Result<int64_t> operator()(const Step& step) const;

 private:
  SettingsStore* _store;
  std::string _key;
  std::string _what;
};

}  // namespace vexelon
