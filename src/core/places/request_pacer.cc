/*
 * Lets requests through one at a time, with a minimum gap between the end of one and the start of
 * the next. The clock is passed in, so waiting can be simulated.
 */
#include "core/places/request_pacer.h"

#include <thread>

namespace sorvi::places {

PacerClock real_pacer_clock() {
  return PacerClock{
      .now = [] { return std::chrono::steady_clock::now(); },
      .sleep_until = [](std::chrono::steady_clock::time_point until) {
        std::this_thread::sleep_until(until);
      },
  };
}

RequestPacer::RequestPacer(std::chrono::nanoseconds gap, PacerClock clock)
    : gap_(gap), clock_(std::move(clock)) {}

void RequestPacer::run(const std::function<void()>& request) {
  // Held through both wait and request, so other callers queue here. With a 1 s gap, a request 0.4
  // s after the last end sleeps 0.6 s.
  std::lock_guard turn(turn_);
  if (last_ended_) {
    const auto allowed = *last_ended_ + gap_;
    if (clock_.now() < allowed) clock_.sleep_until(allowed);
  }
  // Noted however the request ends, so that a failing service is paced too.
  struct NoteEnd {
    RequestPacer& pacer;
    ~NoteEnd() { pacer.last_ended_ = pacer.clock_.now(); }
  } note_end{*this};
  request();
}

RequestPacer& geocoder_pacer() {
  static RequestPacer pacer(kGeocoderGap);
  return pacer;
}

}  // namespace sorvi::places
