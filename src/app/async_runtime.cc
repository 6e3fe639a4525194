#include "app/async_runtime.h"

namespace sorvi::app {

AsyncRuntime::AsyncRuntime() : AsyncRuntime(Options{}) {}

AsyncRuntime::AsyncRuntime(Options options)
    : workers_(options.worker_threads), blocking_(options.max_blocking_threads) {}

AsyncRuntime::~AsyncRuntime() {
  // Both pools close before either is joined, and both are joined before either is
  // destroyed: a blocking job that ends meanwhile posts its task's next step to the
  // workers, and a running step may post blocking work; each post must find its pool
  // closed but alive.
  workers_.shut_down();
  blocking_.shut_down();
  workers_.join();
  blocking_.join();
}

std::uint64_t AsyncRuntime::next_task_id() { return next_task_id_.fetch_add(1); }

void AsyncRuntime::spawn(Job job) { workers_.post(std::move(job)); }

void AsyncRuntime::spawn_blocking(Job job) { blocking_.post(std::move(job)); }

}  // namespace sorvi::app
