#include "core/video/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "core/media/file_bytes.h"

extern char** environ;

namespace sorvi::video {
namespace {

using media::FileDescriptor;
using Clock = std::chrono::steady_clock;

struct Pipe {
  FileDescriptor read_end{-1};
  FileDescriptor write_end{-1};
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail_errno(errno);
  return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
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

// Reads what is there; false once the pipe reached its end (or failed).
bool drain(int fd, std::string& into) {
  char buffer[16384];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

Result<ProgramRun> run_program(std::span<const std::string> argv, const ProgramOptions& options) {
  std::optional<Pipe> out, err;
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (options.capture_output) {
    Result<Pipe> made_out = make_pipe();
    if (!made_out) return fail(std::move(made_out.error()));
    Result<Pipe> made_err = make_pipe();
    if (!made_err) return fail(std::move(made_err.error()));
    out = std::move(*made_out);
    err = std::move(*made_err);
    posix_spawn_file_actions_adddup2(actions.get(), out->write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), err->write_end.get(), STDERR_FILENO);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (const int spawned =
          ::posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
      spawned != 0) {
    return fail_errno(spawned);
  }
  if (options.capture_output) {
    // Only the child may hold the writing ends now, so its exit ends our reads.
    out->write_end = FileDescriptor(-1);
    err->write_end = FileDescriptor(-1);
  }

  ProgramRun run;
  const FileDescriptor pidfd(static_cast<int>(::pidfd_open(pid, 0)));
  if (pidfd.get() < 0) {
    // Without a handle to wait on there is no time limit to keep: wait plainly.
    const int open_error = errno;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return fail_errno(open_error);
  }
  const Clock::time_point deadline = Clock::now() + options.time_limit;
  bool out_open = options.capture_output, err_open = options.capture_output, running = true;
  while (running || out_open || err_open) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      if (running) {
        ::pidfd_send_signal(pidfd.get(), SIGKILL, nullptr, 0);
        run.timed_out = true;
      }
      break;
    }
    pollfd fds[3] = {{pidfd.get(), static_cast<short>(running ? POLLIN : 0), 0},
                     {out_open ? out->read_end.get() : -1, POLLIN, 0},
                     {err_open ? err->read_end.get() : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 3, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (ready < 0 && errno != EINTR) {
      // Waiting no longer works; end the child rather than wait without a limit.
      if (running) ::pidfd_send_signal(pidfd.get(), SIGKILL, nullptr, 0);
      break;
    }
    if (ready <= 0) continue;
    if (fds[0].revents != 0) running = false;
    if (fds[1].revents != 0) out_open = drain(fds[1].fd, run.out);
    if (fds[2].revents != 0) err_open = drain(fds[2].fd, run.err);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exit_code = run.timed_out ? -1 : exit_code_of(status);
  return run;
}

}  // namespace sorvi::video
