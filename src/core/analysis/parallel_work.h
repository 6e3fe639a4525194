#pragma once
// Work spread over a few threads. Internal to sorvi::analysis.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace sorvi::analysis {

// Runs work(k) for k in [0, count) on up to `threads` threads (this one among them),
// each taking the next k from a shared counter; returns when every k is done.
template <class Work>
void in_parallel(std::size_t count, unsigned threads, Work&& work) {
  std::atomic<std::size_t> next{0};
  const auto run = [&] {
    for (std::size_t k = next++; k < count; k = next++) work(k);
  };
  std::vector<std::jthread> helpers;  // joined on every way out of this block
  try {
    for (unsigned t = 1; t < std::min<std::size_t>(threads, count); ++t) helpers.emplace_back(run);
  } catch (const std::system_error&) {
    // Fewer helpers only make this slower; the ones started and this thread do it all.
  }
  run();
}

}  // namespace sorvi::analysis
