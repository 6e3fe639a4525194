/*
 * Words the two ways a blocking job can end without an outcome; BlockingJob leaves the text in its
 * slot for the waiting task.
 */
#include "commands/task_context.h"

#include <fmt/format.h>

#include "base/text.h"

namespace sorvi::commands {

std::string panicked_task_description(std::uint64_t task_id, const PanicInfo& panic) {
  // Without a message the "with message" part is dropped whole.
  if (!panic.message) return fmt::format("task {} panicked", task_id);
  return fmt::format("task {} panicked with message {}", task_id, debug_quote(*panic.message));
}

std::string cancelled_task_description(std::uint64_t task_id) {
  return fmt::format("task {} was cancelled", task_id);
}

}  // namespace sorvi::commands
