#pragma once
// WorkerSlot: the one worker a step keeps for a run. It is started when an item first
// needs it and then serves every later item; it is dropped when a failure says its
// process ended or was stopped (it passed a time or size limit), and the next item
// that needs one starts a new one. A worker that fails to start kWorkerStartAttempts
// times in a row is given up on for the run, and so is one stopped kWorkerStopLimit
// times in a row with no successful answer between: a worker that hangs on every
// picture would otherwise cost each item its whole time limit.
//
// One thread at a time (the job's).

#include <fmt/format.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "core/ai/worker_limits.h"
#include "core/enrich/enrichment_ai.h"
#include "core/enrich/failure_streak.h"

namespace sorvi::enrich {

inline constexpr int kWorkerStartAttempts = 3;
inline constexpr int kWorkerStopLimit = 3;

template <class Worker>
class WorkerSlot {
 public:
  using Start = std::function<Result<std::unique_ptr<Worker>>()>;

  // `name` goes into the diagnostic lines ("face", "clip"); `lost` says what the run
  // goes without once the worker is given up on ("faces").
  WorkerSlot(std::string_view name, std::string_view lost) : name_(name), lost_(lost) {}

  // The running worker; otherwise one started with `start`, unless the slot gave up.
  // Null when there is none: a failed start is written to standard error.
  Worker* get(const Start& start) {
    if (worker_) return worker_.get();
    if (starts_.given_up() || stops_.given_up()) return nullptr;
    Result<std::unique_ptr<Worker>> started = start();
    if (!started) {
      start_failure_ = started.error().full_text();
      fmt::print(stderr, "[enrich] {} worker spawn err: {}\n", name_, start_failure_);
      if (starts_.failed()) {
        fmt::print(stderr, "[enrich] {} worker failed to start {} times in a row; no {} this run\n",
                   name_, starts_.limit(), lost_);
      }
      return nullptr;
    }
    starts_.succeeded();
    worker_ = std::move(*started);
    return worker_.get();
  }

  // Why the last start failed (empty before any failed): why items go without.
  const std::string& start_failure() const { return start_failure_; }

  // The running worker, or null; never starts one.
  Worker* running() const { return worker_.get(); }

  // Drops the worker when `error` says its process ended or was stopped.
  void drop_if_gone(const AppError& error) {
    const std::string text = error.plain_text();
    if (text.find(kWorkerExited) != std::string::npos) {
      worker_.reset();
    } else if (text.find(ai::kWorkerStopped) != std::string::npos) {
      worker_.reset();
      if (stops_.failed()) {
        fmt::print(stderr, "[enrich] {} worker was stopped {} times in a row; no {} this run\n",
                   name_, stops_.limit(), lost_);
      }
    }
  }

  // The worker answered successfully: the stops in a row start again from none.
  void answered() { stops_.succeeded(); }

  // Ends the worker, if one runs.
  void drop() { worker_.reset(); }

 private:
  const std::string name_;
  const std::string lost_;
  std::unique_ptr<Worker> worker_;
  std::string start_failure_;
  FailureStreak starts_{kWorkerStartAttempts};
  FailureStreak stops_{kWorkerStopLimit};
};

}  // namespace sorvi::enrich
