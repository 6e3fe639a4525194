#include "core/system/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace sorvi::system::detail {
namespace {

std::vector<char*> null_terminated(std::span<const std::string> texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// The paths to try for the program, in order, as execvp would: the name itself when it
// holds a slash, else each folder of PATH (the system's default path when PATH is
// unset; an empty entry is the working folder).
std::vector<std::string> program_candidates(const std::string& name) {
  if (name.find('/') != std::string::npos) return {name};
  const char* variable = std::getenv("PATH");
  std::string_view path = variable != nullptr ? variable : "/bin:/usr/bin";
  std::vector<std::string> candidates;
  for (;;) {
    const std::size_t end = path.find(':');
    const std::string_view folder = path.substr(0, end);
    candidates.push_back(folder.empty() ? name : std::string(folder) + "/" + name);
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return candidates;
}

// In the forked child, until the exec: system calls only (no allocation, no locks),
// since another thread may have held any lock at the fork.
[[noreturn]] void become_program(pid_t parent, const ChildStreams& streams,
                                 const std::vector<char*>& candidates, char* const* argv,
                                 char* const* envp, int report_fd) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have ended before the signal was asked for.
  if (::getppid() != parent) ::_exit(127);
  const int targets[3] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  const int sources[3] = {streams.input, streams.output, streams.error};
  for (int i = 0; i < 3; ++i) {
    if (sources[i] >= 0 && ::dup2(sources[i], targets[i]) < 0) {
      const int error = errno;
      (void)::write(report_fd, &error, sizeof error);
      ::_exit(127);
    }
  }
  // We ignore SIGPIPE and may block signals on this thread; the program starts with
  // the defaults every program expects.
  struct sigaction default_action{};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  // As execvp: a candidate that exists but cannot be run is reported over the ones
  // that are missing.
  int error = ENOENT;
  for (char* candidate : candidates) {
    if (candidate == nullptr) break;
    ::execve(candidate, argv, envp);
    if (errno == EACCES)
      error = EACCES;
    else if (errno != ENOENT && errno != ENOTDIR)
      error = errno;
  }
  (void)::write(report_fd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

std::vector<std::string> current_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

Result<SpawnedChild> spawn_child(std::span<const std::string> argv,
                                 std::span<const std::string> environment,
                                 const ChildStreams& streams) {
  // Everything the child needs is made before the fork.
  const std::vector<std::string> candidates = program_candidates(argv.front());
  const std::vector<char*> candidate_pointers = null_terminated(candidates);
  const std::vector<char*> args = null_terminated(argv);
  const std::vector<char*> envp = null_terminated(environment);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail_errno(errno);
  FileDescriptor report_read(report[0]);
  FileDescriptor report_write(report[1]);

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return fail_errno(errno);
  if (pid == 0) {
    become_program(parent, streams, candidate_pointers, args.data(), envp.data(),
                   report_write.get());
  }
  // Set here too, so the group exists before anyone signals it, whichever of us runs
  // first; after the exec it may fail harmlessly.
  ::setpgid(pid, pid);
  report_write = FileDescriptor(-1);
  int child_error = 0;
  ssize_t n;
  while ((n = ::read(report_read.get(), &child_error, sizeof child_error)) < 0 && errno == EINTR) {
  }
  if (n > 0) {
    reap(pid);
    return fail_errno(child_error);
  }
  SpawnedChild child{.pid = pid, .pidfd = FileDescriptor(static_cast<int>(::pidfd_open(pid, 0)))};
  if (child.pidfd.get() < 0) {
    // Without a handle we cannot wait with a time limit; end the child rather than
    // wait without one.
    const int open_error = errno;
    kill_group(pid);
    reap(pid);
    return fail_errno(open_error);
  }
  return child;
}

void kill_group(pid_t child) {
  // A group whose members all ended is gone: that failure is the wanted outcome.
  (void)::kill(-child, SIGKILL);
}

ExitStatus reap(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return {.exit_code = WEXITSTATUS(status)};
  return {.exit_code = -1, .signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

}  // namespace sorvi::system::detail
