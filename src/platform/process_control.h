#pragma once
// Ending and restarting the process on the page's request. Behind an interface so that
// the door can be tested without ending the test.
//
// Safe for concurrent use.

#include <filesystem>
#include <string>
#include <vector>

#include "base/app_error.h"

namespace sorvi::platform {

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  // Ends the process at once with the code; does not return in the real process.
  virtual void exit(int code) = 0;
  // Replaces the process with a fresh start of the same program and arguments; returns
  // only when that failed.
  virtual Status restart() = 0;
};

// The real process. `argv` is the program's own argument list, kept for a restart.
// The program file is located at construction, so that a restart after an installed
// update starts the new file, not the replaced one the process still runs.
class SystemProcessControl : public ProcessControl {
 public:
  explicit SystemProcessControl(std::vector<std::string> argv);
  void exit(int code) override;
  Status restart() override;

 private:
  const std::vector<std::string> argv_;
  const std::filesystem::path program_;
};

}  // namespace sorvi::platform
