#pragma once
// Runs a loop's iterations on several threads: the scan's many small pieces of
// file-system work (a stat, a look at a thumbnail) whose waits overlap on the disk, and
// a migration's values repacked while the catalogue waits to be written.

#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace sorvi {

// Calls `work(i)` for every i in [0, count), each once, on this thread and up to
// `threads - 1` helpers, one helper for each `per_thread` iterations past the first
// `per_thread`. Returns when every call has returned. `work` must be safe to call from
// several threads at once.
template <class Work>
void spread_work(std::size_t count, unsigned threads, std::size_t per_thread, const Work& work) {
  std::atomic<std::size_t> next{0};
  const auto take = [&] {
    for (std::size_t i; (i = next++) < count;) work(i);
  };
  std::vector<std::jthread> helpers;  // joined on every way out
  try {
    for (unsigned t = 1; t < threads && t * per_thread < count; ++t) helpers.emplace_back(take);
  } catch (const std::system_error&) {
    // Fewer helpers only make this slower; the ones started and this thread do it all.
  }
  take();
}

}  // namespace sorvi
