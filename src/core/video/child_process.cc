/*
 * Starts programs with posix_spawnp and carries their streams over pipes, in two styles.
 * run_program does everything in one call: it polls a pidfd and the captured pipes against a
 * single deadline, then reaps the child. ChildProcess keeps the child between calls: write_all and
 * read_line exchange bytes, and finish comes last, since it closes the input, collects the
 * remaining output and reaps. Both styles share drain for reading and wait_for_exit for reaping,
 * and a pid_ of -1 tells the destructor that nothing is left to end.
 */
#include "core/video/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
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

// Ties init and destroy of the action list to a scope, so each early return after a failed pipe or
// spawn releases it. Copying is off because two copies would destroy the same list twice.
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
  // One read per call, at most 16384 bytes: the callers poll first and come back while more is
  // waiting. An interrupted read counts as still open, so no output is lost to a signal.
  char buffer[16384];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// An exit with code 3 gives 3; a child ended by SIGKILL has no exit code and gives -1.
int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

int wait_for_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return exit_code_of(status);
}

// Our environment with the options' changes, as "NAME=value" texts.
std::vector<std::string> child_environment(const ChildOptions& options) {
  const auto changed = [&](std::string_view entry) {
    // "PATH=/bin" is compared as "PATH". An entry without an equals sign is compared whole,
    // because find then returns npos.
    const std::string_view name = entry.substr(0, entry.find('='));
    for (const std::string& unset : options.unset_environment) {
      if (name == unset) return true;
    }
    for (const auto& [set, value] : options.set_environment) {
      if (name == set) return true;
    }
    return false;
  };
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!changed(*entry)) entries.emplace_back(*entry);
  }
  // Replaced variables were dropped from the inherited entries above, so the old value does not
  // remain beside the new one. A name listed both as unset and as set ends up set.
  for (const auto& [name, value] : options.set_environment) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers borrow from `texts`, which must stay alive and unchanged until the spawn call
// returns. The closing null is how exec finds the end of the list.
std::vector<char*> null_terminated(std::span<const std::string> texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Writing to a child that has gone must fail with EPIPE, never end our process: the
// signal is ignored for the whole process, once, before the first child with a pipe
// to its input starts.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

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
    // The duplicate on the standard stream stays open across the exec, while the pipe's own
    // descriptors are close-on-exec and vanish from the child.
    posix_spawn_file_actions_adddup2(actions.get(), out->write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), err->write_end.get(), STDERR_FILENO);
  }
  std::vector<char*> args = null_terminated(argv);
  pid_t pid = 0;
  // posix_spawnp returns the error number instead of setting errno, so the result itself is
  // reported.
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
  // One deadline covers both the child's life and the reading of its pipes, so steady output
  // cannot extend the limit.
  const Clock::time_point deadline = Clock::now() + options.time_limit;
  bool out_open = options.capture_output, err_open = options.capture_output, running = true;
  while (running || out_open || err_open) {
    // Rounded up so that 0.4 ms left becomes 1 ms; rounding down would give 0 and end the run
    // before its deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      // The child may have ended while a descendant still holds a pipe open. Reading then stops at
      // the deadline, but the run does not count as timed out and keeps its real exit code.
      if (running) {
        ::pidfd_send_signal(pidfd.get(), SIGKILL, nullptr, 0);
        run.timed_out = true;
      }
      break;
    }
    // An ended child stays readable on its pidfd, so its events are cleared to keep poll from
    // returning at once while the pipes are still open. Poll skips entries whose descriptor is -1.
    pollfd fds[3] = {{pidfd.get(), static_cast<short>(running ? POLLIN : 0), 0},
                     {out_open ? out->read_end.get() : -1, POLLIN, 0},
                     {err_open ? err->read_end.get() : -1, POLLIN, 0}};
    // The cap keeps the value within int. With 90,000 ms left, poll waits at most 60,000 and the
    // next round computes what remains.
    const int ready = ::poll(fds, 3, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (ready < 0 && errno != EINTR) {
      // Waiting no longer works; end the child rather than wait without a limit.
      if (running) ::pidfd_send_signal(pidfd.get(), SIGKILL, nullptr, 0);
      break;
    }
    if (ready <= 0) continue;
    if (fds[0].revents != 0) running = false;
    // Any event leads to a read, not just POLLIN: a hang-up without data makes drain read 0 bytes
    // and marks the pipe closed.
    if (fds[1].revents != 0) out_open = drain(fds[1].fd, run.out);
    if (fds[2].revents != 0) err_open = drain(fds[2].fd, run.err);
  }
  const int exit_code = wait_for_exit(pid);
  // The child may exit by itself just before the kill arrives; a timed-out run reports -1 even
  // then.
  run.exit_code = run.timed_out ? -1 : exit_code;
  return run;
}

