#pragma once
// The command-line door, for scripts, tests and support:
//
//   sorvi invoke [--data-dir DIR] [--events] [--wait-event NAME] [--timeout-ms N]
//                COMMAND [ARGS_JSON]
//
// Opens or creates the catalogue in DIR (default: the application data directory, see
// app/app_state_factory.h) as start-up does, but starts no background work and shows
// no dialog (an error box goes to standard error, a question is answered No, the folder
// picker is cancelled). Runs COMMAND with ARGS_JSON (default {}) through the same
// dispatcher as the window, then:
// - prints the JSON result on one line to standard output and exits 0, or the rejection
//   text to standard error and exits 1 (an unknown command: "Command NAME not found");
// - with --events, prints every event as one line {"event":NAME,"payload":PAYLOAD} on
//   standard output as it is emitted;
// - with --wait-event NAME, after a result stays until an event of that name has been
//   emitted (also one emitted before the result), so that a job the command started
//   can finish;
// - with --timeout-ms N, gives up N milliseconds after the start, exit 2 (the command
//   or job may still be running). Without it there is no limit.
// - a file operation's warning (commands/operation_events.h) goes to standard error as
//   "warning: TEXT", with or without --events.
// Beside a running application on the same data directory, a file operation waits for
// its turn at the library (commands/operation_access.h) and is refused with a message
// saying so when the application keeps it too long; opening the catalogue writes
// nothing the application could wait for.
// A catalogue that cannot be opened prints its full text and exits 1; a usage error
// prints the usage and exits 2.

#include <cstdio>
#include <span>
#include <string_view>

#include "app/command_table.h"

namespace sorvi::platform {

// Runs the door with the words after "invoke"; the process's exit code.
int run_cli_door(std::span<const std::string_view> words);

// The same with the caller's command table, writing to `out` and `err`.
int run_cli_door(std::span<const std::string_view> words, app::CommandTable table, std::FILE* out,
                 std::FILE* err);

}  // namespace sorvi::platform
