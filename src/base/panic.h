#pragma once
// Panics: faults a thread cannot handle (a broken invariant, an error its code does not
// expect). A panic is a thrown exception that no code of ours catches on the way up;
// every thread, task and command boundary catches it and hands it to the panic hook,
// which logs it and tells the user. After the hook the panicking thread, task or call
// ends; the process goes on.
//
// Any exception that reaches a boundary counts as a panic; `panic()` throws a `Panic`
// that carries its source location.

#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <thread>
#include <utility>

namespace sorvi {

struct PanicInfo {
  std::string file;
  unsigned line = 0;
  unsigned column = 0;
  std::optional<std::string> message;

  // "panicked at FILE:LINE:COLUMN" and, with a message, ":\n" and the message.
  std::string report_text() const;
};

class Panic : public std::exception {
 public:
  Panic(std::string message, std::source_location where);
  const char* what() const noexcept override { return info_.message->c_str(); }
  const PanicInfo& info() const { return info_; }

 private:
  PanicInfo info_;
};

[[noreturn]] void panic(std::string message,
                        std::source_location where = std::source_location::current());

// The process-wide hook; it replaces the default report (one line on standard error).
// Set it once at start-up, before threads that may panic are started.
using PanicHook = std::function<void(const PanicInfo&)>;
void set_panic_hook(PanicHook hook);

// Hands a panic to the hook (or the default report when none is set).
void report_panic(const PanicInfo& info);

// Describes the exception being handled; call only inside a catch block. For an
// exception that is not a Panic the boundary's own location stands in.
PanicInfo describe_current_exception(std::source_location boundary);

// Runs `body` as a boundary: a panic inside it is reported and returned; a normal
// return gives no value.
template <class Body>
std::optional<PanicInfo> run_catching_panic(
    Body&& body, std::source_location boundary = std::source_location::current()) {
  try {
    std::forward<Body>(body)();
    return std::nullopt;
  } catch (...) {
    PanicInfo info = describe_current_exception(boundary);
    report_panic(info);
    return info;
  }
}

// A detached thread whose body runs as a panic boundary. The thread is never joined,
// as the background jobs' threads never are.
template <class Body>
void spawn_detached(Body&& body, std::source_location where = std::source_location::current()) {
  std::thread([body = std::forward<Body>(body), where]() mutable {
    run_catching_panic(body, where);
  }).detach();
}

}  // namespace sorvi
