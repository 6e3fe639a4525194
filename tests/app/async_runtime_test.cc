#include "app/async_runtime.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "commands/task_context.h"

namespace sorvi::app {
namespace {

using commands::TaskContext;

// Guards a wait against a hang; never a measurement.
template <class T>
bool arrives(std::future<T>& future) {
  return future.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
}

std::string bare(std::string_view description) { return std::string(description); }

// What a task's wait for its blocking work gave: the value, or the join-failure text.
using Joined = std::expected<std::int64_t, std::string>;

// Starts a task that hands `work` to the blocking pool and reports what its wait gave.
template <class Work>
std::future<Joined> start_task(AsyncRuntime& runtime, Work work,
                               std::promise<void>* waiting = nullptr) {
  auto joined = std::make_shared<std::promise<Joined>>();
  std::future<Joined> result = joined->get_future();
  runtime.spawn([&runtime, work = std::move(work), joined, waiting]() mutable {
    TaskContext task(runtime, bare);
    if (waiting != nullptr) waiting->set_value();
    auto outcome = task.run_blocking(std::move(work));
    if (!outcome) {
      joined->set_value(std::unexpected(outcome.error().plain_text()));
    } else {
      joined->set_value(**outcome);
    }
  });
  return result;
}

TEST(AsyncRuntime, TasksAndTheirBlockingWorkRunBesideEachOther) {
  AsyncRuntime runtime;
  // The first task's work can only end once the second task's work has run.
  std::promise<void> second_ran;
  std::shared_future<void> second_done = second_ran.get_future().share();
  std::future<Joined> first = start_task(runtime, [second_done] {
    second_done.wait();
    return Result<std::int64_t>(1);
  });
  std::future<Joined> second = start_task(runtime, [&second_ran] {
    second_ran.set_value();
    return Result<std::int64_t>(2);
  });
  ASSERT_TRUE(arrives(first));
  ASSERT_TRUE(arrives(second));
  EXPECT_EQ(first.get(), Joined(1));
  EXPECT_EQ(second.get(), Joined(2));
}

TEST(AsyncRuntime, ShuttingDownCancelsBlockingWorkThatNeverRan) {
  auto runtime = std::make_unique<AsyncRuntime>(
      AsyncRuntime::Options{.max_task_threads = 1, .max_blocking_threads = 1});
  // The one blocking thread stays busy, so the task's work stays queued.
  std::promise<void> release_busy;
  std::shared_future<void> busy_released = release_busy.get_future().share();
  runtime->spawn_blocking([busy_released] { busy_released.wait(); });

  std::promise<void> waiting;
  std::future<void> task_waiting = waiting.get_future();
  bool work_ran = false;
  std::future<Joined> joined = start_task(
      *runtime,
      [&work_ran] {
        work_ran = true;
        return Result<std::int64_t>(0);
      },
      &waiting);
  ASSERT_TRUE(arrives(task_waiting));

  // Shutting down waits for the busy job, which is released once the task heard back.
  std::thread releaser([&] {
    joined.wait();
    release_busy.set_value();
  });
  runtime.reset();
  releaser.join();

  const Joined outcome = joined.get();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_TRUE(std::regex_match(outcome.error(), std::regex(R"(task \d+ was cancelled)")))
      << outcome.error();
  EXPECT_FALSE(work_ran);
}

}  // namespace
}  // namespace sorvi::app
