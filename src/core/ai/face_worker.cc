/*
 * Drives the Python face worker as a child process, either as a long-lived stream worker or as one
 * run per picture. Starting a stream worker launches the process and waits for its ready line;
 * after that each picture costs one JSON line written and one read back. The one-shot path passes
 * the picture on the command line and parses the run's whole output. Both paths put the returned
 * embeddings through the same length check, and both ask the child for its stop reason first when
 * a wait fails, so that an exceeded limit is reported as such.
 */
#include "core/ai/face_worker.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>

#include "base/context_messages.h"
#include "base/json_codec.h"
#include "base/text.h"
#include "core/ai/face_models.h"
#include "core/ai/worker_command.h"
#include "core/ai/worker_output.h"
#include "core/system/child_process.h"

namespace sorvi::ai {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFaceWorker = "face worker";

// Shared by both ways of running, so the two load the same pair of model files from one data
// directory.
std::vector<std::string> model_arguments(const fs::path& data_dir) {
  return {"--det-model", yunet_model_path(data_dir).string(), "--rec-model",
          recognizer_model_path(data_dir).string()};
}

// One request as a single line, for example {"imagePath":"/photos/a.jpg"} and a newline. The path
// goes through the JSON writer, which appends to the same string, so quotes and backslashes in a
// file name are escaped; the newline ends the request.
std::string stream_request_line(const fs::path& image) {
  std::string line = "{\"imagePath\":";
  JsonWriter writer(line);
  writer.string(display_path(image));
  line += "}\n";
  return line;
}

// Every face of an answer carries an embedding of the worker's one length.
Status accept_embeddings(const std::vector<PythonFaceRecord>& faces,
                         std::optional<std::size_t>& dimension) {
  // The caller's dimension is both input and output. Empty at first, it takes the length of the
  // first embedding, say 128; a later one of 512 then fails. An answer without faces passes and
  // leaves it as it was.
  for (const PythonFaceRecord& face : faces) {
    if (Status accepted = accept_embedding_length(kFaceWorker, face.embedding.size(), dimension);
        !accepted) {
      return accepted;
    }
  }
  return {};
}

}  // namespace

// The settings serve two ends here: preparing the script, and supplying the limits that the
// overload below stores in the worker.
Result<FaceWorker> start_face_stream_worker(const fs::path& data_dir, const AiSettings& settings) {
  Result<WorkerProgram> program = ensure_face_worker_script(data_dir, settings);
  if (!program) return fail(std::move(program.error()));
  return start_face_stream_worker(*program, data_dir, settings.workers);
}

Result<FaceWorker> start_face_stream_worker(const WorkerProgram& program, const fs::path& data_dir,
                                            const WorkerLimits& limits) {
  std::vector<std::string> tail = model_arguments(data_dir);
  tail.push_back("--stream");
  // Standard error is passed on while the worker runs, because a stream worker has no end of run
  // at which a collected log could be echoed.
  Result<system::ChildProcess> child = system::ChildProcess::start(
      worker_command_line(program, tail),
      worker_child_options(system::ErrorStream::kPassOn, "[face] worker", limits));
  if (!child) {
    return fail(
        std::move(child.error()).with_context(context_spawn_face_worker(program.interpreter)()));
  }
  // From here on every way out but success drops the child: it is killed and waited
  // for, so a worker that failed to report ready never lingers.
  Result<std::string> line = child->read_line(limits.ready_time);
  if (!line) {
    // A child stopped for passing a limit also shows up as a failed read, so the stop reason is
    // asked for before the read error is used.
    if (const auto stopped = child->stop_reason()) {
      return fail(stopped_worker_error(kFaceWorker, *stopped, WorkerWait::kReady, limits));
    }
    return fail(std::move(line.error()).with_context("read face worker ready line"));
  }
  Result<FaceReadyLine> ready = read_json_line<FaceReadyLine>(trim(*line));
  // The parse comes first and the exit status is looked at only when it fails. An empty line means
  // the output ended; a line that is not JSON from a process that has exited is also reported as
  // an early exit, with the end of its standard error, which explains more than a parse error
  // would.
  if (!ready) {
    // A worker that ended instead (a module missing, a model that does not load) said
    // why on its standard error.
    if (line->empty() || child->exit_status()) {
      return fail("face worker exited before it was ready: {}",
                  worker_end_text(child->exit_status(), child->error_tail()));
    }
    return fail(std::move(ready.error()).with_context("parse face worker ready line"));
  }
  if (!ready->ready) return fail("face worker did not report ready");
  std::string provider = ready->provider.value_or("unknown");
  std::fprintf(stderr, "[face] stream worker ready provider=%s\n", provider.c_str());
  // The process changes owner here: the moved-from child no longer controls it, and the returned
  // worker does. The provider is logged before this line because it is moved as well.
  return FaceWorker(std::move(*child), std::move(provider), limits);
}

Result<std::vector<PythonFaceRecord>> face_stream_request(FaceWorker& worker,
                                                          const fs::path& image) {
  // A failed send returns without reading, since no answer can be expected to a request that did
  // not get through.
  if (Status sent = send_face_request(worker, image); !sent) return fail(std::move(sent.error()));
  return read_face_answer(worker, image);
}

