#include "core/places/request_pacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/places/fake_pacer_clock.h"

namespace sorvi::places {
namespace {

using testing::FakePacerClock;
using namespace std::chrono_literals;

TEST(RequestPacer, EachRequestWaitsTheGapAfterThePreviousOneEnded) {
  FakePacerClock time;
  RequestPacer pacer(1100ms, time.clock());
  const auto request_taking = [&](std::chrono::milliseconds duration) {
    return [&time, duration] { time.advance(duration); };
  };
  pacer.run(request_taking(300ms));  // the first goes at once, ends at 0.3 s
  pacer.run(request_taking(200ms));  // waits until 1.4 s, ends at 1.6 s
  time.advance(5s);                  // 6.6 s: long past the gap
  pacer.run(request_taking(100ms));  // at once, ends at 6.7 s
  // A request that fails by throwing is paced like any other.
  EXPECT_THROW(pacer.run([&] {
    time.advance(50ms);
    throw std::runtime_error("lost");
  }),
               std::runtime_error);  // waits until 7.8 s, ends at 7.85 s
  pacer.run([] {});                  // waits until 8.95 s
  EXPECT_EQ(time.waits(), (std::vector<std::chrono::nanoseconds>{1400ms, 7800ms, 8950ms}));
}

TEST(RequestPacer, CallersOnSeveralThreadsTakeTurns) {
  RequestPacer pacer(1ms);
  std::atomic<int> in_flight{0};
  std::atomic<int> most_at_once{0};
  std::atomic<int> done{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        pacer.run([&] {
          const int now = ++in_flight;
          most_at_once = std::max(most_at_once.load(), now);
          std::this_thread::yield();
          --in_flight;
          ++done;
        });
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(done, 20);
  EXPECT_EQ(most_at_once, 1);
}

}  // namespace
}  // namespace sorvi::places
