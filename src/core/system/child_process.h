#pragma once
// Running an external program as a child process, without a shell: the program name is
// looked up on the search path (PATH) and the arguments reach it unchanged, so no text
// of a path can become a command.
//
// Every child leads a process group of its own and is killed when we end (a
// parent-death signal); whenever we end a child ourselves (a time limit passed, too
// much output, its owner dropped it) its whole group goes with it, so a program it
// started in turn does not linger either. A child must not outlive the thread that
// started it: the kernel sends the parent-death signal when that thread ends.
//
// Safe to call from several threads at once: the pipes are created close-on-exec, so a
// child started by one thread never holds the pipes of another's.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/system/error_passthrough.h"
#include "core/system/exit_status.h"
#include "core/system/file_bytes.h"

namespace sorvi::system {

struct ProgramOptions {
  // Capture standard output and error in full; else the child inherits ours.
  bool capture_output = false;
  std::chrono::milliseconds time_limit{std::chrono::minutes(1)};
};

struct ProgramRun {
  // The exit code; -1 when a signal ended the child (our kill after the time limit
  // included).
  int exit_code = -1;
  int signal = 0;  // the signal that ended the child, if one did
  bool timed_out = false;
  std::string out;  // standard output, when captured
  std::string err;  // standard error, when captured
};

// Starts argv[0] with the arguments argv[1...], its standard input the null device (so
// a program that reads the keyboard never takes the terminal from us), waits for it and
// collects its output. A child still running when the time limit passes is killed with
// its group and the run reports that it timed out. Once the child has ended, what it
// wrote is read and whatever it left running is killed, so a descendant holding its
// pipes open does not keep us waiting. Precondition: argv is not empty. Fails only when
// the process cannot be started, with the operating system's error and no context ("No
// such file or directory (os error 2)" for a program that is not on the search path).
Result<ProgramRun> run_program(std::span<const std::string> argv, const ProgramOptions& options);

// What becomes of a ChildProcess's standard error. It is always read through a pipe,
// never written to ours directly: a child that writes without end must not fill the
// disk our standard error may go to.
enum class ErrorStream {
  // Passed on to ours line by line while we wait on the child, at most max_error_bytes
  // in its whole run; the rest is dropped and counted (ErrorPassthrough).
  kPassOn,
  // Collected for finish(); the child is stopped past max_error_bytes.
  kCollect,
};

// How a ChildProcess starts: what becomes of its standard error, how its environment
// differs from ours, and how much of its output is kept.
struct ChildOptions {
  ErrorStream error_stream = ErrorStream::kPassOn;
  // What our own lines about a child whose standard error is passed on begin with.
  std::string error_label = "child process";
  // Variables left out of the child's environment, and variables set (or replaced).
  std::vector<std::string> unset_environment;
  std::vector<std::pair<std::string, std::string>> set_environment;
  // The longest line read_line() hands out (its line feed included), and the most of
  // standard output finish() collects; the child is stopped past either.
  std::size_t max_line_bytes = 16u << 20;
  // The most of standard error passed on, or collected by finish() (the child is
  // stopped past it).
  std::size_t max_error_bytes = 1u << 20;
  // About how much of the end of standard error error_tail() keeps.
  std::size_t error_tail_bytes = 4u << 10;
};

// Why we stopped a child before it ended by itself.
enum class StopReason {
  kTimedOut,      // it gave no line (or did not take our input, or end) in time
  kLineTooLong,   // a line, or finish()'s standard output, passed max_line_bytes
  kErrorTooLong,  // finish()'s standard error passed max_error_bytes
};

// A child process we talk to through pipes: its standard input is ours to write and its
// standard output ours to read, line by line or whole, for programs that answer one
// request line with one answer line (the worker scripts, in stream mode and one run at
// a time). Started without a shell, like run_program. Its standard error is read while
// we wait on it, passed on to ours within a budget or collected (ErrorStream), so it
// can neither block the child nor flood us.
//
// Every wait has a time limit given by the caller. When a limit passes, or the child
// writes more than its options allow, the child is stopped: killed with its group and
// waited for at once. The call fails and stop_reason() says why; every later call
// fails too. Dropping the object ends the child the same way. The first start ignores
// SIGPIPE for the whole process, so writing to a child that has gone fails with "Broken
// pipe (os error 32)" instead of ending us.
//
// Move-only; one thread at a time.
class ChildProcess {
 public:
  using Duration = std::chrono::milliseconds;