Status send_face_request(FaceWorker& worker, const fs::path& image) {
  // Writing has a time limit too, because a worker that stops reading its input would block the
  // pipe. The read that follows gets a fresh answer_time, so one picture can take up to twice that
  // limit.
  if (Status written =
          worker.child_.write_all(stream_request_line(image), worker.limits_.answer_time);
      !written) {
    if (const auto stopped = worker.child_.stop_reason()) {
      return fail(stopped_worker_error(kFaceWorker, *stopped, WorkerWait::kAnswer, worker.limits_));
    }
    return fail(std::move(written.error()).with_context("write face worker request"));
  }
  return {};
}

Result<std::vector<PythonFaceRecord>> read_face_answer(FaceWorker& worker, const fs::path& image) {
  Result<std::string> line = worker.child_.read_line(worker.limits_.answer_time);
  if (!line) {
    if (const auto stopped = worker.child_.stop_reason()) {
      return fail(stopped_worker_error(kFaceWorker, *stopped, WorkerWait::kAnswer, worker.limits_));
    }
    return fail(std::move(line.error()).with_context("read face worker response"));
  }
  // An empty line is the end of the worker's output, not an empty answer: a picture without faces
  // still gets a JSON line.
  if (line->empty()) {
    return fail("face worker exited unexpectedly: {}",
                worker_end_text(worker.child_.exit_status(), worker.child_.error_tail()));
  }
  Result<FaceStreamResponse> answer = read_json_line<FaceStreamResponse>(trim(*line));
  if (!answer) return fail(std::move(answer.error()).with_context("parse face worker response"));
  // An error inside a well-formed answer concerns this picture. The answer has been consumed in
  // full, so the next request still lines up with its own answer.
  if (answer->error) {
    return fail("Python face worker failed for {}: {}", display_path(image), *answer->error);
  }
  // The length is kept in the worker, so it binds all its pictures: if the first face of one
  // picture has 128 numbers, a face in a later picture must have 128 too.
  if (Status accepted = accept_embeddings(answer->faces, worker.dimension_); !accepted) {
    return fail(std::move(accepted.error()));
  }
  return std::move(answer->faces);
}

Result<std::vector<PythonFaceRecord>> run_face_worker(const fs::path& data_dir,
                                                      const AiSettings& settings,
                                                      std::int64_t media_id,
                                                      const fs::path& image) {
  Result<WorkerProgram> program = ensure_face_worker_script(data_dir, settings);
  if (!program) return fail(std::move(program.error()));
  return run_face_worker(*program, data_dir, settings.workers, media_id, image);
}

Result<std::vector<PythonFaceRecord>> run_face_worker(const WorkerProgram& program,
                                                      const fs::path& data_dir,
                                                      const WorkerLimits& limits,
                                                      std::int64_t media_id,
                                                      const fs::path& image) {
  // Taken before the process starts, so the logged total includes launching it and loading the
  // models, but not preparing the script.
  const auto started = std::chrono::steady_clock::now();
  std::fprintf(stderr, "[face] python worker start media_id=%lld image=%s\n",
               static_cast<long long>(media_id), display_path(image).c_str());
  std::vector<std::string> tail{"--image", image.string()};
  for (std::string& argument : model_arguments(data_dir)) tail.push_back(std::move(argument));
  Result<system::ChildProcess> child = system::ChildProcess::start(
      worker_command_line(program, tail),
      worker_child_options(system::ErrorStream::kCollect, "[face] worker", limits));
  // Adds the same context to a failed start and to a failed wait. Exceeded limits bypass it, as
  // their message already says what happened.
  const auto run_failed = [&](AppError error) {
    return fail(std::move(error).with_context(context_run_face_worker(program.interpreter)()));
  };
  if (!child) return run_failed(std::move(child.error()));
  // The run loads both models and looks at one picture.
  Result<system::ProgramRun> run = child->finish(run_time(limits));
  if (!run) {
    if (const auto stopped = child->stop_reason()) {
      return fail(stopped_worker_error(kFaceWorker, *stopped, WorkerWait::kRun, limits));
    }
    return run_failed(std::move(run.error()));
  }

  // Echoed before the exit code is tested, so the worker's own log reaches our standard error
  // after failed runs too. The bytes may be invalid UTF-8, hence the lossy conversion.
  const std::string log = lossy_utf8(run->err);
  echo_lines_to_stderr(log);
  if (run->exit_code != 0) return fail("Python face worker failed: {}", failed_run_text(*run));

  // The whole standard output is parsed as one JSON document, so the script must print nothing
  // else there; its log belongs on standard error.
  Result<PythonFaceResponse> answer = read_json_line<PythonFaceResponse>(trim(run->out));
  if (!answer) return fail(std::move(answer.error()).with_context("parse python face worker JSON"));
  // Starts empty for each run, so lengths are compared within this one answer only.
  std::optional<std::size_t> dimension;
  if (Status accepted = accept_embeddings(answer->faces, dimension); !accepted) {
    return fail(std::move(accepted.error()));
  }
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - started;
  std::fprintf(stderr, "[face] python worker done provider=%s faces=%zu total_ms=%s\n",
               answer->provider.c_str(), answer->faces.size(),
               fmt::format("{:.0f}", elapsed.count()).c_str());
  return std::move(answer->faces);
}

}  // namespace sorvi::ai
