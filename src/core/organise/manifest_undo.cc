// Walking a manifest backwards (file_operations.h).

#include <set>

#include <fmt/format.h>

#include "base/text.h"
#include "core/organise/file_moves.h"
#include "core/organise/file_operations.h"

namespace sorvi::organise {

namespace {

// The outcome of reversing one entry: nothing left to do, or why not.
struct Reversal {
  std::optional<std::string> problem;
  bool retryable = false;
};

Reversal done() { return {}; }
Reversal blocked(std::string reason) { return {std::move(reason), true}; }
Reversal lasting(std::string reason) { return {std::move(reason), false}; }

class ManifestUndo {
 public:
  ManifestUndo(FileSystem& fs, std::string_view run_id) : fs_(fs), run_id_(run_id) {}

  std::vector<UndoProblem> run(const std::vector<AppliedOp>& entries) {
    for (std::size_t index = entries.size(); index-- > 0;) {
      const AppliedOp& op = entries[index];
      const bool moved = op.action == kMoveAction || op.action == kArchiveAction;
      if (!moved && op.action != kCopyAction) continue;
      Reversal reversal;
      if (const auto waiting = waits_for_earlier_problem(op)) {
        reversal = *waiting;
      } else {
        reversal = moved ? move_back(op, index) : remove_copy(op);
      }
      if (!reversal.problem) continue;
      // Later steps of the walk that touch these paths cannot know what stands there.
      (reversal.retryable ? blocked_paths_ : lasting_paths_).insert(op.from_path);
      (reversal.retryable ? blocked_paths_ : lasting_paths_).insert(op.to_path);
      problems_.push_back({op, std::move(*reversal.problem), reversal.retryable});
    }
    return std::move(problems_);
  }

 private:
  std::optional<Reversal> waits_for_earlier_problem(const AppliedOp& op) const {
    for (const std::set<std::string>* paths : {&blocked_paths_, &lasting_paths_}) {
      if (paths->contains(op.from_path) || paths->contains(op.to_path)) {
        return Reversal{"it depends on an entry that could not be undone", paths == &blocked_paths_};
      }
    }
    return std::nullopt;
  }

  Reversal move_back(const AppliedOp& op, std::size_t index) {
    const Path from(op.from_path), to(op.to_path);
    Result<std::optional<Entry>> moved = fs_.look(to);
    if (!moved) return blocked(moved.error().full_text());
    Result<std::optional<Entry>> original = fs_.look(from);
    if (!original) return blocked(original.error().full_text());
    // What we placed is a file, or a link moved aside in the overwrite mode.
    if (!*moved || !((*moved)->is_file() || (*moved)->kind == EntryKind::kLink)) {
      if (*original) return done();  // already back
      return lasting(fmt::format("{} is gone", display_path(to)));
    }
    if (!*original) {
      const Path temporary = temporary_path_beside(from, undo_run_id(), index);
      discard_leftover(temporary);
      Result<Placement> back = move_file(fs_, to, from, temporary);
      if (!back) return blocked(back.error().full_text());
      if (*back == Placement::kTaken) return blocked(standing_there(from));
      return done();
    }
    // Both exist: the move itself may have stopped half-way (a copy made, its source
    // not yet removed), or the same file has two names. Only then is the second one
    // surplus; any other file at the original place is someone's and stays.
    if (!(*original)->same_file_as(**moved)) {
      if (!(*original)->is_file()) return blocked(standing_there(from));
      Result<bool> same = fs_.same_contents(from, to);
      if (!same) return blocked(same.error().full_text());
      if (!*same) return blocked(standing_there(from));
    }
    if (Status removed = fs_.remove_file(to); !removed) return blocked(removed.error().full_text());
    return done();
  }

  Reversal remove_copy(const AppliedOp& op) {
    const Path from(op.from_path), to(op.to_path);
    Result<std::optional<Entry>> copy = fs_.look(to);
    if (!copy) return blocked(copy.error().full_text());
    // Gone already, or replaced by something that is not the copy: nothing of ours.
    if (!*copy || !(*copy)->is_file()) return done();
    Result<std::optional<Entry>> original = fs_.look(from);
    if (!original) return blocked(original.error().full_text());
    // The copy goes only while its original still exists as a separate file with the
    // same bytes: otherwise it may be the only copy left.
    bool surplus = *original && (*original)->is_file() && !(*original)->same_file_as(**copy);
    if (surplus) {
      Result<bool> same = fs_.same_contents(from, to);
      if (!same) return blocked(same.error().full_text());
      surplus = *same;
    }
    if (!surplus) {
      return lasting(fmt::format("the copy stays: its original {} is gone or has changed",
                                 display_path(from)));
    }
    if (Status removed = fs_.remove_file(to); !removed) return blocked(removed.error().full_text());
    return done();
  }

  static std::string standing_there(const Path& path) {
    return fmt::format("another file stands at {}", display_path(path));
  }

  // A temporary file left by an undo of the same manifest that was stopped half-way.
  void discard_leftover(const Path& temporary) {
    Result<std::optional<Entry>> left = fs_.look(temporary);
    if (left && *left && (*left)->is_file()) (void)fs_.remove_file(temporary);
  }

  std::string undo_run_id() const { return std::string(run_id_) + "-undo"; }

  FileSystem& fs_;
  const std::string_view run_id_;
  std::set<std::string> blocked_paths_;
  std::set<std::string> lasting_paths_;
  std::vector<UndoProblem> problems_;
};

}  // namespace

std::vector<UndoProblem> undo_manifest_entries(FileSystem& fs,
                                               const std::vector<AppliedOp>& entries,
                                               std::string_view run_id) {
  return ManifestUndo(fs, run_id).run(entries);
}

}  // namespace sorvi::organise
