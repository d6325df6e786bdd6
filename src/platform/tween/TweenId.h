#pragma once

#include <cstdint>

namespace vexelon {

// Names one tween or delayed call of a TweenEngine. Ids are never reused, so a stale id is
// harmless: it simply no longer names anything scheduled.
using TweenId = std::uint64_t;

}  // namespace vexelon
