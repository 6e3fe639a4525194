// Placing the entries of a sort plan, and the sidecars beside them (file_operations.h).

#include <fmt/format.h>

#include <set>

#include "base/context_messages.h"
#include "base/text.h"
#include "core/media/xmp_sidecar.h"
#include "core/organise/file_moves.h"
#include "core/organise/file_operations.h"
#include "core/organise/step_runner.h"

namespace sorvi::organise {

namespace {

// A placed file: the entry's source text and where the file now is.
struct Placed {
  std::string source;
  Path target;
};

class PlanApplier {
 public:
  PlanApplier(FileSystem& fs, CollisionMode mode, const Path& aside_folder, const RunSettings& run)
      : fs_(fs),
        mode_(mode),
        aside_folder_(aside_folder),
        run_(run),
        runner_(fs, *run.journal, run.run_id, StepRunner::OnFailure::kStop,
                [this](const FileStep& step) { return retarget(step); }) {}

  RunOutcome run(const std::vector<SortPlanEntry>& entries, const SidecarKeywords* sidecars) {
    for (const SortPlanEntry& entry : entries) {
      if (Status placed = place(entry); !placed && !outcome_.failure) {
        outcome_.failure = std::move(placed.error());
      }
      if (outcome_.failure) break;
    }
    // Steps decided before a failure are carried out: what came before it stays done.
    run_batch();
    if (!outcome_.failure && sidecars) write_sidecars(*sidecars);
    const std::vector<FileStep>& left = runner_.temporaries_left();
    outcome_.temporaries_left.insert(outcome_.temporaries_left.end(), left.begin(), left.end());
    return std::move(outcome_);
  }

 private:
  // One entry: decided now, carried out with its batch. A failure carries the entry's
  // context message.
  Status place(const SortPlanEntry& entry) {
    Path target(entry.to_path);
    const Path source(entry.from_path);
    const bool moving = entry.action == kMoveAction;
    const std::string context = moving ? context_move(entry.from_path, target)()
                                       : context_copy_to_destination(entry.from_path, target)();
    const auto in_context = [&](AppError cause) {
      return fail(with_reason(std::move(cause).with_context(context)));
    };
    const FileStep::Kind kind = moving ? FileStep::Kind::kRename : FileStep::Kind::kCopy;
    // What this entry looks at must be as the steps before it left it.
    if (runner_.touches(source) || runner_.touches(target) ||
        (runner_.has_pending() && kind != pending_kind_)) {
      if (!run_batch()) return {};
    }
    Result<std::optional<Entry>> original = fs_.look(source);
    if (!original) return in_context(std::move(original.error()));
    if (!*original) return in_context(AppError::from_errno(ENOENT));
    if (!(*original)->is_file()) return in_context(AppError("not a regular file"));

    Result<std::optional<Entry>> standing = fs_.look(target);
    if (!standing) return in_context(std::move(standing.error()));
    if (*standing) {
      // The file is already where the plan wants it: nothing to place, nothing to lose.
      if ((*standing)->same_file_as(**original)) return {};
      switch (mode_) {
        case CollisionMode::kSkip:
          return {};
        case CollisionMode::kOverwrite:
          if (Status aside = move_aside(target, **standing); !aside)
            return in_context(std::move(aside.error()));
          if (outcome_.failure) return {};
          break;
        case CollisionMode::kRename: {
          Result<Path> free_name = unique_destination_path(fs_, target, reserved());
          if (!free_name) return in_context(std::move(free_name.error()));
          target = std::move(*free_name);
          break;
        }
      }
    }
    // Most entries go into a folder an earlier one of this run made already.
    if (target.has_parent_path() && !made_folders_.contains(target.parent_path().native())) {
      if (Status made = fs_.make_folders(target.parent_path()); !made) {
        return fail(with_reason(
            std::move(made.error()).with_context(context_mkdir(target.parent_path())())));
      }
      made_folders_.insert(target.parent_path().native());
    }
    FileStep step;
    step.kind = kind;
    step.from = source;
    step.to = target;
    step.source = **original;
    step.op = AppliedOp{entry.from_path, target.native(), entry.action};
    runner_.add(std::move(step));
    pending_kind_ = kind;
    if (runner_.full()) run_batch();
    return {};
  }

  // Moves what stands at `target` into the aside folder, recorded as "aside", so that
  // undo puts it back. It is carried out at once: the entry's own step needs the name.
  Status move_aside(const Path& target, const Entry& standing) {
    if (standing.kind == EntryKind::kFolder)
      return fail("a folder stands at {}", display_path(target));
    if (!run_batch()) return {};
    if (Status made = fs_.make_folders(aside_folder_); !made) return fail(std::move(made.error()));
    Path aside = aside_folder_ / target.filename();
    Result<std::optional<Entry>> taken = fs_.look(aside);
    if (!taken) return fail(std::move(taken.error()));
    if (*taken) {
      Result<Path> free_name = unique_destination_path(fs_, aside);
      if (!free_name) return fail(std::move(free_name.error()));
      aside = std::move(*free_name);
    }
    FileStep step;
    step.kind = FileStep::Kind::kRename;
    step.from = target;
    step.to = aside;
    step.source = standing;
    step.op = AppliedOp{target.native(), aside.native(), std::string(kAsideAction)};
    runner_.add(std::move(step));
    moving_aside_ = true;
    std::vector<StepRunner::Outcome> outcomes = runner_.run();
    moving_aside_ = false;
    StepRunner::Outcome& outcome = outcomes.front();
    if (outcome.done) {
      outcome_.done.push_back(*outcome.step.op);
      return {};
    }
    return fail(outcome.failure
                    ? std::move(*outcome.failure)
                    : AppError::format("{} could not be moved aside", display_path(target)));
  }

