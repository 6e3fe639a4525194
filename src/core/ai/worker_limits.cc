/*
 * Turns the reason a worker was stopped, what it was being waited for and the limits in force into
 * one failure message that quotes the limit passed.
 */
#include "core/ai/worker_limits.h"

#include <fmt/format.h>

#include <string>

namespace sorvi::ai {
namespace {

std::string seconds_text(std::chrono::milliseconds time) {
  // {:g} leaves out trailing zeros: 600000 ms gives "600 s" and 1500 ms gives "1.5 s".
  return fmt::format("{:g} s", std::chrono::duration<double>(time).count());
}

std::string bytes_text(std::size_t bytes) {
  // The largest unit that divides the number exactly is taken, so nothing is rounded: 16777216
  // gives "16 MiB", 1572864 "1536 KiB" and 1500 "1500 bytes".
  if (bytes % (1u << 20) == 0) return fmt::format("{} MiB", bytes >> 20);
  if (bytes % (1u << 10) == 0) return fmt::format("{} KiB", bytes >> 10);
  return fmt::format("{} bytes", bytes);
}

}  // namespace

AppError stopped_worker_error(std::string_view worker, system::StopReason reason, WorkerWait wait,
                              const WorkerLimits& limits) {
  std::string what;
  // `wait` counts for a timeout alone; the two output limits read the same whatever was awaited.
  switch (reason) {
    case system::StopReason::kTimedOut:
      switch (wait) {
        case WorkerWait::kReady:
          what = "was not ready within " + seconds_text(limits.ready_time);
          break;
        case WorkerWait::kAnswer:
          what = "did not answer within " + seconds_text(limits.answer_time);
          break;
        case WorkerWait::kRun:
          what = "did not finish within " + seconds_text(run_time(limits));
      }
      break;
    case system::StopReason::kLineTooLong:
      what = "wrote a line longer than " + bytes_text(limits.max_line_bytes);
      break;
    case system::StopReason::kErrorTooLong:
      what = "wrote more than " + bytes_text(limits.max_log_bytes) + " to standard error";
      break;
  }
  return AppError(fmt::format("{} {}{}", worker, what, kWorkerStopped));
}

}  // namespace sorvi::ai
