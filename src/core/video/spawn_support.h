#pragma once
// What starting a child process takes: close-on-exec pipes and the spawn's file
// actions, each released by its owner. Internal to sorvi::video.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/media/file_bytes.h"

extern char** environ;

namespace sorvi::video {

struct Pipe {
  media::FileDescriptor read_end{-1};
  media::FileDescriptor write_end{-1};
};

// A pipe whose ends no child inherits unless it is given them explicitly.
inline Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail_errno(errno);
  return Pipe{media::FileDescriptor(fds[0]), media::FileDescriptor(fds[1])};
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Starts argv[0] (looked up on the search path unless it is a path) with the arguments
// argv[1...] and our environment, no shell; the child's process id, or the operating
// system's error. Precondition: argv is not empty.
inline Result<pid_t> spawn_program(std::span<const std::string> argv, SpawnActions& actions) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (const int spawned =
          ::posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
      spawned != 0) {
    return fail_errno(spawned);
  }
  return pid;
}

}  // namespace sorvi::video
