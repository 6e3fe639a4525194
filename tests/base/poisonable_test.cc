#include "base/poisonable.h"

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace sorvi {
namespace {

TEST(Poisonable, AThreadThatThrowsWhileHoldingTheLockPoisonsIt) {
  set_panic_hook([](const PanicInfo&) {});
  Poisonable<int> shared(1);

  std::thread failing([&] {
    run_catching_panic([&] {
      auto guard = shared.lock();
      ASSERT_TRUE(guard.has_value());
      **guard = 2;
      panic("failed inside");
    });
  });
  failing.join();  // the process survives the panic

  EXPECT_TRUE(shared.is_poisoned());
  Result<Poisonable<int>::Guard> next = shared.lock();
  ASSERT_FALSE(next.has_value());
  EXPECT_EQ(next.error().plain_text(), "poisoned lock: another task failed inside");
  // The lock itself was released: a second attempt does not block.
  EXPECT_FALSE(shared.lock().has_value());
  set_panic_hook(nullptr);
}

TEST(Poisonable, ACaughtExceptionInsideTheHoldDoesNotPoison) {
  Poisonable<int> shared(1);
  {
    auto guard = shared.lock();
    try {
      throw std::runtime_error("handled");
    } catch (const std::exception&) {
    }
  }
  EXPECT_FALSE(shared.is_poisoned());
  EXPECT_TRUE(shared.lock().has_value());
}

TEST(Poisonable, InnerLocksPanicWhenPoisoned) {
  set_panic_hook([](const PanicInfo&) {});
  Poisonable<int> inner(0);
  run_catching_panic([&] {
    auto guard = inner.lock_or_panic();
    throw std::runtime_error("x");
  });
  const auto caught = run_catching_panic([&] { inner.lock_or_panic(); });
  ASSERT_TRUE(caught.has_value());
  EXPECT_EQ(caught->message, "poisoned lock: another task failed inside");
  set_panic_hook(nullptr);
}

// A value that can be made whole again is repaired by the next locker, under the lock,
// and the poison cleared; one whose repair fails (returns false, or throws) stays
// poisoned, and the locker is refused as without a repair.
TEST(Poisonable, TheNextLockerRepairsAPoisonedValueWhenItCan) {
  set_panic_hook([](const PanicInfo&) {});
  const struct {
    const char* name;
    bool works;
    bool throws;
  } cases[] = {{"a repair that works", true, false},
               {"a repair that cannot", false, false},
               {"a repair that throws", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Poisonable<int> shared(1);
    int repairs = 0;
    shared.set_repair([&](int& value) {
      ++repairs;
      if (c.throws) throw std::runtime_error("repair failed");
      value = 0;  // back to a known state
      return c.works;
    });
    run_catching_panic([&] {
      auto guard = shared.lock();
      **guard = 2;
      panic("failed half way");
    });
    ASSERT_TRUE(shared.is_poisoned());
    if (c.works) {
      Result<Poisonable<int>::Guard> next = shared.lock();
      ASSERT_TRUE(next.has_value());
      EXPECT_EQ(**next, 0);
    } else if (c.throws) {
      EXPECT_TRUE(run_catching_panic([&] { (void)shared.lock(); }).has_value());
    } else {
      EXPECT_FALSE(shared.lock().has_value());
      EXPECT_TRUE(run_catching_panic([&] { shared.lock_or_panic(); }).has_value());
    }
    EXPECT_EQ(shared.is_poisoned(), !c.works);
    // A lock that was repaired is not repaired again; one that was not is tried anew.
    run_catching_panic([&] { (void)shared.lock(); });
    EXPECT_EQ(repairs, c.works ? 1 : c.throws ? 2 : 3);
  }
  set_panic_hook(nullptr);
}

TEST(Poisonable, SerialisesHolders) {
  Poisonable<int> counter(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) ++**counter.lock();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(**counter.lock(), 40000);
}

}  // namespace
}  // namespace sorvi
