#pragma once
// within_deadline: what a call returns, or "hung" when it has not returned within a
// generous minute, so that a reader stuck on a FIFO or on /dev/zero fails its test
// instead of stalling the suite.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace sorvi::testing {

// `body` runs on a thread of its own. A stuck thread is left behind, holding only what
// `body` holds: capture by value.
inline std::string within_deadline(std::function<std::string()> body) {
  auto task = std::make_shared<std::packaged_task<std::string()>>(std::move(body));
  std::future<std::string> outcome = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  if (outcome.wait_for(std::chrono::minutes(1)) != std::future_status::ready) return "hung";
  return outcome.get();
}

}  // namespace sorvi::testing
