/*
 * Turns task failures into answers: an exception leaving the coroutine and failed blocking work
 * both reach answer_join_failure, and only the first answer goes out.
 */
#include "commands/command_task.h"

#include <fmt/format.h>

#include "base/text.h"

namespace sorvi::commands {

std::string panicked_task_description(std::uint64_t task_id, const PanicInfo& panic) {
  if (!panic.message) return fmt::format("task {} panicked", task_id);
  return fmt::format("task {} panicked with message {}", task_id, debug_quote(*panic.message));
}

namespace task_detail {

void PromiseBase::unhandled_exception() {
  PanicInfo info = describe_current_exception(std::source_location::current());
  report_panic(info);
  answer_join_failure(panicked_task_description(frame.task_id, info));
}

void PromiseBase::answer(CommandAnswer answer) {
  // Set before the reply function runs, so an exception from it, arriving through
  // unhandled_exception, finds the call answered.
  if (std::exchange(answered_, true)) return;
  frame.answer(std::move(answer));
}

void PromiseBase::answer_join_failure(std::string_view description) {
  if (answered_) return;
  answer(std::unexpected(frame.join_failure_text(description)));
}

SuspendedTask::~SuspendedTask() {
  if (handle_) handle_.destroy();
}

// Emptied first: a task that runs to its end frees itself, and the destructor must not destroy it
// again.
void SuspendedTask::resume() && { std::exchange(handle_, {}).resume(); }

void SuspendedTask::fail_join(std::string_view description) && {
  // The promise lives inside the coroutine, so it must answer before the destroy.
  promise_->answer_join_failure(description);
  std::exchange(handle_, {}).destroy();
}

}  // namespace task_detail

}  // namespace sorvi::commands