  // Precondition: argv is not empty. Fails with the operating system's error, no
  // context, when the pipes cannot be made or the program cannot be started.
  static Result<ChildProcess> start(std::span<const std::string> argv, const ChildOptions& options);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // The child's process id; -1 once it was waited for.
  pid_t pid() const { return pid_; }

  // Why the child was stopped, when it was.
  std::optional<StopReason> stop_reason() const { return stopped_; }

  // How the child ended, once it did and we waited for it (when we stopped it: our
  // kill).
  std::optional<ExitStatus> exit_status() const { return exit_status_; }

  // The last lines of its standard error when it is passed on (dropped ones included);
  // empty when it is collected.
  std::string error_tail() const { return passthrough_.tail(); }

  // Writes every byte to the child's standard input, waiting at most `time_limit` for
  // the child to take them. A child that has ended (or closed its input) gives "Broken
  // pipe (os error 32)". Fails with "input already closed" after close_input().
  Status write_all(std::string_view bytes, Duration time_limit);

  // Closes the child's standard input, so it reads the end of its input.
  void close_input();

  // Reads up to and including the next line feed of the child's standard output,
  // waiting at most `time_limit`; at the end of the output, what is left (no line
  // feed), and then the empty text. The output ends when the child's pipe closes or
  // the child itself ends, whichever comes first: then the child is waited for (one
  // that closed its output is given a few seconds to end) and what it left running is
  // killed. Fails with the operating system's error.
  Result<std::string> read_line(Duration time_limit);

  // Closes the input, reads the rest of standard output (and standard error when
  // piped) and waits at most `time_limit` for the child to end; its exit code and
  // everything it wrote. Output already taken by read_line() is not repeated. After
  // finish() the child is gone and dropping does nothing more.
  Result<ProgramRun> finish(Duration time_limit);

 private:
  ChildProcess(pid_t pid, FileDescriptor pidfd, FileDescriptor input, FileDescriptor output,
               FileDescriptor error, const ChildOptions& options);

  // Kills the child's group, waits for the child, and fails with the reason.
  std::unexpected<AppError> stop(StopReason reason);
  // The child ended: takes what is left in its output pipes, kills what it left
  // running and reaps it.
  void child_ended();
  // Kills the child's group and reaps the child, taking what its standard error still
  // holds.
  void kill_and_reap();
  // The child closed its output or input, so it is most likely ending: waits a moment
  // (at most until `deadline`) for it to end, taking its standard error meanwhile. One
  // that lives on is left running.
  void await_end(std::chrono::steady_clock::time_point deadline);
  // Reads what the output pipe holds; false once it reached its end.
  bool read_output();
  // Reads what the standard error pipe holds (a bounded amount when passed on, so a
  // flood cannot keep us from the output); false once it reached its end.
  bool read_error();

  const std::size_t max_line_bytes_;
  const std::size_t max_error_bytes_;
  const ErrorStream error_stream_;
  pid_t pid_ = -1;  // -1 once waited for
  std::optional<ExitStatus> exit_status_;
  std::optional<StopReason> stopped_;
  FileDescriptor pidfd_{-1};
  FileDescriptor input_{-1};
  FileDescriptor output_{-1};
  FileDescriptor error_{-1};      // -1 unless piped
  std::string buffered_;          // read from the output, not handed out yet
  std::string error_text_;        // read from standard error, when collected
  ErrorPassthrough passthrough_;  // standard error, when passed on
  bool output_ended_ = false;
  bool error_ended_ = false;
};

}  // namespace sorvi::system
