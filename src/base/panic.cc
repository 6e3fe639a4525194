/*
 * Builds descriptions of panics and passes them to one process-wide hook. panic throws a Panic
 * with its source location; at a boundary, describe_current_exception turns whatever was caught
 * into a PanicInfo, and report_panic gives that to the hook or prints it.
 */
#include "base/panic.h"

#include <cstdio>
#include <mutex>

#include <fmt/format.h>

namespace sorvi {

namespace {

std::mutex& hook_mutex() {
  // Built on first use, so it is ready even for a caller that runs during static initialisation.
  static std::mutex mutex;
  return mutex;
}

PanicHook& hook_slot() {
  static PanicHook hook;  // guarded by hook_mutex()
  return hook;
}

PanicInfo location_info(const std::source_location& where) {
  PanicInfo info;
  info.file = where.file_name();
  info.line = where.line();
  info.column = where.column();
  return info;
}

}  // namespace

std::string PanicInfo::report_text() const {
  std::string text = fmt::format("panicked at {}:{}:{}", file, line, column);
  if (message) {
    text += ":\n";
    text += *message;
  }
  return text;
}

Panic::Panic(std::string message, std::source_location where) : info_(location_info(where)) {
  // Must be set: what() dereferences the optional without a check.
  info_.message = std::move(message);
}

void panic(std::string message, std::source_location where) {
  throw Panic(std::move(message), where);
}

void set_panic_hook(PanicHook hook) {
  std::lock_guard lock(hook_mutex());
  hook_slot() = std::move(hook);
}

void report_panic(const PanicInfo& info) {
  PanicHook hook;
  {
    std::lock_guard lock(hook_mutex());
    // A copy, so set_panic_hook can replace the slot while this call still runs the old hook.
    hook = hook_slot();
  }
  // The hook runs without the mutex: it may block in a message box for a long time,
  // and several threads may panic at once.
  if (hook) {
    hook(info);
  } else {
    std::fprintf(stderr, "%s\n", info.report_text().c_str());
  }
}

PanicInfo describe_current_exception(std::source_location boundary) {
  try {
    // Rethrows the exception in flight to sort it by type; with none in flight, this ends the
    // process. Panic derives from std::exception, so its handler has to come first.
    throw;
  } catch (const Panic& p) {
    return p.info();
  } catch (const std::exception& e) {
    PanicInfo info = location_info(boundary);
    info.message = e.what();
    return info;
  } catch (...) {
    return location_info(boundary);
  }
}

}  // namespace sorvi
