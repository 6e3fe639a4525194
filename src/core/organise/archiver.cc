// Archiving files (file_operations.h).

#include "base/text.h"
#include "core/organise/file_moves.h"
#include "core/organise/file_operations.h"
#include "core/organise/step_runner.h"

namespace sorvi::organise {

namespace {

class Archiver {
 public:
  Archiver(FileSystem& fs, const Path& folder, const RunSettings& run)
      : fs_(fs),
        folder_(folder),
        runner_(fs, *run.journal, run.run_id, StepRunner::OnFailure::kStop,
                [this](const FileStep& step) -> Result<std::optional<Path>> {
                  // What stands in the folder is never replaced: the next free name.
                  return unique_destination_path(fs_, step.to, reserved());
                }) {}

  RunOutcome run(const std::vector<std::string>& paths) {
    if (Status made = fs_.make_folders(folder_); !made) {
      outcome_.failure = std::move(made.error());
      return std::move(outcome_);
    }
    for (const std::string& path : paths) {
      if (Status archived = archive_one(path); !archived && !outcome_.failure) {
        outcome_.failure = std::move(archived.error());
      }
      if (outcome_.failure) break;
    }
    // Steps decided before a failure are carried out: what came before it stays done.
    run_batch();
    outcome_.temporaries_left = runner_.temporaries_left();
    return std::move(outcome_);
  }

 private:
  // Moves one regular file into the folder.
  Status archive_one(const std::string& path) {
    const Path source(path);
    if (runner_.touches(source) && !run_batch()) return {};
    Result<std::optional<Entry>> original = fs_.look(source);
    // A path that cannot be looked at is a failure, not a file to pass over quietly.
    if (!original) return fail(std::move(original.error()));
    // Missing paths, folders and links are passed over: only files are archived.
    if (!*original || !(*original)->is_file()) return {};
    const Path name = source.filename();
    if (name.empty() || !is_valid_utf8(name.native())) return fail("file name");
    Path target = folder_ / name;
    Result<std::optional<Entry>> taken = fs_.look(target);
    if (!taken) return fail(std::move(taken.error()));
    if (*taken || runner_.touches(target)) {
      Result<Path> free_name = unique_destination_path(fs_, target, reserved());
      if (!free_name) return fail(std::move(free_name.error()));
      target = std::move(*free_name);
    }
    FileStep step;
    step.kind = FileStep::Kind::kRename;
    step.from = source;
    step.to = target;
    step.source = **original;
    step.op = AppliedOp{path, target.native(), std::string(kArchiveAction)};
    runner_.add(std::move(step));
    if (runner_.full()) run_batch();
    return {};
  }

  bool run_batch() {
    if (!runner_.has_pending()) return !outcome_.failure;
    for (StepRunner::Outcome& outcome : runner_.run()) {
      if (outcome.done) {
        outcome_.done.push_back(*outcome.step.op);
      } else if (outcome.failure && !outcome_.failure) {
        outcome_.failure = with_reason(std::move(*outcome.failure));
      }
    }
    if (runner_.broken() && !outcome_.failure) outcome_.failure = *runner_.broken();
    return !outcome_.failure;
  }

  std::function<bool(const Path&)> reserved() {
    return [this](const Path& path) { return runner_.touches(path); };
  }

  FileSystem& fs_;
  const Path& folder_;
  StepRunner runner_;
  RunOutcome outcome_;
};

}  // namespace

RunOutcome archive_files(FileSystem& fs, const std::vector<std::string>& paths, const Path& folder,
                         const RunSettings& run) {
  return Archiver(fs, folder, run).run(paths);
}

}  // namespace sorvi::organise
