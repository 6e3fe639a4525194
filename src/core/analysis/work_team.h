#pragma once
// WorkTeam: threads kept for many short parallel loops in a row. Internal to
// sorvi::analysis.
// (One loop alone: base/spread_work.h.)

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sorvi::analysis {

// Helper threads kept for many short loops in a row, where starting threads for each
// loop would cost more than the loop: run(count, work) runs work(k) for k in [0, count)
// on the helpers and the calling thread, and returns when every k is done. The helpers
// stop and are joined when the team goes. run() from one thread at a time.
class WorkTeam {
 public:
  // Up to `threads` threads at work in each loop, the caller's among them.
  explicit WorkTeam(unsigned threads) {
    try {
      for (unsigned t = 1; t < threads; ++t) helpers_.emplace_back([this] { help(); });
    } catch (const std::system_error&) {
      // Fewer helpers only make the loops slower; the caller does what they leave.
    }
  }

  ~WorkTeam() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    started_.notify_all();
    helpers_.clear();  // joins them
  }

  WorkTeam(const WorkTeam&) = delete;
  WorkTeam& operator=(const WorkTeam&) = delete;

  void run(std::size_t count, const std::function<void(std::size_t)>& work) {
    {
      std::lock_guard lock(mutex_);
      work_ = &work;
      count_ = count;
      next_ = 0;
      at_work_ = helpers_.size();
      ++round_;
    }
    started_.notify_all();
    take_turns(work, count);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return at_work_ == 0; });
    work_ = nullptr;
  }

 private:
  void take_turns(const std::function<void(std::size_t)>& work, std::size_t count) {
    for (std::size_t k = next_++; k < count; k = next_++) work(k);
  }

  void help() {
    std::uint64_t seen = 0;
    for (;;) {
      const std::function<void(std::size_t)>* work = nullptr;
      std::size_t count = 0;
      {
        std::unique_lock lock(mutex_);
        started_.wait(lock, [&] { return stopping_ || round_ != seen; });
        if (stopping_) return;
        seen = round_;
        work = work_;
        count = count_;
      }
      take_turns(*work, count);
      {
        std::lock_guard lock(mutex_);
        --at_work_;
      }
      finished_.notify_one();
    }
  }

  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable started_;
  std::condition_variable finished_;
  // Guarded by mutex_:
  const std::function<void(std::size_t)>* work_ = nullptr;
  std::size_t count_ = 0;
  std::size_t at_work_ = 0;  // helpers still in this round's loop
  std::uint64_t round_ = 0;
  bool stopping_ = false;
  // Last, so that they stop before the fields they use go.
  std::vector<std::jthread> helpers_;
};

}  // namespace sorvi::analysis
