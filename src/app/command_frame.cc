/*
 * Words the failure answers for the frames in command_frame.h: a sync row's panic and a task's
 * join failure.
 */
#include "app/command_frame.h"

#include <fmt/format.h>

namespace sorvi::app::frame_detail {

std::string sync_panic_text(std::string_view command, const PanicInfo& panic) {
  // A panic without a message ends the text at "panicked", with no colon.
  if (!panic.message) return fmt::format("command {} panicked", command);
  return fmt::format("command {} panicked: {}", command, *panic.message);
}

std::string join_failure_text(JoinFailureText form, std::string_view command,
                              std::string_view description) {
  if (form == JoinFailureText::kBare) return std::string(description);
  return fmt::format("{} worker failed: {}", command, description);
}

}  // namespace sorvi::app::frame_detail
