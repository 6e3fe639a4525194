#pragma once
// Process-wide job flags: a running library scan, a running enrichment and a running
// AI prefetch. A flag is claimed by atomic exchange, so of two simultaneous starts
// exactly one wins; the job clears it when it ends, whatever way it ends.
//
// Safe for concurrent use.

#include <atomic>

namespace sorvi {

class JobFlag {
 public:
  // Sets the flag; true when it was clear (the caller now owns the job).
  bool try_claim() { return !set_.exchange(true); }
  void clear() { set_.store(false); }
  bool is_set() const { return set_.load(); }

 private:
  std::atomic<bool> set_{false};
};

// Clears a claimed flag when it goes out of scope, exceptions included.
class JobFlagRelease {
 public:
  explicit JobFlagRelease(JobFlag& flag) : flag_(&flag) {}
  JobFlagRelease(JobFlagRelease&& other) noexcept : flag_(other.flag_) { other.flag_ = nullptr; }
  JobFlagRelease(const JobFlagRelease&) = delete;
  JobFlagRelease& operator=(const JobFlagRelease&) = delete;
  JobFlagRelease& operator=(JobFlagRelease&&) = delete;
  ~JobFlagRelease() {
    if (flag_) flag_->clear();
  }

 private:
  JobFlag* flag_;
};

JobFlag& scan_running_flag();
JobFlag& enrichment_running_flag();
JobFlag& ai_prefetch_running_flag();

}  // namespace sorvi
