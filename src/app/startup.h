#pragma once
// The setup hook: everything the running application needs before the first command
// arrives. In order: resolve the data directory, create it, make it the launch-log
// folder, create "thumbs", take the single-instance lock, open the catalogue
// "sorvi.db" (offering a reset when that fails), wrap it in the shared handle, read
// whether the file watcher is enabled, build AppState, finish on a thread of its own
// what killed file operations left on the catalogue, start the AI prefetch, the file
// watcher (when enabled) and one detached update check.
//
// Runs once, on the main thread, before the shell answers any command; its boxes block
// that thread until dismissed.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/instance_lock.h"
#include "app/launch_log.h"
#include "app/update_check.h"
#include "base/dialogs.h"
#include "commands/app_state.h"
#include "core/db/settings.h"

namespace sorvi::app {

inline constexpr std::string_view kStartupErrorTitle = "Sorvi startup error";
inline constexpr std::string_view kAlreadyRunningTitle = "Sorvi is already running";
inline constexpr std::string_view kCatalogueFileName = "sorvi.db";
inline constexpr std::string_view kThumbsDirName = "thumbs";

// What the setup hook uses of the shell and of the other subsystems; each field can be
// replaced by a fake.
struct SetupServices {
  LaunchLog* launch_log = &process_launch_log();
  // The boxes of start-up (the reset question, the startup-error box).
  std::shared_ptr<Dialogs> dialogs;
  // Handed to the background work started at the end.
  AppHandle handle;
  // The application data directory, as the shell resolves it.
  std::function<Result<std::filesystem::path>()> resolve_data_dir;
  // Whether the settings enable the file watcher; called under the outer lock.
  std::function<bool(db::CatalogDb&)> file_watcher_enabled = [](db::CatalogDb& db) {
    return db::load_settings(db).file_watcher_enabled;
  };
  // Whether the user accepted the agreement, which names the update check at start;
  // called under the outer lock. Until then no start asks the update server.
  std::function<bool(db::CatalogDb&)> agreement_accepted = [](db::CatalogDb& db) {
    return db::load_settings(db).eula_accepted;
  };
  // How the on-device AI finds its interpreters and model files; kept in AppState.
  ai::AiSettings ai_settings;
  // Starts the AI prefetch; the shell sets the on-device AI's (ai/ai_prefetch.h). None
  // by default, so that tests of start-up download nothing.
  std::function<void(const AppHandle&, const std::filesystem::path& data_dir,
                     const ai::AiSettings&)>
      start_ai_prefetch = [](const AppHandle&, const std::filesystem::path&,
                             const ai::AiSettings&) {};
  // Starts the file watcher; the shell sets library indexing's (scan/file_watcher.h).
  // None by default, so that tests of start-up watch nothing.
  std::function<void(const AppHandle&, const AppState&)> start_file_watcher =
      [](const AppHandle&, const AppState&) {};
  // The launch update check's client; none runs when unset, nor before the agreement
  // is accepted.
  MakeUpdateCheck make_update_check;
};

// The running application's state, and the lock that keeps other instances away from
// its data directory (none when the lock file could not be made; see the launch log).
struct RunningApp {
  std::shared_ptr<const AppState> state;
  std::optional<InstanceLock> instance_lock;
};

struct SetupFailure {
  // Another process holds the data directory: it has been told, nothing else is wrong.
  bool already_running = false;
  // The hook's whole report.
  std::string text;
};

std::expected<RunningApp, SetupFailure> setup_app(const SetupServices& services);

// The shell's answer to a failed setup hook: a panic on the calling (main) thread
// with "Failed to setup app: error encountered during setup hook: " and the text.
[[noreturn]] void panic_on_setup_failure(std::string_view text);

}  // namespace sorvi::app
