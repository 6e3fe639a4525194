#pragma once
// A pacer clock for tests: time moves only when a test or a pacer's wait moves it, and
// every wait is recorded.

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "core/places/request_pacer.h"

namespace sorvi::places::testing {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

class FakePacerClock {
 public:
  PacerClock clock() {
    return PacerClock{
        .now = [state = state_] {
          std::lock_guard lock(state->mutex);
          return state->now;
        },
        .sleep_until = [state = state_](TimePoint until) {
          std::lock_guard lock(state->mutex);
          state->waits.push_back(until - state->start);
          if (until > state->now) state->now = until;
        },
    };
  }
  void advance(std::chrono::nanoseconds by) {
    std::lock_guard lock(state_->mutex);
    state_->now += by;
  }
  // Each wait's end, measured from the clock's start.
  std::vector<std::chrono::nanoseconds> waits() const {
    std::lock_guard lock(state_->mutex);
    return state_->waits;
  }

 private:
  struct State {
    std::mutex mutex;
    TimePoint start = TimePoint() + 1000h;
    TimePoint now = start;
    std::vector<std::chrono::nanoseconds> waits;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace sorvi::places::testing
