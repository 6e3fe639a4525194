#pragma once
// The update check that runs once at every launch, detached: it asks the update
// endpoint once and records the outcome in the launch log only. Nothing is downloaded,
// installed or shown.
//
// The self-updater itself belongs to the shell; start-up sees it through these two
// callables so that it can be faked.

#include <functional>
#include <optional>
#include <string>

#include "app/launch_log.h"
#include "base/app_error.h"

namespace sorvi::app {

// One check: the offered version's text, none when up to date, or the failure.
using UpdateCheck = std::function<Result<std::optional<std::string>>()>;
// Builds the update client from the compiled-in settings.
using MakeUpdateCheck = std::function<Result<UpdateCheck>()>;

// Writes "updater init failed: ...", "updater check failed: ..." or "update available:
// VERSION (use Settings → Check for updates)" to the log, or nothing when up to date.
void check_updates_at_launch(const MakeUpdateCheck& make_check, const LaunchLog& log);

}  // namespace sorvi::app
