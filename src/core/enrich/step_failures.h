#pragma once
// StepFailures: what one step of a run could not do, so that the run's outcome can say
// how many items went without and why, instead of a count of zero that reads as
// success. The first cause is kept: later ones are most often the same failure again.
//
// One thread at a time (the job's).

#include <cstdint>
#include <string>
#include <utility>

#include "base/app_error.h"

namespace sorvi::enrich {

class StepFailures {
 public:
  // Counts one item the step failed for; `why` is what a user can read.
  void failed(std::string why) {
    ++count_;
    if (first_cause_.empty()) first_cause_ = std::move(why);
  }
  void failed(const AppError& error) { failed(error.full_text()); }

  std::uint64_t count() const { return count_; }
  // Empty while nothing failed.
  const std::string& first_cause() const { return first_cause_; }

 private:
  std::uint64_t count_ = 0;
  std::string first_cause_;
};

}  // namespace sorvi::enrich
