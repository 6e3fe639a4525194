#pragma once
// A long-lived child process we talk to over its standard input and output, one line
// at a time: the stream workers. Started without a shell (the program is looked up on
// the search path unless it is a path); its standard error is ours, so what it logs
// appears as it writes it.
//
// No child is left behind as a zombie: dropping a PipedChild kills the process and
// waits for it; one released with `release()` is waited for by a small thread of its
// own once it ends. The first start ignores SIGPIPE for the whole process, so writing
// to a child that died fails with EPIPE ("Broken pipe (os error 32)") instead of ending
// us.
//
// Move-only; one thread at a time. Starting children from several threads at once is
// safe: our pipe ends are close-on-exec, so no child inherits another's.

#include <sys/types.h>

#include <span>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "core/media/file_bytes.h"

namespace sorvi::video {

class PipedChild {
 public:
  // Starts argv[0] with the arguments argv[1...]. Precondition: argv is not empty.
  // Fails with the operating system's error, no context.
  static Result<PipedChild> start(std::span<const std::string> argv);

  PipedChild(PipedChild&& other) noexcept;
  PipedChild& operator=(PipedChild&& other) noexcept;
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;
  // Kills the process (if it still runs) and waits for it.
  ~PipedChild();

  // Writes all of `bytes` to the child's standard input; the operating system's error
  // on failure (EPIPE once the child closed its input or ended).
  Status write_all(std::string_view bytes);

  // The next line of the child's standard output, up to and including its line feed;
  // the last piece without one when the output ends there; "" once the output has
  // ended. Reads through a buffer of 8 KiB; a line may be longer. Blocks without a
  // time limit.
  Result<std::string> read_line();

  // Kills the process and waits for it now. Idempotent.
  void kill_and_wait();

  // Closes both pipes without killing: a child that reads its input to the end then
  // ends by itself, and a thread of its own waits for it. The object is spent.
  void release();

  pid_t pid() const { return pid_; }

 private:
  PipedChild(pid_t pid, media::FileDescriptor input, media::FileDescriptor output)
      : pid_(pid), input_(std::move(input)), output_(std::move(output)) {}

  pid_t pid_ = -1;  // -1 once waited for or handed to the reaper
  media::FileDescriptor input_;
  media::FileDescriptor output_;
  std::string buffered_;  // read from the output, not yet returned
  bool output_ended_ = false;
};

}  // namespace sorvi::video
