#include "core/media/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace sorvi::media {
namespace {

TEST(MemoryBudget, ManyThreadsNeverHoldMoreThanTheCapacity) {
  MemoryBudget budget(1000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const MemoryBudget::Reservation held = budget.reserve(100 + (t * 37 + i * 11) % 400);
        std::this_thread::yield();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_LE(budget.peak(), 1000u);
  EXPECT_GT(budget.peak(), 400u);  // the threads did hold memory side by side
}

TEST(MemoryBudget, AThreadWithoutRoomWaitsUntilOthersGiveBack) {
  MemoryBudget budget(100);
  MemoryBudget::Reservation all = budget.reserve(1'000'000);  // a huge file: all of it
  EXPECT_EQ(all.bytes(), 100u);
  std::atomic<bool> granted{false};
  std::thread waiting([&] {
    const MemoryBudget::Reservation one = budget.reserve(1);
    granted = true;
  });
  // Once the thread is waiting for room it has not been granted any.
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (budget.waiting() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(budget.waiting(), 1u);
  EXPECT_FALSE(granted.load());
  all = MemoryBudget::Reservation();
  waiting.join();
  EXPECT_TRUE(granted.load());
}

// A thread that keeps one picture while it decodes another must not wait for itself.
TEST(MemoryBudget, AHolderIsNeverMadeToWaitForItself) {
  MemoryBudget budget(100);
  const MemoryBudget::Reservation first = budget.reserve(80);
  const MemoryBudget::Reservation second = budget.reserve(80);
  EXPECT_EQ(first.bytes() + second.bytes(), 160u);
  EXPECT_EQ(budget.peak(), 160u);
}

}  // namespace
}  // namespace sorvi::media
