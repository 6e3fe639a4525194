#include "core/ai/ai_prefetch.h"

#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "base/job_flags.h"
#include "base/panic.h"
#include "base/poisonable.h"
#include "core/ai/clip_models.h"
#include "core/ai/face_models.h"
#include "core/ai/python_runtime.h"

namespace sorvi::ai {
namespace fs = std::filesystem;

namespace {

// The last run's first failure, and whether it was for want of a Python.
struct LastFailure {
  std::string text;
  bool python_missing = false;
};

Poisonable<std::optional<LastFailure>>& last_failure() {
  static Poisonable<std::optional<LastFailure>> failure;
  return failure;
}

void remember_failure(const AppError& error) {
  // A poisoned holder keeps what it had: the status reads it as empty anyway.
  if (auto guard = last_failure().lock()) {
    **guard = LastFailure{error.plain_text(), is_python_missing(error)};
  }
}

void emit_progress(EventSink& events, std::string_view label, std::uint64_t done,
                   std::optional<std::uint64_t> total, std::string_view phase) {
  // An interface that stopped listening must not stop the prefetch.
  (void)emit_json(events, kModelDownloadProgressEvent,
                  ModelDownloadProgress{std::string(label), done, total, std::string(phase)});
}

void run_ai_prefetch(const std::shared_ptr<EventSink>& events, const fs::path& data_dir,
                     const AiSettings& settings) {
  // Clears the flag however the run ends, a panic included.
  std::optional<JobFlagRelease> release(std::in_place, ai_prefetch_running_flag());
  const ModelProgress progress = [&](std::string_view label, std::uint64_t done,
                                     std::optional<std::uint64_t> total) {
    emit_progress(*events, label, done, total, "download");
  };

  // The run's first failure is the one kept: the face models fail before the image-text
  // models, mostly for the same reason, and the people screen shows the error as the
  // cause of faces not being found.
  bool failed = false;
  const auto note_failure = [&](const AppError& error) {
    if (!std::exchange(failed, true)) remember_failure(error);
  };
  emit_progress(*events, "python", 0, std::nullopt, "venv");
  if (Result<fs::path> runtime = install_shared_python_runtime(data_dir, settings.runtime);
      !runtime) {
    note_failure(runtime.error());
  } else {
    emit_progress(*events, "face", 0, std::nullopt, "models");
    if (Status face = ensure_face_models(data_dir, &progress, settings); !face)
      note_failure(face.error());
    emit_progress(*events, "clip", 0, std::nullopt, "models");
    if (Status clip = ensure_clip_models(data_dir, &progress, settings); !clip)
      note_failure(clip.error());
  }
  // Cleared before the last event, so that the status it carries says "not running".
  release.reset();
  (void)emit_json(*events, kAiPrefetchDoneEvent, ai_prefetch_status(data_dir));
}

}  // namespace

void start_ai_prefetch(std::shared_ptr<EventSink> events, fs::path data_dir, AiSettings settings) {
  if (!ai_prefetch_running_flag().try_claim()) return;
  try {
    spawn_detached([events = std::move(events), data_dir = std::move(data_dir),
                    settings = std::move(settings)] {
      run_ai_prefetch(events, data_dir, settings);
    });
  } catch (const std::system_error&) {
    ai_prefetch_running_flag().clear();
    panic("failed to spawn thread");
  }
}

AiPrefetchStatus ai_prefetch_status(const fs::path& data_dir) {
  const FaceModelsStatus face = face_models_status(data_dir);
  std::error_code error;
  const bool marker_present = fs::exists(data_dir / kRuntimeDirName / kRuntimeMarkerName, error);
  std::optional<LastFailure> last;
  if (auto guard = last_failure().lock()) last = **guard;
  return AiPrefetchStatus{
      .running = ai_prefetch_running_flag().is_set(),
      .face_ready = face.yunet && face.recognizer,
      .clip_ready = clip_models_ready(data_dir),
      .python_ready = marker_present,
      .last_error = last ? std::optional(std::move(last->text)) : std::nullopt,
      .python_missing = last && last->python_missing,
  };
}

}  // namespace sorvi::ai
