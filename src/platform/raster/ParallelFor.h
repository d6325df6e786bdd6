#pragma once

// Splits row-wise picture work over a few threads when there is enough of it to pay for them.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vexelon {

// Threads only pay off beyond about this many elementary operations.
constexpr int64_t PARALLEL_MIN_WORK = int64_t{1} << 21;
// Picture work is bound by memory bandwidth long before every core is busy.
constexpr int PARALLEL_MAX_THREADS = 8;

inline int parallelWorkers(int64_t work, int items) {
  if (work < PARALLEL_MIN_WORK) return 1;
  const int hw = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(std::min(hw, PARALLEL_MAX_THREADS), 1, std::max(items, 1));
}

// Calls fn(worker, item) for every item in [0, items), spread over `workers` threads;
// worker < workers names the thread, so that each can keep its own scratch buffers.
template <typename Fn>
void parallelFor(int items, int workers, Fn&& fn) {
  if (workers <= 1) {
    for (int i = 0; i < items; ++i) fn(0, i);
    return;
  }
  std::atomic<int> next{0};
  auto run = [&](int worker) {
    for (int i = next++; i < items; i = next++) fn(worker, i);
  };
  std::vector<std::jthread> threads;
  threads.reserve(static_cast<size_t>(workers - 1));
  for (int w = 1; w < workers; ++w) threads.emplace_back(run, w);
  run(0);
}

}  // namespace vexelon
