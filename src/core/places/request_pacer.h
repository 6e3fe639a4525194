#pragma once
// RequestPacer: lets one request through at a time, each at least `gap` after the
// previous one ended, whoever made it. The public geocoding service allows about one
// request per second from one program, so every look-up of the process, the
// enrichment job's and the place commands', goes through geocoder_pacer().
//
// Safe for concurrent use: callers queue on one mutex.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace sorvi::places {

// How a pacer reads the time and waits; tests pass a fake that only records.
struct PacerClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::steady_clock::time_point)> sleep_until;
};

// The steady clock and the calling thread's sleep.
PacerClock real_pacer_clock();

class RequestPacer {
 public:
  explicit RequestPacer(std::chrono::nanoseconds gap, PacerClock clock = real_pacer_clock());
  RequestPacer(const RequestPacer&) = delete;
  RequestPacer& operator=(const RequestPacer&) = delete;

  // Waits for this caller's turn, runs `request` and notes when it ended (also when it
  // failed or threw). The first request of a pacer goes at once.
  void run(const std::function<void()>& request);

 private:
  const std::chrono::nanoseconds gap_;
  const PacerClock clock_;

  // Held for the wait and the request together: that is what keeps requests one at a
  // time. Each request has its own time limits, so no caller waits for ever.
  std::mutex turn_;
  std::optional<std::chrono::steady_clock::time_point> last_ended_;  // guarded by turn_
};

// The gap between two requests to the geocoding service: 1.1 s.
inline constexpr std::chrono::nanoseconds kGeocoderGap = std::chrono::milliseconds(1100);

// The process-wide pacer of the geocoding service.
RequestPacer& geocoder_pacer();

}  // namespace sorvi::places
