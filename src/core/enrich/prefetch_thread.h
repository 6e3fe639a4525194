#pragma once
// PrefetchThread: one thread that prepares what the job needs next (an aesthetic
// score) while the job stores the item before and the workers look at this one. Tasks
// run one at a time in the order they were handed in; each result comes back through
// its future, and so does a panic inside a task, to the job's thread, when it takes
// the result.
//
// One thread, in order, because of the pixel budget (core/media/memory_budget.h): the
// pictures this thread decoded are held in its name, so it is never made to wait for
// the budget while one of them is alive, and the job never waits for a task while it
// holds a picture of its own. A second thread could hold a later picture while an
// earlier one waits for room, and the job would wait for that earlier one for ever.
//
// Dropping the thread lets the task under way finish, drops those not started (their
// futures then report a broken promise) and joins it.
//
// submit() from one thread at a time (the job's).

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace sorvi::enrich {

class PrefetchThread {
 public:
  PrefetchThread();
  PrefetchThread(const PrefetchThread&) = delete;
  PrefetchThread& operator=(const PrefetchThread&) = delete;
  ~PrefetchThread();

  // Queues `task`; its result, once it has run.
  template <class Task>
  std::future<std::invoke_result_t<Task>> submit(Task task) {
    std::packaged_task<std::invoke_result_t<Task>()> packaged(std::move(task));
    auto result = packaged.get_future();
    enqueue([packaged = std::move(packaged)]() mutable { packaged(); });
    return result;
  }

 private:
  void enqueue(std::move_only_function<void()> task);
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  // Guarded by mutex_:
  std::deque<std::move_only_function<void()>> tasks_;
  bool stopping_ = false;

  std::thread thread_;  // started last, once the fields above exist
};

}  // namespace sorvi::enrich
