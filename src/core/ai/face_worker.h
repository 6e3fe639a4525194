#pragma once
// The native side of the face worker script (workers/face_worker.py, whose README
// gives the line protocol). Two ways of running it:
//
//   stream worker   one process loads the models once, reports ready, then answers one
//                   request line per picture (the enrichment job keeps one per run);
//   one-shot run    one process per picture, the picture on its command line, waited
//                   for (a face command on one item the user chose).
//
// Both run the private environment's interpreter on the script it holds, isolated from
// the user's Python settings and in UTF-8 mode (worker_command.h, worker_scripts.h),
// with the model paths of the data directory; neither checks or fetches the models
// (callers run ensure_face_models first). Every wait has a time limit and every answer
// a size limit (worker_limits.h): a worker that passes one is stopped, with whatever it
// started, and the call fails saying so. A stream worker's standard error reaches ours
// through a pipe, at most max_log_bytes of it per worker (the rest is dropped, and a
// line says how much); a one-shot run's is collected and echoed after the run.
//
// Failures, outermost message first:
//   the private environment's or the script's preparation (worker_scripts.h)
//   "spawn python face worker {interpreter}"   the stream worker cannot be started
//   "read face worker ready line"              reading its first line failed
//   "face worker exited before it was ready: {how}"   it ended before its ready line;
//                                              how it ended and the end of its standard
//                                              error (worker_end_text)
//   "parse face worker ready line"             its first line is no ready line
//   "face worker did not report ready"         "ready" is false or absent
//   "serialize face request", "write face worker request", "read face worker response"
//   "face worker exited unexpectedly: {how}"   its output ended before an answer; how
//                                              it ended and the end of its standard
//                                              error (worker_end_text)
//   "parse face worker response"
//   "Python face worker failed for {path}: {its message}"
//   "face worker sent an empty embedding", "face worker sent an embedding of {n}
//   numbers after ones of {m}"                 every embedding of a worker (of a
//                                              one-shot run's answer) has one length
//   "run python face worker {interpreter}"     the one-shot run cannot be started
//   "Python face worker failed: {its trimmed standard error}", or for a run that a
//   signal ended or that said nothing there, "Python face worker failed: {how}"
//   "parse python face worker JSON"
//   "face worker was not ready within {t}; it was stopped", "... did not answer
//   within {t} ...", "... did not finish within {t} ..." (a one-shot run), "... wrote
//   a line longer than {n} ...", "... wrote more than {n} to standard error ..."

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/ai/ai_settings.h"
#include "core/ai/worker_limits.h"
#include "core/ai/worker_scripts.h"
#include "core/system/child_process.h"
#include "records/worker_records.h"

namespace sorvi::ai {

// A running stream worker that has reported ready. Dropping it kills the process and
// waits for it. Owned and used by one thread (the one that started it); requests go
// strictly one after another.
class FaceWorker {
 public:
  FaceWorker(system::ChildProcess child, std::string provider, WorkerLimits limits)
      : child_(std::move(child)), provider_(std::move(provider)), limits_(limits) {}

  // The execution provider the worker's ready line named, or "unknown".
  const std::string& provider() const { return provider_; }
  pid_t process_id() const { return child_.pid(); }

 private:
  friend Status send_face_request(FaceWorker& worker, const std::filesystem::path& image);
  friend Result<std::vector<PythonFaceRecord>> read_face_answer(
      FaceWorker& worker, const std::filesystem::path& image);

  system::ChildProcess child_;
  std::string provider_;
  WorkerLimits limits_;
  std::optional<std::size_t> dimension_;  // the length of its embeddings, once it sent one
};

// Prepares the script (ensure_face_worker_script) and starts a stream worker on it.
Result<FaceWorker> start_face_stream_worker(const std::filesystem::path& data_dir,
                                            const AiSettings& settings);

// The same for a program already prepared: `program` runs with the model paths of
// `data_dir`.
Result<FaceWorker> start_face_stream_worker(const WorkerProgram& program,
                                            const std::filesystem::path& data_dir,
                                            const WorkerLimits& limits);

// The faces of one picture, in the order the worker sent them (best first). A worker
// that failed stays as it is; whether to go on with it is the caller's choice (one
// whose message contains "exited unexpectedly" or kWorkerStopped is gone).
Result<std::vector<PythonFaceRecord>> face_stream_request(FaceWorker& worker,
                                                          const std::filesystem::path& image);

// The two halves of face_stream_request, for a caller that has other work to do while
// the worker looks at the picture: the request is written, and its answer read later.
// One request at a time: every send is followed by its read before the next send.
// send_face_request fails with "write face worker request" over the cause;
// read_face_answer with the other failures of face_stream_request, `image` naming the
// picture in the worker's own.
Status send_face_request(FaceWorker& worker, const std::filesystem::path& image);
Result<std::vector<PythonFaceRecord>> read_face_answer(FaceWorker& worker,
                                                       const std::filesystem::path& image);

// Runs the script once on `image` (media_id only names the item in log lines).
Result<std::vector<PythonFaceRecord>> run_face_worker(const std::filesystem::path& data_dir,
                                                      const AiSettings& settings,
                                                      std::int64_t media_id,
                                                      const std::filesystem::path& image);

// The same for a program already prepared.
Result<std::vector<PythonFaceRecord>> run_face_worker(const WorkerProgram& program,
                                                      const std::filesystem::path& data_dir,
                                                      const WorkerLimits& limits,
                                                      std::int64_t media_id,
                                                      const std::filesystem::path& image);

}  // namespace sorvi::ai
