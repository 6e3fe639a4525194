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

#include <chrono>
#include <span>
#include <string>

#include "base/app_error.h"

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

}  // namespace sorvi::video
