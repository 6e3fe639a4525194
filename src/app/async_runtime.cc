#include "app/async_runtime.h"

namespace sorvi::app {

AsyncRuntime::AsyncRuntime() : AsyncRuntime(Options{}) {}

AsyncRuntime::AsyncRuntime(Options options)
    : tasks_(options.max_task_threads), blocking_(options.max_blocking_threads) {}

AsyncRuntime::~AsyncRuntime() {
  // Both pools close before either is joined: a running task may still post blocking
  // work, which must find its pool closed (and is then cancelled) rather than wait for
  // a thread that will never come.
  tasks_.shut_down();
  blocking_.shut_down();
  tasks_.join();
  blocking_.join();
}

std::uint64_t AsyncRuntime::next_task_id() { return next_task_id_.fetch_add(1); }

void AsyncRuntime::spawn(Job job) { tasks_.post(std::move(job)); }

void AsyncRuntime::spawn_blocking(Job job) { blocking_.post(std::move(job)); }

}  // namespace sorvi::app
