#pragma once
// How long we wait for a worker script and how much of its output we take. A worker
// that passes a limit is stopped (killed with whatever it started, and waited for) and
// the call fails with a message that says so: a stuck or runaway worker costs one
// failed call, never a frozen or exhausted program. Pure values and functions; safe
// anywhere.

#include <chrono>
#include <cstddef>
#include <string_view>

#include "base/app_error.h"
#include "core/system/child_process.h"

namespace sorvi::ai {

struct WorkerLimits {
  // The wait for a stream worker's ready line: it loads its models first (the
  // image-text worker also embeds its prompts), which on a slow machine's first run
  // takes minutes.
  std::chrono::milliseconds ready_time = std::chrono::minutes(10);
  // The wait for each answer: one picture (a detection and one embedding per face, or
  // an analysis).
  std::chrono::milliseconds answer_time = std::chrono::minutes(5);
  // The longest answer line: a few kilobytes per face or analysis, so this is far past
  // any true answer.
  std::size_t max_line_bytes = 16u << 20;
  // The most diagnostics kept from a run whose standard error we collect; a traceback
  // is a few kilobytes.
  std::size_t max_log_bytes = 1u << 20;
};

// Every message of a stopped worker ends with this; the owner of a stream worker drops
// it on seeing it, as it drops one that "exited unexpectedly".
inline constexpr std::string_view kWorkerStopped = "; it was stopped";

// What the worker had been asked for when it was stopped.
enum class WorkerWait {
  kReady,   // its ready line
  kAnswer,  // the answer to one request
  kRun,     // a whole one-shot run
};

// The message for `worker` ("face worker", "CLIP worker") stopped for `reason`:
//   "face worker was not ready within 600 s; it was stopped"
//   "face worker did not answer within 300 s; it was stopped"
//   "face worker did not finish within 900 s; it was stopped"
//   "face worker wrote a line longer than 16 MiB; it was stopped"
//   "face worker wrote more than 1 MiB to standard error; it was stopped"
AppError stopped_worker_error(std::string_view worker, system::StopReason reason, WorkerWait wait,
                              const WorkerLimits& limits);

// The time a one-shot run may take: it loads its models and answers once.
inline std::chrono::milliseconds run_time(const WorkerLimits& limits) {
  return limits.ready_time + limits.answer_time;
}

}  // namespace sorvi::ai
