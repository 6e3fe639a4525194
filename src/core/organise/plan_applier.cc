// Placing the entries of a sort plan (file_operations.h).

#include <fmt/format.h>

#include "base/context_messages.h"
#include "core/organise/file_moves.h"
#include "core/organise/journaled_step.h"

namespace sorvi::organise {

namespace {

class PlanApplier {
 public:
  PlanApplier(FileSystem& fs, CollisionMode mode, const Path& aside_folder, const RunSettings& run)
      : fs_(fs), mode_(mode), aside_folder_(aside_folder), run_(run) {}

  RunOutcome run(const std::vector<SortPlanEntry>& entries) {
    for (const SortPlanEntry& entry : entries) {
      if (Status placed = place(entry); !placed) {
        outcome_.failure = std::move(placed.error());
        break;
      }
    }
    return std::move(outcome_);
  }

 private:
  // One entry; a failure carries the entry's context message.
  Status place(const SortPlanEntry& entry) {
    Path target(entry.to_path);
    const bool moving = entry.action == kMoveAction;
    const auto in_context = [&](AppError cause) {
      return fail(std::move(cause).with_context(moving ? context_move(entry.from_path, target)()
                                                       : context_copy_to_destination(entry.from_path, target)()));
    };
    const Path source(entry.from_path);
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
          if (Status aside = move_aside(target, **standing); !aside) return in_context(std::move(aside.error()));
          break;
        case CollisionMode::kRename: {
          Result<Path> free_name = unique_destination_path(fs_, target);
          if (!free_name) return in_context(std::move(free_name.error()));
          target = std::move(*free_name);
          break;
        }
      }
    }
    if (target.has_parent_path()) {
      if (Status made = fs_.make_folders(target.parent_path()); !made) {
        return fail(std::move(made.error()).with_context(context_mkdir(target.parent_path())()));
      }
    }
    for (;;) {
      const Path temporary = next_temporary(target);
      AppliedOp step{entry.from_path, target.native(), entry.action};
      Result<Placement> placed = run_journaled_step(outcome_, run_, step, temporary, [&] {
        return moving ? move_file(fs_, source, target, temporary)
                      : copy_file_new(fs_, source, target, temporary);
      });
      if (!placed) return in_context(std::move(placed.error()));
      if (*placed == Placement::kDone) return {};
      // Something appeared at the target since it was looked at: it is never replaced.
      if (mode_ == CollisionMode::kSkip) return {};
      if (mode_ == CollisionMode::kOverwrite) {
        return in_context(AppError::format("{} appeared while placing the file", display_path(target)));
      }
      Result<Path> free_name = unique_destination_path(fs_, target);
      if (!free_name) return in_context(std::move(free_name.error()));
      target = std::move(*free_name);
    }
  }

  // Moves what stands at `target` into the aside folder, recorded as a "move", so that
  // undo puts it back.
  Status move_aside(const Path& target, const Entry& standing) {
    if (standing.kind == EntryKind::kFolder) {
      return fail("a folder stands at {}", display_path(target));
    }
    return move_to_free_name(fs_, outcome_, run_, steps_, target.native(), target,
                             aside_folder_ / target.filename(), kMoveAction);
  }

  Path next_temporary(const Path& target) { return temporary_path_beside(target, run_.run_id, steps_++); }

  FileSystem& fs_;
  const CollisionMode mode_;
  const Path& aside_folder_;
  const RunSettings& run_;
  RunOutcome outcome_;
  std::size_t steps_ = 0;
};

}  // namespace

RunOutcome apply_plan_entries(FileSystem& fs, const std::vector<SortPlanEntry>& entries,
                              CollisionMode mode, const Path& aside_folder,
                              const RunSettings& run) {
  return PlanApplier(fs, mode, aside_folder, run).run(entries);
}

}  // namespace sorvi::organise