  // Carries out the pending steps; false when the run must stop.
  bool run_batch() {
    if (!runner_.has_pending()) return !outcome_.failure;
    for (StepRunner::Outcome& outcome : runner_.run()) {
      const AppliedOp& op = *outcome.step.op;
      if (outcome.done) {
        outcome_.done.push_back(op);
        placed_.push_back({op.from_path, outcome.step.to});
      } else if (outcome.failure && !outcome_.failure) {
        const std::string context =
            outcome.step.kind == FileStep::Kind::kRename
                ? context_move(op.from_path, outcome.step.to)()
                : context_copy_to_destination(op.from_path, outcome.step.to)();
        outcome_.failure = with_reason(std::move(*outcome.failure).with_context(context));
      }
    }
    if (runner_.broken() && !outcome_.failure) outcome_.failure = *runner_.broken();
    return !outcome_.failure;
  }

  // Something appeared at a step's target since it was looked at: it is never replaced.
  Result<std::optional<Path>> retarget(const FileStep& step) {
    if (moving_aside_) return unique_destination_path(fs_, step.to);
    switch (mode_) {
      case CollisionMode::kSkip:
        return std::nullopt;
      case CollisionMode::kOverwrite:
        return fail("{} appeared while placing the file", display_path(step.to));
      case CollisionMode::kRename:
        return unique_destination_path(fs_, step.to, reserved());
    }
    return std::nullopt;
  }

  // Names promised to steps not carried out yet count as taken.
  std::function<bool(const Path&)> reserved() {
    return [this](const Path& path) { return runner_.touches(path); };
  }

  // Beside each placed file, a sidecar where no file stands yet. A sidecar that cannot
  // be written is left out; the placed files stay placed.
  void write_sidecars(const SidecarKeywords& keywords) {
    StepRunner writer(fs_, *run_.journal, run_.run_id, StepRunner::OnFailure::kGoOn,
                      [](const FileStep&) -> Result<std::optional<Path>> { return std::nullopt; });
    const auto run_writes = [&] {
      for (StepRunner::Outcome& outcome : writer.run()) {
        if (outcome.done) outcome_.done.push_back(*outcome.step.op);
      }
    };
    static const std::vector<std::string> kNoKeywords;
    for (const Placed& placed : placed_) {
      const std::optional<Path> sidecar = free_sidecar_name(placed.target, writer);
      if (!sidecar) continue;
      const auto found = keywords.find(placed.source);
      FileStep step;
      step.kind = FileStep::Kind::kWrite;
      step.to = *sidecar;
      step.bytes =
          media::new_xmp_sidecar_packet(found != keywords.end() ? found->second : kNoKeywords);
      step.op = AppliedOp{placed.target.native(), sidecar->native(), std::string(kSidecarAction)};
      writer.add(std::move(step));
      if (writer.full()) run_writes();
    }
    run_writes();
    if (writer.broken()) outcome_.failure = *writer.broken();
    const std::vector<FileStep>& left = writer.temporaries_left();
    outcome_.temporaries_left.insert(outcome_.temporaries_left.end(), left.begin(), left.end());
  }

  // The sidecar name of a placed file: photo.xmp, or photo.jpg.xmp where that is taken
  // (by another file, or by the sidecar of a placed file of the same stem such as
  // photo.png); none when both are, or cannot be looked at.
  std::optional<Path> free_sidecar_name(const Path& placed, const StepRunner& writer) {
    Path full_name = placed;
    full_name += ".xmp";
    for (const Path& sidecar : {media::xmp_sidecar_path(placed), full_name}) {
      if (writer.touches(sidecar)) continue;
      Result<std::optional<Entry>> standing = fs_.look(sidecar);
      if (standing && !*standing) return sidecar;
    }
    return std::nullopt;
  }

  FileSystem& fs_;
  const CollisionMode mode_;
  const Path& aside_folder_;
  const RunSettings& run_;
  StepRunner runner_;
  FileStep::Kind pending_kind_ = FileStep::Kind::kCopy;
  bool moving_aside_ = false;
  RunOutcome outcome_;
  std::vector<Placed> placed_;
  std::set<std::string> made_folders_;
};

}  // namespace

RunOutcome apply_plan_entries(FileSystem& fs, const std::vector<SortPlanEntry>& entries,
                              CollisionMode mode, const Path& aside_folder, const RunSettings& run,
                              const SidecarKeywords* sidecars) {
  return PlanApplier(fs, mode, aside_folder, run).run(entries, sidecars);
}

AppError with_reason(AppError failure) {
  const std::vector<std::string> causes = failure.causes();
  if (causes.empty()) return failure;
  std::vector<std::string> chain{fmt::format("{}: {}", failure.plain_text(), causes.back())};
  chain.insert(chain.end(), causes.begin(), causes.end());
  return AppError::from_chain(std::move(chain));
}

}  // namespace sorvi::organise
