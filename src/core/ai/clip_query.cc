/*
 * Turns a search text into its embedding through one child process. The models and the script are
 * made ready first, then the request is written to the worker's input, and one JSON answer is read
 * from its output once it has ended. Each step returns at its first failure, so a later step can
 * rely on the earlier ones.
 */
#include "core/ai/clip_query.h"

#include "base/context_messages.h"
#include "base/json_writer.h"
#include "base/text.h"
#include "core/ai/clip_models.h"
#include "core/ai/worker_command.h"
#include "core/ai/worker_output.h"
#include "core/ai/worker_scripts.h"
#include "records/worker_records.h"

namespace sorvi::ai {
namespace fs = std::filesystem;

namespace {

// {"embed_query": text, "model_dir": folder}, compact, with no line end: the worker
// reads to the end of its input.
std::string query_request(std::string_view text, const fs::path& model_dir) {
  std::string request;
  JsonWriter writer(request);
  writer.begin_object();
  writer.key("embed_query");
  writer.string(text);
  writer.key("model_dir");
  writer.string(display_path(model_dir));
  writer.end_object();
  return request;
}

}  // namespace

Result<std::vector<float>> clip_embed_query(const fs::path& data_dir, const AiSettings& settings,
                                            std::string_view text) {
  const std::string_view query = trim(text);
  // Tested before anything is prepared, so a blank text causes no download and starts no process.
  if (query.empty()) return fail("empty query");
  // No progress is reported here, though this call may download the whole set and waits while
  // another caller prepares it.
  if (Status models = ensure_clip_models(data_dir, nullptr, settings); !models) {
    return fail(std::move(models.error()));
  }
  Result<WorkerProgram> program = ensure_clip_worker_script(data_dir, settings);
  if (!program) return fail(std::move(program.error()));
  const std::string request = query_request(query, clip_model_dir(data_dir));

  const std::vector<std::string> argv = worker_command_line(*program, {});
  const WorkerLimits& limits = settings.workers;
  Result<system::ChildProcess> process = system::ChildProcess::start(
      argv, worker_child_options(system::ErrorStream::kCollect, "[clip] query", limits));
  if (!process) {
    return fail(std::move(process.error())
                    .with_context(context_spawn_clip_embed_query(program->interpreter)()));
  }
  // The run loads its text model and answers once.
  if (Status written = process->write_all(request, run_time(limits)); !written) {
    // When the worker was stopped at a limit, the failed write is only a consequence, so the stop
    // reason is asked for first and the limit is what the caller reads.
    if (const auto stopped = process->stop_reason()) {
      return fail(stopped_worker_error("CLIP worker", *stopped, WorkerWait::kRun, limits));
    }
    return fail(std::move(written.error()).with_context("write embed_query stdin"));
  }
  Result<system::ProgramRun> run = process->finish(run_time(limits));
  if (!run) {
    if (const auto stopped = process->stop_reason()) {
      return fail(stopped_worker_error("CLIP worker", *stopped, WorkerWait::kRun, limits));
    }
    return fail(std::move(run.error())
                    .with_context(context_run_clip_embed_query(program->interpreter)()));
  }
  // Echoed before the exit code is looked at, so the worker's messages appear for failed and
  // successful runs alike.
  echo_worker_stderr(run->err);
  if (run->exit_code != 0) return fail("clip embed_query failed: {}", failed_run_text(*run));
  Result<EmbedQueryResponse> response = read_json_line<EmbedQueryResponse>(trim(run->out));
  if (!response) {
    return fail(std::move(response.error()).with_context("parse embed_query JSON"));
  }
  // An empty list is valid JSON and passes the parse, so it has to be turned away separately.
  if (response->query_embedding.empty()) return fail("clip embed_query returned empty vector");
  return f64_vec_to_f32(response->query_embedding);
}

}  // namespace sorvi::ai
