#pragma once

// Splits row-wise picture work over the shared pool's threads when there is enough of it to pay
// for them.

#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/base/ThreadPool.h"

namespace vexelon {

// Threads only pay off beyond about this many elementary operations.
constexpr int64_t PARALLEL_MIN_WORK = int64_t{1} << 21;
// Picture work is bound by memory bandwidth long before every core is busy.
constexpr int PARALLEL_MAX_THREADS = 8;

// One inside a part of a picture already being made on several threads.
inline int parallelWorkers(int64_t work, int items) {
  if (work < PARALLEL_MIN_WORK || ThreadPool::inside()) return 1;
  const int threads = ThreadPool::shared().threads();
  return std::clamp(std::min(threads, PARALLEL_MAX_THREADS), 1, std::max(items, 1));
}

// Calls fn(worker, item) for every item in [0, items), spread over `workers` threads;
// worker < workers names the thread, so that each can keep its own scratch buffers.
template <typename Fn>
void parallelFor(int items, int workers, Fn&& fn) {
  if (workers <= 1) {
    for (int i = 0; i < items; ++i) fn(0, i);
    return;
  }
  const std::function<void(int, int)> call = [&fn](int worker, int item) { fn(worker, item); };
  ThreadPool::shared().run(items, workers, call);
}

}  // namespace vexelon
