#include "core/ai/clip_worker.h"

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "base/context_messages.h"
#include "base/json_writer.h"
#include "base/text.h"
#include "core/ai/clip_models.h"
#include "core/ai/clip_taxonomy.h"
#include "core/ai/worker_command.h"
#include "core/ai/worker_output.h"
#include "core/ai/worker_scripts.h"

namespace sorvi::ai {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kClipWorker = "CLIP worker";

AppError over(AppError cause, std::string message) {
  return std::move(cause).with_context(std::move(message));
}

// One line of the worker's output, read within `time_limit`; it must be UTF-8.
Result<std::string> read_worker_line(system::ChildProcess& process,
                                     std::chrono::milliseconds time_limit) {
  Result<std::string> line = process.read_line(time_limit);
  if (line && !is_valid_utf8(*line)) return fail("stream did not contain valid UTF-8");
  return line;
}

// The failure of a step that waited on the worker: the stopped worker's message when a
// limit ended it, else the cause under `context`.
AppError wait_failure(const system::ChildProcess& process, AppError cause, std::string context,
                      WorkerWait wait, const WorkerLimits& limits) {
  if (const auto stopped = process.stop_reason()) {
    return stopped_worker_error(kClipWorker, *stopped, wait, limits);
  }
  return over(std::move(cause), std::move(context));
}

// "CLIP worker exited unexpectedly: " and what it left to tell why.
std::string exited_unexpectedly(const system::ChildProcess& process) {
  return "CLIP worker exited unexpectedly: " +
         worker_end_text(process.exit_status(), process.error_tail());
}

// "CLIP worker exited before it was ready: " and what it left to tell why (a module
// missing, a model that does not load).
std::string exited_before_ready(const system::ChildProcess& process) {
  return "CLIP worker exited before it was ready: " +
         worker_end_text(process.exit_status(), process.error_tail());
}

std::string image_request_line(const fs::path& image) {
  std::string line;
  JsonWriter writer(line);
  writer.begin_object();
  writer.key("imagePath");
  writer.string(display_path(image));
  writer.end_object();
  line += '\n';
  return line;
}

ClipImageResult failed_result(std::string image_path, std::string error) {
  ClipImageResult result;
  result.image_path = std::move(image_path);
  result.error = std::move(error);
  return result;
}

}  // namespace

std::optional<ClipAnalysis> analysis_of(ClipImageResult result) {
  if (result.failed() || !result.labels) return std::nullopt;
  return ClipAnalysis{.labels = std::move(*result.labels),
                      .indoor_outdoor = std::move(result.indoor_outdoor),
                      .indoor_outdoor_confidence = result.indoor_outdoor_confidence,
                      .image_embedding = std::move(result.image_embedding)};
}

Result<ClipWorker> run_clip_worker(const fs::path& data_dir, const AiSettings& settings) {
  if (Status models = ensure_clip_models(data_dir, nullptr, settings); !models) {
    return fail(std::move(models.error()));
  }
  Result<WorkerProgram> program = ensure_clip_worker_script(data_dir, settings);
  if (!program) return fail(std::move(program.error()));
  const std::string config = clip_worker_config_line(clip_model_dir(data_dir));

  const std::vector<std::string> argv = worker_command_line(*program, {});
  const WorkerLimits& limits = settings.workers;
  Result<system::ChildProcess> process = system::ChildProcess::start(
      argv, worker_child_options(system::ErrorStream::kPassOn, "[clip] worker", limits));
  if (!process) {
    return fail(over(std::move(process.error()),
                     context_spawn_clip_worker(program->interpreter)()));
  }
  // From here on every way out drops the process: it is killed and waited for, so a
  // worker that failed to start never lingers.
  if (Status written = process->write_all(config, limits.ready_time); !written) {
    // A worker that failed to import what it needs is gone before it reads a line.
    const bool gone = written.error() == AppError::from_errno(EPIPE);
    AppError error = wait_failure(*process, std::move(written.error()),
                                  "write CLIP worker config", WorkerWait::kReady, limits);
    if (gone) return fail(over(std::move(error), exited_before_ready(*process)));
    return fail(std::move(error));
  }
  // The worker loads both models and embeds every prompt before it answers.
  Result<std::string> line = read_worker_line(*process, limits.ready_time);
  if (!line) {
    return fail(wait_failure(*process, std::move(line.error()), "read CLIP worker ready line",
                             WorkerWait::kReady, limits));
  }
  Result<ClipReadyLine> ready = read_json_line<ClipReadyLine>(trim(*line));
  if (!ready) {
    // A worker that ended instead (a module missing, a model that does not load) said
    // why on its standard error.
    if (line->empty() || process->exit_status()) {
      return fail(AppError(exited_before_ready(*process)));
    }
    return fail(over(std::move(ready.error()), "parse CLIP worker ready line"));
  }
  if (!ready->ready) return fail("CLIP worker did not report ready");

  std::string provider = ready->provider.value_or(default_worker_provider());
  fmt::print(stderr, "[clip] stream worker ready provider={}\n", provider);
  return ClipWorker(std::move(*process), std::move(provider), limits);
}

