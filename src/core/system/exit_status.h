#pragma once
// How a child process ended, and the words for it. Pure values; safe anywhere.

#include <string>

namespace sorvi::system {

struct ExitStatus {
  int exit_code = -1;  // -1 when a signal ended it
  int signal = 0;      // the signal that ended it; 0 when it exited
};

// "exit status 3", or "signal 9 (SIGKILL)" for one a signal ended.
std::string describe(const ExitStatus& status);

}  // namespace sorvi::system
