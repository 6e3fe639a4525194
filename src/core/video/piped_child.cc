/*
 * Runs a child process behind two pipes: start() connects them, write_all() and read_line() carry
 * the text, and kill_and_wait() or release() ends the link. The process id records who still has
 * to wait for the child: it becomes -1 once the child is collected, moved to another object or
 * handed to a thread. Bytes read past a line feed stay buffered for the next read_line().
 */
#include "core/video/piped_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/video/spawn_support.h"

namespace sorvi::video {
namespace {

using media::FileDescriptor;

constexpr std::size_t kReadBufferBytes = 8 * 1024;

// An ignored signal stays ignored across exec, so the children inherit this setting.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// Only an interrupted wait is repeated; any other error ends the loop, and the exit status is
// dropped.
void wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Result<PipedChild> PipedChild::start(std::span<const std::string> argv) {
  ignore_sigpipe_once();
  Result<Pipe> input = make_pipe();
  if (!input) return fail(std::move(input.error()));
  Result<Pipe> output = make_pipe();
  if (!output) return fail(std::move(output.error()));

  SpawnActions actions;
  // The copies made by dup2 lack close-on-exec, so they survive into the program while the
  // original pipe ends close.
  posix_spawn_file_actions_adddup2(actions.get(), input->read_end.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), output->write_end.get(), STDOUT_FILENO);
  Result<pid_t> spawned = spawn_program(argv, actions);
  if (!spawned) return fail(std::move(spawned.error()));
  const pid_t pid = *spawned;
  // The child's ends live on in the child only, so its exit ends our reads and our
  // writes fail once it is gone.
  return PipedChild(pid, std::move(input->write_end), std::move(output->read_end));
}

PipedChild::PipedChild(PipedChild&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      buffered_(std::move(other.buffered_)),
      output_ended_(other.output_ended_) {}

PipedChild& PipedChild::operator=(PipedChild&& other) noexcept {
  if (this != &other) {
    // The present child must be collected before its id is overwritten, or nobody would wait for
    // it.
    kill_and_wait();
    pid_ = std::exchange(other.pid_, -1);
    input_ = std::move(other.input_);
    output_ = std::move(other.output_);
    buffered_ = std::move(other.buffered_);
    output_ended_ = other.output_ended_;
  }
  return *this;
}

PipedChild::~PipedChild() { kill_and_wait(); }

Status PipedChild::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(input_.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    // A pipe may take only part of the bytes: after 3 of 10, the loop goes on with the other 7.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<std::string> PipedChild::read_line() {
  while (true) {
    // The buffer is searched before reading: if one read brought "a\nb\n", the second call returns
    // "b\n" without blocking.
    if (const std::size_t end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end + 1);
      buffered_.erase(0, end + 1);
      return line;
    }
    // Hands out an unfinished last piece once and empties the buffer, so later calls return "".
    if (output_ended_) return std::exchange(buffered_, {});
    char chunk[kReadBufferBytes];
    const ssize_t n = ::read(output_.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (n == 0) {
      output_ended_ = true;
    } else {
      buffered_.append(chunk, static_cast<std::size_t>(n));
    }
  }
}

void PipedChild::kill_and_wait() {
  // The guard matters: kill() with -1 would signal every process we may signal.
  if (pid_ > 0) {
    // The results are of no use: a child that already ended cannot be killed, and the
    // wait only collects it.
    ::kill(pid_, SIGKILL);
    wait_for(pid_);
    pid_ = -1;
  }
  input_ = FileDescriptor(-1);
  output_ = FileDescriptor(-1);
}

void PipedChild::release() {
  // Closing comes before any wait, since a child reading to the end of its input would otherwise
  // not finish.
  input_ = FileDescriptor(-1);
  output_ = FileDescriptor(-1);
  if (pid_ > 0) {
    try {
      // The id is captured by value because the thread may outlive this object.
      std::thread([pid = pid_] { wait_for(pid); }).detach();
    } catch (const std::system_error&) {
      // No thread to spare: wait here; the child has lost its input and will end.
      wait_for(pid_);
    }
    pid_ = -1;
  }
}

}  // namespace sorvi::video
