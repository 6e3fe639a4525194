#pragma once
// Internal to core/system: how every child process is started, and how it and whatever
// it starts in turn are ended.
//
// Each child leads a process group of its own, so one signal to the group ends the
// child and its descendants together, and it carries a parent-death signal (SIGKILL),
// so it does not outlive us however we end. The kernel sends that signal when the
// thread that started the child ends: a child must not outlive the thread that started
// it (every caller here waits for or drops its child on that thread). A grandchild gets
// no parent-death signal of its own; it is ended with its group whenever we end the
// child ourselves.
//
// Safe from any thread: nothing but system calls runs between fork and exec, and every
// descriptor we open is close-on-exec, so a child never holds another's pipes.

#include <sys/types.h>

#include <span>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/system/exit_status.h"
#include "core/system/file_bytes.h"

namespace sorvi::system::detail {

// What the child's standard streams become: a descriptor of ours, or -1 for ours
// inherited as they are.
struct ChildStreams {
  int input = -1;
  int output = -1;
  int error = -1;
};

struct SpawnedChild {
  pid_t pid = -1;
  // A handle to wait on: readable once the child has ended.
  FileDescriptor pidfd{-1};
};

// Starts argv[0] (looked up on PATH unless it names a path) with the arguments
// argv[1...] and the environment `environment` ("NAME=value" texts). Precondition:
// argv is not empty. Fails with the operating system's error, no context, when the
// program cannot be started ("No such file or directory (os error 2)" for one that is
// not on the search path).
Result<SpawnedChild> spawn_child(std::span<const std::string> argv,
                                 std::span<const std::string> environment,
                                 const ChildStreams& streams);

// Our environment as "NAME=value" texts.
std::vector<std::string> current_environment();

// Kills the child's whole process group (SIGKILL). Only while the child is not yet
// waited for: until then its process id cannot name another group.
void kill_group(pid_t child);

// Waits for the child to end and reaps it; how it ended.
ExitStatus reap(pid_t child);

}  // namespace sorvi::system::detail
