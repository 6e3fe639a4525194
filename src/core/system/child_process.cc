#include "core/system/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <optional>
#include <vector>

#include "core/system/process_spawn.h"

namespace sorvi::system {
namespace {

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

// Our end of a pipe never blocks: every wait is a poll with a time limit.
void make_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

enum class Drained { kOpen, kEnded };

// How long a child whose output or input has closed is given to end, so that how it
// ended can be told: a process closes its files a moment before it is done ending.
constexpr std::chrono::seconds kEndingGrace{2};

// The most of a passed-on standard error read at one wake-up.
constexpr std::size_t kPassOnReadBytes = 256u << 10;

// Reads what the pipe holds now into `into`, up to `cap` bytes past which reading
// stops (the caller sees the size and decides). kEnded once the pipe reached its end
// (or failed).
Drained drain(int fd, std::string& into, std::size_t cap) {
  char chunk[65536];
  while (into.size() <= cap) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      into.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return Drained::kOpen;
    return Drained::kEnded;
  }
  return Drained::kOpen;
}

// Milliseconds left until `deadline`, for poll; 0 once it passed.
int poll_timeout(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
}

// Waits until one of `fds` is ready or the deadline passes; false when it passed.
// Retries an interrupted wait; another failure counts as the deadline passing, so a
// broken wait never waits forever.
bool wait_for(std::span<pollfd> fds, Clock::time_point deadline) {
  for (;;) {
    for (pollfd& fd : fds) fd.revents = 0;
    const int timeout = poll_timeout(deadline);
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
    if (ready == 0 && Clock::now() >= deadline) return false;
  }
}

// Our environment with the options' changes.
std::vector<std::string> child_environment(const ChildOptions& options) {
  const auto changed = [&](std::string_view entry) {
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
  for (std::string& entry : detail::current_environment()) {
    if (!changed(entry)) entries.push_back(std::move(entry));
  }
  for (const auto& [name, value] : options.set_environment) entries.push_back(name + "=" + value);
  return entries;
}

// Writing to a child that has gone must fail with EPIPE, never end our process: the
// signal is ignored for the whole process, once, before the first child with a pipe
// to its input starts.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

std::string_view stop_text(StopReason reason) {
  switch (reason) {
    case StopReason::kTimedOut:
      return "the child process timed out and was stopped";
    case StopReason::kLineTooLong:
      return "the child process wrote too long a line and was stopped";
    case StopReason::kErrorTooLong:
      return "the child process wrote too much to standard error and was stopped";
  }
  return "the child process was stopped";
}

}  // namespace

Result<ProgramRun> run_program(std::span<const std::string> argv, const ProgramOptions& options) {
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd < 0) return fail_errno(errno);
  const FileDescriptor null_input(null_fd);
  std::optional<Pipe> out, err;
  if (options.capture_output) {
    Result<Pipe> made_out = make_pipe();
    if (!made_out) return fail(std::move(made_out.error()));
    Result<Pipe> made_err = make_pipe();
    if (!made_err) return fail(std::move(made_err.error()));
    out = std::move(*made_out);
    err = std::move(*made_err);
  }
  Result<detail::SpawnedChild> child =
      detail::spawn_child(argv, detail::current_environment(),
                          {.input = null_input.get(),
                           .output = out ? out->write_end.get() : -1,
                           .error = err ? err->write_end.get() : -1});
  if (!child) return fail(std::move(child.error()));
  if (options.capture_output) {
    // Only the child may hold the writing ends now, so its end ends our reads.
    out->write_end = FileDescriptor(-1);
    err->write_end = FileDescriptor(-1);
    make_nonblocking(out->read_end.get());
    make_nonblocking(err->read_end.get());
  }

  ProgramRun run;
  const std::size_t no_cap = std::string::npos - 1;
  const Clock::time_point deadline = Clock::now() + options.time_limit;
  bool out_open = options.capture_output, err_open = options.capture_output, running = true;
  while (running) {
    pollfd fds[3] = {{child->pidfd.get(), POLLIN, 0},
                     {out_open ? out->read_end.get() : -1, POLLIN, 0},
                     {err_open ? err->read_end.get() : -1, POLLIN, 0}};
    if (!wait_for(fds, deadline)) {
      detail::kill_group(child->pid);
      run.timed_out = true;
      break;
    }
    if (fds[0].revents != 0) running = false;
    if (fds[1].revents != 0) out_open = drain(fds[1].fd, run.out, no_cap) == Drained::kOpen;
    if (fds[2].revents != 0) err_open = drain(fds[2].fd, run.err, no_cap) == Drained::kOpen;
  }
  if (!run.timed_out) {
    // Whatever the child left running goes, so a descendant holding the pipes open
    // cannot keep us waiting; what the child wrote is in the pipes already.
    detail::kill_group(child->pid);
    if (out_open) drain(out->read_end.get(), run.out, no_cap);
    if (err_open) drain(err->read_end.get(), run.err, no_cap);
  }
  const ExitStatus ended = detail::reap(child->pid);
  run.exit_code = run.timed_out ? -1 : ended.exit_code;
  run.signal = ended.signal;
  return run;
}

