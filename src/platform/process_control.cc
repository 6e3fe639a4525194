#include "platform/process_control.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace sorvi::platform {

SystemProcessControl::SystemProcessControl(std::vector<std::string> argv)
    : argv_(std::move(argv)), program_([] {
        std::error_code error;
        std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path("/proc/self/exe") : program;
      }()) {}

void SystemProcessControl::exit(int code) {
  // Like closing the window: nothing waits for background threads or tasks.
  std::fflush(nullptr);
  std::_Exit(code);
}

Status SystemProcessControl::restart() {
  std::fflush(nullptr);
  // Every descriptor but the standard three closes at the exec, so the new process
  // can take the listening port and the data directory's lock again.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    if (fd > 2) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  std::vector<char*> args;
  for (const std::string& arg : argv_) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execv(program_.c_str(), args.data());
  return fail(AppError::from_errno(errno).with_context("restart"));
}

}  // namespace sorvi::platform
