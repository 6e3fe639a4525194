#pragma once
// The image-text worker in stream mode, from our side: making sure its model files and
// script are in place, starting it, sending its configuration (clip_taxonomy.h), and
// then one request line and one answer line per image. On top of that, two one-call
// operations that start and end their own worker: a list of images, and one image.
// The line protocol is described in workers/README.md.
//
// Every wait has a time limit and every answer a size limit (worker_limits.h): a worker
// that passes one is stopped, with whatever it started, and the call fails with
// "CLIP worker was not ready within {t}; it was stopped", "... did not answer within
// {t} ...", "... wrote a line longer than {n} ...". A worker that sends an image
// embedding sends every one with the length of its first, and none empty. Its standard
// error reaches ours through a pipe, at most max_log_bytes of it per worker (the rest
// is dropped, and a line says how much).
//
// No catalogue lock is taken here; callers decide what they hold around these calls.
// Several workers may run at once, each in its own process.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/ai/ai_settings.h"
#include "core/ai/worker_limits.h"
#include "core/system/child_process.h"
#include "records/worker_records.h"

namespace sorvi::ai {

// What one image request yields. A result with an error is a failed result: only
// image_path and error mean anything, and labels are absent.
struct ClipImageResult {
  std::string image_path;  // as the worker echoed it, or as requested when it failed here
  std::optional<std::vector<PythonClipLabel>> labels;  // best first; absent when not sent
  std::string indoor_outdoor = "unknown";              // "indoor", "outdoor" or "unknown"
  double indoor_outdoor_confidence = 0.0;
  std::optional<std::vector<float>> image_embedding;  // unit length, as the worker sent it
  std::optional<std::string> error;

  bool failed() const { return error.has_value(); }
};

// The successful analysis of one image.
struct ClipAnalysis {
  std::vector<PythonClipLabel> labels;
  std::string indoor_outdoor = "unknown";
  double indoor_outdoor_confidence = 0.0;
  std::optional<std::vector<float>> image_embedding;
};

// The analysis a result carries: none for a failed result or one without a labels
// list (an empty list is an analysis).
std::optional<ClipAnalysis> analysis_of(ClipImageResult result);

// One running stream worker that has reported ready. Dropping it kills the process and
// waits for it. Move-only; one thread at a time (the one that started it), one request
// at a time.
class ClipWorker {
 public:
  ClipWorker(system::ChildProcess process, std::string provider, WorkerLimits limits)
      : process_(std::move(process)), provider_(std::move(provider)), limits_(limits) {}

  // The execution provider the worker named, or default_worker_provider().
  const std::string& provider() const { return provider_; }
  system::ChildProcess& process() { return process_; }
  const WorkerLimits& limits() const { return limits_; }
  // The length of its image embeddings, once it sent one.
  std::optional<std::size_t>& dimension() { return dimension_; }

 private:
  system::ChildProcess process_;
  std::string provider_;
  WorkerLimits limits_;
  std::optional<std::size_t> dimension_;
};

// Prepares the model files (downloading what is missing, without progress reports)
// and the script, starts the worker with our standard error as its own, sends the
// configuration and waits for the ready line. Failures: those of
// ensure_clip_models and ensure_clip_worker_script unchanged, "spawn python CLIP worker
// {interpreter}", "CLIP worker exited before it was ready: {how}" when it ended before
// its ready line (how it ended and the end of its standard error, worker_end_text;
// over "write CLIP worker config" when it was gone before it took the configuration),
// "write CLIP worker config", "read CLIP worker ready line" or "parse CLIP worker ready
// line" over the cause, "CLIP worker did not report ready". A worker that fails to
// start is killed and waited for.
Result<ClipWorker> run_clip_worker(const std::filesystem::path& data_dir,
                                   const AiSettings& settings);

// Sends one image request and reads its answer. A worker's own failure for the image
// (an unreadable file, say) is a failed result, not an error. Errors, when the exchange
// itself failed: "CLIP worker exited unexpectedly: {how}" when the worker has ended (its
// output ended, or its input is closed: then over "write CLIP worker request"; how it
// ended and the end of its standard error, worker_end_text), a stopped
// worker's message, else "write CLIP worker request", "read CLIP worker response" or
// "parse CLIP worker response" over the cause, or an embedding refused. After an error
// the worker is best dropped.
Result<ClipImageResult> clip_worker_analyze(ClipWorker& worker,
                                            const std::filesystem::path& image);

// The two halves of clip_worker_analyze, for a caller that has other work to do while
// the worker looks at the image: the request is written, and its answer read later.
// One request at a time: every send is followed by its read before the next send.
// send_clip_request fails with the write failures above, read_clip_answer with the
// others.
Status send_clip_request(ClipWorker& worker, const std::filesystem::path& image);
Result<ClipImageResult> read_clip_answer(ClipWorker& worker);

// Analyses the images with one worker: one result per path, in order. An image whose
// exchange failed becomes a failed result carrying the failure's outermost message, and
// the loop goes on (after a worker died every remaining image fails). No paths: no
// worker. Fails only when the worker cannot be started, with run_clip_worker's error.
Result<std::vector<ClipImageResult>> run_clip_on_images(
    const std::filesystem::path& data_dir, const AiSettings& settings,
    std::span<const std::filesystem::path> images);

// Analyses one image with a worker of its own. Failures: run_clip_worker's, "Python
// CLIP worker returned no result", "Python CLIP worker failed for {path}: {error}",
// "Python CLIP worker returned an empty analysis" (an answer without a labels list).
Result<ClipAnalysis> analyze_image_with_clip(const std::filesystem::path& data_dir,
                                             const AiSettings& settings,
                                             const std::filesystem::path& image);

}  // namespace sorvi::ai
