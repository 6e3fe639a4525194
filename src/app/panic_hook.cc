#include "app/panic_hook.h"

#include <mutex>

#include "app/launch_dialogs.h"

namespace sorvi::app {

namespace {

std::mutex& dialogs_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Dialogs>& dialogs_slot() {
  static std::shared_ptr<Dialogs> dialogs;  // guarded by dialogs_mutex()
  return dialogs;
}

}  // namespace

void set_launch_dialogs(std::shared_ptr<Dialogs> dialogs) {
  std::lock_guard lock(dialogs_mutex());
  dialogs_slot() = std::move(dialogs);
}

std::shared_ptr<Dialogs> launch_dialogs() {
  std::lock_guard lock(dialogs_mutex());
  return dialogs_slot();
}

void report_launch_panic(const PanicInfo& info, const LaunchLog& log, Dialogs* dialogs) {
  const std::string text = info.report_text();
  log.append(text);
  if (dialogs != nullptr) show_fatal_dialog(*dialogs, kCrashedTitle, text);
}

void install_launch_panic_hook() {
  set_panic_hook([](const PanicInfo& info) {
    const std::shared_ptr<Dialogs> dialogs = launch_dialogs();
    try {
      report_launch_panic(info, process_launch_log(), dialogs.get());
    } catch (...) {
      // A box that failed is ignored, as every failure of reporting is; the hook runs
      // inside a boundary's catch block, where nothing may be thrown.
    }
  });
}

}  // namespace sorvi::app