Result<ChildProcess> ChildProcess::start(std::span<const std::string> argv,
                                         const ChildOptions& options) {
  ignore_sigpipe_once();
  Result<Pipe> input = make_pipe();
  if (!input) return fail(std::move(input.error()));
  Result<Pipe> output = make_pipe();
  if (!output) return fail(std::move(output.error()));
  Result<Pipe> error = make_pipe();
  if (!error) return fail(std::move(error.error()));
  Result<detail::SpawnedChild> child =
      detail::spawn_child(argv, child_environment(options),
                          {.input = input->read_end.get(),
                           .output = output->write_end.get(),
                           .error = error->write_end.get()});
  if (!child) return fail(std::move(child.error()));
  // Our copies of the child's ends go when the pipes do, so its end ends our reads and
  // a write to a child that is gone fails.
  make_nonblocking(input->write_end.get());
  make_nonblocking(output->read_end.get());
  make_nonblocking(error->read_end.get());
  return ChildProcess(child->pid, std::move(child->pidfd), std::move(input->write_end),
                      std::move(output->read_end), std::move(error->read_end), options);
}

ChildProcess::ChildProcess(pid_t pid, FileDescriptor pidfd, FileDescriptor input,
                           FileDescriptor output, FileDescriptor error, const ChildOptions& options)
    : max_line_bytes_(options.max_line_bytes),
      max_error_bytes_(options.max_error_bytes),
      error_stream_(options.error_stream),
      pid_(pid),
      pidfd_(std::move(pidfd)),
      input_(std::move(input)),
      output_(std::move(output)),
      error_(std::move(error)),
      passthrough_(options.error_label, options.max_error_bytes, options.error_tail_bytes) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : max_line_bytes_(other.max_line_bytes_),
      max_error_bytes_(other.max_error_bytes_),
      error_stream_(other.error_stream_),
      pid_(std::exchange(other.pid_, -1)),
      exit_status_(other.exit_status_),
      stopped_(other.stopped_),
      pidfd_(std::move(other.pidfd_)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      error_(std::move(other.error_)),
      buffered_(std::move(other.buffered_)),
      error_text_(std::move(other.error_text_)),
      passthrough_(std::move(other.passthrough_)),
      output_ended_(other.output_ended_),
      error_ended_(other.error_ended_) {}

ChildProcess::~ChildProcess() {
  // A child that already ended is not signalled by this; reaping it all the same.
  kill_and_reap();
}

void ChildProcess::kill_and_reap() {
  if (pid_ >= 0) {
    detail::kill_group(pid_);
    exit_status_ = detail::reap(std::exchange(pid_, -1));
  }
  // What the child wrote last is in the pipe by now; a descendant that escaped its
  // group and holds it open is not waited for.
  if (!error_ended_ && error_.get() >= 0) {
    read_error();
    error_ended_ = true;
  }
  passthrough_.end();
}

std::unexpected<AppError> ChildProcess::stop(StopReason reason) {
  stopped_ = reason;
  kill_and_reap();
  return fail(AppError(std::string(stop_text(reason))));
}

void ChildProcess::child_ended() {
  if (pid_ < 0) return;
  detail::kill_group(pid_);
  // Everything the child wrote is in the pipes by now; a descendant that escaped its
  // group and holds them open is not waited for.
  if (!output_ended_) {
    drain(output_.get(), buffered_, max_line_bytes_);
    output_ended_ = true;
  }
  kill_and_reap();
}

void ChildProcess::await_end(Clock::time_point deadline) {
  const Clock::time_point until = std::min(deadline, Clock::now() + kEndingGrace);
  while (pid_ >= 0) {
    pollfd fds[2] = {{pidfd_.get(), POLLIN, 0}, {error_ended_ ? -1 : error_.get(), POLLIN, 0}};
    if (!wait_for(fds, until)) return;
    if (fds[1].revents != 0 && !read_error()) error_ended_ = true;
    if (fds[0].revents != 0) child_ended();
  }
}

bool ChildProcess::read_output() {
  return drain(output_.get(), buffered_, max_line_bytes_) == Drained::kOpen;
}

bool ChildProcess::read_error() {
  if (error_stream_ == ErrorStream::kCollect) {
    return drain(error_.get(), error_text_, max_error_bytes_) == Drained::kOpen;
  }
  // At most a few chunks at a time: a child that writes here as fast as we read must
  // not keep us from its output or its end.
  std::string chunk;
  const Drained drained = drain(error_.get(), chunk, kPassOnReadBytes);
  passthrough_.take(chunk);
  return drained == Drained::kOpen;
}

Status ChildProcess::write_all(std::string_view bytes, Duration time_limit) {
  if (stopped_) return fail(AppError(std::string(stop_text(*stopped_))));
  if (input_.get() < 0) return fail("input already closed");
  const Clock::time_point deadline = Clock::now() + time_limit;
  while (!bytes.empty()) {
    const ssize_t n = ::write(input_.get(), bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EPIPE) {
      // The child closed its input: it is ending, most likely.
      const int error = errno;
      await_end(deadline);
      return fail_errno(error);
    }
    if (errno != EAGAIN) return fail_errno(errno);
    // The pipe is full: the child is not reading.
    pollfd fds[3] = {{input_.get(), POLLOUT, 0},
                     {pid_ >= 0 ? pidfd_.get() : -1, POLLIN, 0},
                     {error_ended_ ? -1 : error_.get(), POLLIN, 0}};
    if (!wait_for(fds, deadline)) return stop(StopReason::kTimedOut);
    if (fds[2].revents != 0 && !read_error()) error_ended_ = true;
    if (fds[1].revents != 0) child_ended();
  }
  return {};
}

void ChildProcess::close_input() { input_ = FileDescriptor(-1); }

Result<std::string> ChildProcess::read_line(Duration time_limit) {
  if (stopped_) return fail(AppError(std::string(stop_text(*stopped_))));
  const Clock::time_point deadline = Clock::now() + time_limit;
  for (;;) {
    if (const std::size_t end = buffered_.find('\n'); end != std::string::npos) {
      if (end + 1 > max_line_bytes_) return stop(StopReason::kLineTooLong);
      std::string line = buffered_.substr(0, end + 1);
      buffered_.erase(0, end + 1);
      return line;
    }
    // No line feed yet: with it the line would pass the limit.
    if (buffered_.size() >= max_line_bytes_) return stop(StopReason::kLineTooLong);
    if (output_ended_) {
      await_end(deadline);
      return std::exchange(buffered_, std::string());
    }
    pollfd fds[3] = {{output_.get(), POLLIN, 0},
                     {pid_ >= 0 ? pidfd_.get() : -1, POLLIN, 0},
                     {error_ended_ ? -1 : error_.get(), POLLIN, 0}};
    if (!wait_for(fds, deadline)) return stop(StopReason::kTimedOut);
    if (fds[0].revents != 0 && !read_output()) output_ended_ = true;
    if (fds[2].revents != 0 && !read_error()) error_ended_ = true;
    if (fds[1].revents != 0) child_ended();
  }
}

Result<ProgramRun> ChildProcess::finish(Duration time_limit) {
  if (stopped_) return fail(AppError(std::string(stop_text(*stopped_))));
  close_input();
  const Clock::time_point deadline = Clock::now() + time_limit;
  for (;;) {
    if (buffered_.size() > max_line_bytes_) return stop(StopReason::kLineTooLong);
    if (error_text_.size() > max_error_bytes_) return stop(StopReason::kErrorTooLong);
    if (pid_ < 0) break;
    pollfd fds[3] = {{output_ended_ ? -1 : output_.get(), POLLIN, 0},
                     {error_ended_ ? -1 : error_.get(), POLLIN, 0},
                     {pidfd_.get(), POLLIN, 0}};
    if (!wait_for(fds, deadline)) return stop(StopReason::kTimedOut);
    if (fds[0].revents != 0 && !read_output()) output_ended_ = true;
    if (fds[1].revents != 0 && !read_error()) error_ended_ = true;
    if (fds[2].revents != 0) child_ended();
  }
  ProgramRun run;
  if (exit_status_) {
    run.exit_code = exit_status_->exit_code;
    run.signal = exit_status_->signal;
  }
  run.out = std::exchange(buffered_, std::string());
  run.err = std::exchange(error_text_, std::string());
  return run;
}

}  // namespace sorvi::system
