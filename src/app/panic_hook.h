#pragma once
// The process-wide panic hook of the application: it records the panic in the launch
// log and shows it in a "Sorvi crashed" box, then returns (the panicking thread, task
// or call then ends; on the main thread the process ends).
//
// The boxes go through the launch dialogs, which the shell sets once it has made its
// dialogs; before that a panic is reported on standard error only.
//
// All functions are safe for concurrent use.

#include <memory>

#include "app/launch_log.h"
#include "base/dialogs.h"
#include "base/panic.h"

namespace sorvi::app {

inline constexpr std::string_view kCrashedTitle = "Sorvi crashed";

// Exit code of a process whose main thread panicked.
inline constexpr int kPanicExitCode = 101;

void set_launch_dialogs(std::shared_ptr<Dialogs> dialogs);
std::shared_ptr<Dialogs> launch_dialogs();

// Reports one panic: the launch log, then the box (when dialogs are given).
void report_launch_panic(const PanicInfo& info, const LaunchLog& log, Dialogs* dialogs);

// Makes report_launch_panic, with the process-wide log and the launch dialogs, the
// process-wide panic hook.
void install_launch_panic_hook();

}  // namespace sorvi::app