Result<ClipImageResult> clip_worker_analyze(ClipWorker& worker, const fs::path& image) {
  if (Status sent = send_clip_request(worker, image); !sent) return fail(std::move(sent.error()));
  return read_clip_answer(worker);
}

Status send_clip_request(ClipWorker& worker, const fs::path& image) {
  if (Status written =
          worker.process().write_all(image_request_line(image), worker.limits().answer_time);
      !written) {
    const bool gone = written.error() == AppError::from_errno(EPIPE);
    AppError error =
        wait_failure(worker.process(), std::move(written.error()), "write CLIP worker request",
                     WorkerWait::kAnswer, worker.limits());
    // A worker that closed its input has ended (the kernel may let go of its input a
    // moment after its output): say so, as a read would, so that its owner starts anew.
    if (gone) return fail(over(std::move(error), exited_unexpectedly(worker.process())));
    return fail(std::move(error));
  }
  return {};
}

Result<ClipImageResult> read_clip_answer(ClipWorker& worker) {
  Result<std::string> line = read_worker_line(worker.process(), worker.limits().answer_time);
  if (!line) {
    return fail(wait_failure(worker.process(), std::move(line.error()), "read CLIP worker response",
                             WorkerWait::kAnswer, worker.limits()));
  }
  if (line->empty()) return fail(AppError(exited_unexpectedly(worker.process())));

  Result<Json> parsed = parse_json_line(trim(*line));
  if (!parsed) return fail(over(std::move(parsed.error()), "parse CLIP worker response"));
  Result<PythonClipItem> item = read_json<PythonClipItem>(*parsed);
  if (!item) return fail(over(std::move(item.error()), "parse CLIP worker response"));
  if (item->error) return failed_result(std::move(item->image_path), std::move(*item->error));

  ClipImageResult result;
  result.image_path = std::move(item->image_path);
  // The record reads an absent list as empty; an analysis without one is told apart.
  if (parsed->is_object() && parsed->contains("smart_labels")) {
    result.labels = std::move(item->smart_labels);
  }
  result.indoor_outdoor = item->indoor_outdoor.value_or("unknown");
  result.indoor_outdoor_confidence = item->indoor_outdoor_confidence.value_or(0.0);
  if (item->image_embedding) {
    if (Status accepted =
            accept_embedding_length(kClipWorker, item->image_embedding->size(), worker.dimension());
        !accepted) {
      return fail(std::move(accepted.error()));
    }
    result.image_embedding = f64_vec_to_f32(*item->image_embedding);
  }
  return result;
}

Result<std::vector<ClipImageResult>> run_clip_on_images(const fs::path& data_dir,
                                                        const AiSettings& settings,
                                                        std::span<const fs::path> images) {
  if (images.empty()) return std::vector<ClipImageResult>();
  const auto started = std::chrono::steady_clock::now();
  Result<ClipWorker> worker = run_clip_worker(data_dir, settings);
  if (!worker) return fail(std::move(worker.error()));

  std::vector<ClipImageResult> results;
  results.reserve(images.size());
  for (const fs::path& image : images) {
    Result<ClipImageResult> result = clip_worker_analyze(*worker, image);
    results.push_back(result ? std::move(*result)
                             : failed_result(display_path(image), result.error().plain_text()));
  }
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - started;
  fmt::print(stderr, "[clip] python worker done provider={} images={} total_ms={:.0f}\n",
             worker->provider(), results.size(), elapsed.count());
  return results;
}

Result<ClipAnalysis> analyze_image_with_clip(const fs::path& data_dir, const AiSettings& settings,
                                             const fs::path& image) {
  Result<std::vector<ClipImageResult>> results =
      run_clip_on_images(data_dir, settings, std::span(&image, 1));
  if (!results) return fail(std::move(results.error()));
  if (results->empty()) return fail("Python CLIP worker returned no result");
  ClipImageResult& first = results->front();
  if (first.failed()) {
    return fail("Python CLIP worker failed for {}: {}", first.image_path, *first.error);
  }
  std::optional<ClipAnalysis> analysis = analysis_of(std::move(first));
  if (!analysis) return fail("Python CLIP worker returned an empty analysis");
  return std::move(*analysis);
}

}  // namespace sorvi::ai
