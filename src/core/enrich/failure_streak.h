#pragma once
// FailureStreak: gives up on something that keeps failing. A run of `limit` failures
// with no success between them ends the attempts for the rest of the run, so a
// missing Python or an unreachable service costs a few tries, not one per item.
//
// One thread at a time.

namespace sorvi::enrich {

class FailureStreak {
 public:
  explicit FailureStreak(int limit) : limit_(limit) {}

  bool given_up() const { return failures_ >= limit_; }
  // Counts a failure; true exactly when it is the one that gives up.
  bool failed() { return ++failures_ == limit_; }
  void succeeded() {
    if (!given_up()) failures_ = 0;
  }
  int limit() const { return limit_; }

 private:
  const int limit_;
  int failures_ = 0;
};

}  // namespace sorvi::enrich
