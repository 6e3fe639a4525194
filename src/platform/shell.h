#pragma once
// The application shell: brings the process up around the desktop window or the
// loopback door, in this order: the panic hook; the shell's parts (dialogs, opener,
// updater, process control, the event broadcaster); the application context, built on
// a thread with an 8 MiB stack; the setup hook; the command dispatcher; then the door,
// and the window showing the door's page, until the window closes.
//
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/invocation.h"
#include "commands/app_state.h"

namespace sorvi::platform {

struct ShellOptions {
  // The desktop window (true) or the loopback door alone, printing its address.
  bool window = true;
  std::optional<std::filesystem::path> data_dir;
  // The door's port (the door alone); 0: any free port. The window reuses the port of
  // its last launch, kept in the data directory, and takes another only when that one
  // is busy.
  std::uint16_t port = 0;
  // The program's arguments, for a restart.
  std::vector<std::string> argv;
};

// Builds the command dispatcher once the application state exists.
using MakeDispatcher = std::function<std::unique_ptr<app::CommandDispatcher>(
    std::shared_ptr<const AppState>, AppHandle)>;

// Runs the application; returns the process's exit code when the shell could not start
// or another instance holds the data directory. A running application ends the process
// itself when its window closes (or, for the door alone, when it is killed).
int run_app(const ShellOptions& options, const MakeDispatcher& make_dispatcher);

}  // namespace sorvi::platform