Result<ChildProcess> ChildProcess::start(std::span<const std::string> argv,
                                         const ChildOptions& options) {
  ignore_sigpipe_once();
  Result<Pipe> input = make_pipe();
  if (!input) return fail(std::move(input.error()));
  Result<Pipe> output = make_pipe();
  if (!output) return fail(std::move(output.error()));
  std::optional<Pipe> error;
  if (options.pipe_stderr) {
    Result<Pipe> made = make_pipe();
    if (!made) return fail(std::move(made.error()));
    error = std::move(*made);
  }
  SpawnActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), input->read_end.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), output->write_end.get(), STDOUT_FILENO);
  if (error) posix_spawn_file_actions_adddup2(actions.get(), error->write_end.get(), STDERR_FILENO);
  std::vector<char*> args = null_terminated(argv);
  const std::vector<std::string> environment = child_environment(options);
  // `environment` is a named local because envp points into its strings.
  std::vector<char*> envp = null_terminated(environment);
  pid_t pid = 0;
  if (const int spawned =
          ::posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), envp.data());
      spawned != 0) {
    return fail_errno(spawned);
  }
  // Our copies of the child's ends go, so its exit ends our reads and a write to a
  // child that is gone fails.
  return ChildProcess(pid, std::move(input->write_end), std::move(output->read_end),
                      error ? std::move(error->read_end) : FileDescriptor(-1));
}

ChildProcess::ChildProcess(pid_t pid, FileDescriptor input, FileDescriptor output,
                           FileDescriptor error)
    : pid_(pid), input_(std::move(input)), output_(std::move(output)), error_(std::move(error)) {}

// Taking the pid leaves -1 behind, so the moved-from object's destructor does not kill the child
// that now belongs to this one.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      error_(std::move(other.error_)),
      buffered_(std::move(other.buffered_)),
      output_ended_(other.output_ended_) {}

ChildProcess::~ChildProcess() {
  if (pid_ < 0) return;
  // A child that already ended cannot be signalled; waiting reaps it all the same.
  ::kill(pid_, SIGKILL);
  wait_for_exit(pid_);
}

Status ChildProcess::write_all(std::string_view bytes) {
  if (input_.get() < 0) return fail("input already closed");
  while (!bytes.empty()) {
    // A pipe may take only part of the bytes: if 60 of 100 are accepted, the remaining 40 go in
    // the next round. The call blocks while the pipe is full, and a failure may come after some
    // bytes were already sent.
    const ssize_t n = ::write(input_.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void ChildProcess::close_input() { input_ = FileDescriptor(-1); }

Result<std::string> ChildProcess::read_line() {
  for (;;) {
    // With "ab\ncd" buffered, this returns "ab\n" and keeps "cd" for the next call. A blank line
    // comes back as "\n", so an empty text means the output has ended.
    if (const std::size_t end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end + 1);
      buffered_.erase(0, end + 1);
      return line;
    }
    if (output_ended_) return std::exchange(buffered_, std::string());
    char chunk[8192];
    const ssize_t n = ::read(output_.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (n == 0) {
      // No return here: the next round hands out an unfinished last line from the buffer.
      output_ended_ = true;
    } else {
      buffered_.append(chunk, static_cast<std::size_t>(n));
    }
  }
}

Result<ProgramRun> ChildProcess::finish() {
  // Closed first, since a child that reads until the end of its input would otherwise never exit
  // and the loop below would wait forever.
  close_input();
  ProgramRun run;
  // Bytes that read_line fetched but did not hand out come before anything still in the pipe,
  // which keeps the output in order.
  run.out = std::exchange(buffered_, std::string());
  bool out_open = !output_ended_, err_open = error_.get() >= 0;
  while (out_open || err_open) {
    pollfd fds[2] = {{out_open ? output_.get() : -1, POLLIN, 0},
                     {err_open ? error_.get() : -1, POLLIN, 0}};
    // Both pipes are watched together: reading one to its end first could leave the child blocked
    // on the other once that is full.
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);  // dropping this object ends the child
    }
    if (fds[0].revents != 0) out_open = drain(fds[0].fd, run.out);
    if (fds[1].revents != 0) err_open = drain(fds[1].fd, run.err);
  }
  output_ended_ = true;
  // pid_ is cleared as the child is reaped, because the system may reuse the number and the
  // destructor must not signal a stranger.
  run.exit_code = wait_for_exit(std::exchange(pid_, -1));
  return run;
}

}  // namespace sorvi::video
