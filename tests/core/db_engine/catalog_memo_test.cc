#include "core/db_engine/catalog_memo.h"

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <stop_token>
#include <string>

#include <gtest/gtest.h>

#include "base/call_stop.h"

namespace sorvi::db {
namespace {

TEST(CatalogMemo, AValueIsWorkedOutOncePerGenerationAndKey) {
  CatalogMemo memo;
  int computed = 0;
  const auto count = [&](int value) {
    return [&computed, value]() -> Result<int> {
      ++computed;
      return value;
    };
  };
  EXPECT_EQ(memo.remember<int>("a", 1, count(10)), 10);
  EXPECT_EQ(memo.remember<int>("a", 1, count(11)), 10);
  EXPECT_EQ(computed, 1);
  EXPECT_EQ(memo.remember<int>("b", 1, count(20)), 20);
  // The catalogue changed: everything is worked out afresh.
  EXPECT_EQ(memo.remember<int>("a", 2, count(12)), 12);
  EXPECT_EQ(memo.remember<int>("b", 2, count(21)), 21);
  EXPECT_EQ(computed, 4);
}

TEST(CatalogMemo, AFailureOrAPanicIsNotKept) {
  CatalogMemo memo;
  EXPECT_FALSE(memo.remember<int>("a", 1, []() -> Result<int> { return fail("busy"); }));
  EXPECT_EQ(memo.remember<int>("a", 1, []() -> Result<int> { return 1; }), 1);
  EXPECT_THROW(memo.remember<int>("b", 1, []() -> Result<int> { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(memo.remember<int>("b", 1, []() -> Result<int> { return 2; }), 2);
}

// Asked for again while it is being worked out, a value is waited for: the start of the
// interface asks for the same figures side by side.
TEST(CatalogMemo, ASecondAskerWaitsForTheFirst) {
  CatalogMemo memo;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::atomic<int> computed = 0;
  const auto slow = [&]() -> Result<int> {
    ++computed;
    started.set_value();
    released.wait();
    return 7;
  };
  std::future<Result<int>> first =
      std::async(std::launch::async, [&] { return memo.remember<int>("a", 1, slow); });
  started.get_future().wait();
  std::future<Result<int>> second = std::async(std::launch::async, [&] {
    return memo.remember<int>("a", 1, []() -> Result<int> { return 8; });
  });
  release.set_value();
  // A guard against a hang, not a measurement.
  ASSERT_EQ(second.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_EQ(first.get(), 7);
  EXPECT_EQ(second.get(), 7);
  EXPECT_EQ(computed, 1);
}

// Two tabs asked for the same months; the one that gave up stopped the reading, and the
// other was answered with its "interrupted" though it still waited.
TEST(CatalogMemo, AWaiterWorksTheValueOutWhenTheOneWorkingItOutWasStopped) {
  CatalogMemo memo;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::stop_source first_caller;
  std::future<Result<int>> first = std::async(std::launch::async, [&] {
    const CallStopScope call(first_caller.get_token());
    return memo.remember<int>("months", 1, [&]() -> Result<int> {
      started.set_value();
      released.wait();
      return fail("interrupted");
    });
  });
  started.get_future().wait();
  std::future<Result<int>> second = std::async(std::launch::async, [&] {
    return memo.remember<int>("months", 1, []() -> Result<int> { return 8; });
  });
  first_caller.request_stop();
  release.set_value();
  // A guard against a hang, not a measurement.
  ASSERT_EQ(second.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_FALSE(first.get());
  EXPECT_EQ(second.get(), 8);
  EXPECT_EQ(memo.remember<int>("months", 1, []() -> Result<int> { return 9; }), 8);
}

}  // namespace
}  // namespace sorvi::db
