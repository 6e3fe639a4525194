#pragma once
// Running an external program as a child process, without a shell: the program name is
// looked up on the search path (PATH) and the arguments reach it unchanged, so no text
// of a path can become a command. Its standard input is the null device, so a program
// that reads the keyboard never takes the terminal from us.
//
// Every run has a time limit: a child still running when the limit passes is killed
// (SIGKILL) and waited for, and the run reports that it timed out.
//
// Safe to call from several threads at once: the pipes are created close-on-exec, so a
// child started by one thread never holds the pipes of another's.

#include <sys/types.h>

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/media/file_bytes.h"

namespace sorvi::video {

struct ProgramOptions {
  // Capture standard output and error in full; else the child inherits ours.
  bool capture_output = false;
  std::chrono::milliseconds time_limit{std::chrono::minutes(1)};
};

struct ProgramRun {
  // The exit code; -1 when a signal ended the child (our kill after the time limit
  // included).
  int exit_code = -1;
  bool timed_out = false;
  std::string out;  // standard output, when captured
  std::string err;  // standard error, when captured
};

// Starts argv[0] with the arguments argv[1...], waits for it and collects its output.
// Precondition: argv is not empty. Fails only when the process cannot be started, with
// the operating system's error and no context ("No such file or directory (os error
// 2)" for a program that is not on the search path).
Result<ProgramRun> run_program(std::span<const std::string> argv, const ProgramOptions& options);

// How a ChildProcess starts: which of its streams besides input and output are piped,
// and how its environment differs from ours.
struct ChildOptions {
  // Capture standard error (read by finish()); else the child writes to ours.
  bool pipe_stderr = false;
  // Variables left out of the child's environment, and variables set (or replaced).
  std::vector<std::string> unset_environment;
  std::vector<std::pair<std::string, std::string>> set_environment;
};

// A child process we talk to through pipes: its standard input is ours to write and its
// standard output ours to read, line by line or whole, for programs that answer one
// request line with one answer line (the worker scripts, in stream mode and one run at
// a time). Started without a shell, like run_program.
//
// Dropping it ends the child: it is killed (SIGKILL; a failure is ignored) and waited
// for, then the pipes are closed, so no child is left behind as a zombie. There is no
// time limit anywhere: a read waits until the child writes or ends. The first start
// ignores SIGPIPE for the whole process, so writing to a child that has gone fails with
// "Broken pipe (os error 32)" instead of ending us.
//
// Move-only; one thread at a time.
class ChildProcess {
 public:
  // Precondition: argv is not empty. Fails with the operating system's error, no
  // context, when the pipes cannot be made or the program cannot be started.
  static Result<ChildProcess> start(std::span<const std::string> argv,
                                    const ChildOptions& options);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  // Writes every byte to the child's standard input. A child that has ended (or closed
  // its input) gives "Broken pipe (os error 32)". Fails with "input already closed"
  // after close_input().
  Status write_all(std::string_view bytes);

  // Closes the child's standard input, so it reads the end of its input.
  void close_input();

  // Reads up to and including the next line feed of the child's standard output,
  // through a buffer of 8192 bytes; at the end of the output, what is left (no line
  // feed), and then the empty text. Fails with the operating system's error.
  Result<std::string> read_line();

  // Closes the input, reads the rest of standard output (and standard error when
  // piped) and waits for the child to end; its exit code and everything it wrote.
  // Output already taken by read_line() is not repeated. After finish() the child is
  // gone and dropping does nothing more.
  Result<ProgramRun> finish();

 private:
  ChildProcess(pid_t pid, media::FileDescriptor input, media::FileDescriptor output,
               media::FileDescriptor error);

  pid_t pid_ = -1;  // -1 once waited for
  media::FileDescriptor input_{-1};
  media::FileDescriptor output_{-1};
  media::FileDescriptor error_{-1};  // -1 unless piped
  std::string buffered_;             // read from the output, not handed out yet
  bool output_ended_ = false;
};

}  // namespace sorvi::video
