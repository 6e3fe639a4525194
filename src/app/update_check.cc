/*
 * Builds the client, asks it once, and turns a failure of either step into a log line, so the
 * caller gets no error back.
 */
#include "app/update_check.h"

#include <fmt/format.h>

namespace sorvi::app {

void check_updates_at_launch(const MakeUpdateCheck& make_check, const LaunchLog& log) {
  Result<UpdateCheck> check = make_check();
  if (!check) {
    log.append("updater init failed: " + check.error().full_text());
    return;
  }
  Result<std::optional<std::string>> outcome = (*check)();
  if (!outcome) {
    log.append("updater check failed: " + outcome.error().full_text());
  } else if (outcome->has_value()) {
    // The first dereference opens the Result, the second the optional.
    log.append(fmt::format("update available: {} (use Settings → Check for updates)", **outcome));
  }
}

}  // namespace sorvi::app
