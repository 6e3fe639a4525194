// Walking a manifest backwards (file_operations.h).

#include <fmt/format.h>

#include <set>

#include "base/text.h"
#include "core/media/xmp_sidecar.h"
#include "core/organise/file_operations.h"
#include "core/organise/step_runner.h"

namespace sorvi::organise {

namespace {

// A sidecar larger than this was not written by an export alone.
constexpr std::size_t kMaxSidecarBytes = 1 << 20;

// The outcome of deciding one entry: nothing left to do, a step handed to the runner,
// or why the entry cannot be reversed.
struct Decision {
  enum class Kind { kReversed, kStep, kProblem } kind = Kind::kReversed;
  std::string problem;
  bool retryable = false;
};

Decision reversed_now() { return {}; }
Decision step_added() { return {Decision::Kind::kStep, {}, false}; }
Decision blocked(std::string reason) { return {Decision::Kind::kProblem, std::move(reason), true}; }
Decision lasting(std::string reason) {
  return {Decision::Kind::kProblem, std::move(reason), false};
}

class ManifestUndo {
 public:
  ManifestUndo(FileSystem& fs, const std::vector<AppliedOp>& entries,
               std::set<std::size_t>& reversed, const RunSettings& run)
      : fs_(fs),
        entries_(entries),
        reversed_(reversed),
        journal_(*run.journal),
        // A file standing where a move goes back is never replaced: the entry waits.
        runner_(fs, *run.journal, run.run_id, StepRunner::OnFailure::kGoOn,
                [](const FileStep&) -> Result<std::optional<Path>> { return std::nullopt; }) {}

  UndoOutcome run() {
    for (std::size_t index = entries_.size(); index-- > 0 && !outcome_.broken;) {
      if (reversed_.contains(index)) continue;
      const AppliedOp& op = entries_[index];
      const bool moved = moves_file_back(op.action);
      if (!moved && op.action != kCopyAction && op.action != kSidecarAction) continue;
      // The decision looks at what the steps before it left.
      if (runner_.touches(op.from_path) || runner_.touches(op.to_path)) run_batch();
      if (outcome_.broken) break;
      Decision decision;
      if (const auto waiting = waits_for_earlier_problem(op)) {
        decision = *waiting;
      } else if (moved) {
        decision = move_back(op, index);
      } else if (op.action == kCopyAction) {
        decision = remove_copy(op, index);
      } else {
        decision = remove_sidecar(op, index);
      }
      switch (decision.kind) {
        case Decision::Kind::kReversed:
          note_reversed(index);
          break;
        case Decision::Kind::kStep:
          if (runner_.full()) run_batch();
          break;
        case Decision::Kind::kProblem:
          add_problem(op, std::move(decision.problem), decision.retryable);
          break;
      }
    }
    run_batch();
    outcome_.temporaries_left = runner_.temporaries_left();
    return std::move(outcome_);
  }

 private:
  std::optional<Decision> waits_for_earlier_problem(const AppliedOp& op) const {
    for (const std::set<std::string>* paths : {&blocked_paths_, &lasting_paths_}) {
      if (paths->contains(op.from_path) || paths->contains(op.to_path)) {
        const std::string reason = "it depends on an entry that could not be undone";
        return paths == &blocked_paths_ ? blocked(reason) : lasting(reason);
      }
    }
    return std::nullopt;
  }

  Decision move_back(const AppliedOp& op, std::size_t index) {
    const Path from(op.from_path), to(op.to_path);
    Result<std::optional<Entry>> moved = fs_.look(to);
    if (!moved) return blocked(moved.error().full_text());
    Result<std::optional<Entry>> original = fs_.look(from);
    if (!original) return blocked(original.error().full_text());
    // What we placed is a file, or a link moved aside in the overwrite mode.
    if (!*moved || !((*moved)->is_file() || (*moved)->kind == EntryKind::kLink)) {
      if (*original) return reversed_now();  // already back
      return lasting(fmt::format("{} is gone", display_path(to)));
    }
    if (!*original) {
      if (from.has_parent_path()) {
        if (Status made = fs_.make_folders(from.parent_path()); !made)
          return blocked(made.error().full_text());
      }
      return add_step(FileStep::Kind::kRename, to, from, **moved, index);
    }
    // Both exist: the move itself may have stopped half-way (a copy made, its source
    // not removed), or the same file has two names. Only then is the second one
    // surplus; any other file at the original place is someone's and stays.
    if (!(*original)->same_file_as(**moved)) {
      if (!(*original)->is_file() || !(*moved)->is_file()) return blocked(standing_there(from));
      Result<bool> same = fs_.same_contents(from, to);
      if (!same) return blocked(same.error().full_text());
      if (!*same) return blocked(standing_there(from));
    }
    return add_step(FileStep::Kind::kRemove, to, {}, **moved, index);
  }

  Decision remove_copy(const AppliedOp& op, std::size_t index) {
    const Path from(op.from_path), to(op.to_path);
    Result<std::optional<Entry>> copy = fs_.look(to);
    if (!copy) return blocked(copy.error().full_text());
    // Gone already, or replaced by something that is not the copy: nothing of ours.
    if (!*copy || !(*copy)->is_file()) return reversed_now();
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
    return add_step(FileStep::Kind::kRemove, to, {}, **copy, index);
  }

  Decision remove_sidecar(const AppliedOp& op, std::size_t index) {
    const Path sidecar(op.to_path);
    Result<std::optional<Entry>> standing = fs_.look(sidecar);
    if (!standing) return blocked(standing.error().full_text());
    if (!*standing || !(*standing)->is_file()) return reversed_now();
    const auto kept = [&] {
      return lasting(fmt::format("the sidecar {} stays: it holds more than the export wrote",
                                 display_path(sidecar)));
    };
    if ((*standing)->size > kMaxSidecarBytes) return kept();
    Result<std::string> bytes = fs_.read_small_file(sidecar, kMaxSidecarBytes);
    if (!bytes) return blocked(bytes.error().full_text());
    // Only keywords, as written: anything another program added would be lost with it.
    if (!media::is_new_xmp_sidecar_packet(*bytes)) return kept();
    return add_step(FileStep::Kind::kRemove, sidecar, {}, **standing, index);
  }

  Decision add_step(FileStep::Kind kind, const Path& from, const Path& to, const Entry& source,
                    std::size_t index) {
    FileStep step;
    step.kind = kind;
    step.from = from;
    step.to = to;
    step.source = source;
    step.entry = index;
    runner_.add(std::move(step));
    return step_added();
  }

  // Journaled before any step that could change what the decision looked at, so that
  // an attempt cut short never decides this entry again.
  void note_reversed(std::size_t index) {
    reversed_.insert(index);
    if (Status written = journal_.note_reversed(index); !written) {
      outcome_.broken = std::move(written.error()).with_context("write operation journal");
    }
  }

  void run_batch() {
    if (!runner_.has_pending()) return;
    for (StepRunner::Outcome& outcome : runner_.run()) {
      const std::size_t index = *outcome.step.entry;
      if (outcome.done && outcome.step.source_left) {
        // The file is back, but the copy it came from could not be removed: a later
        // attempt finds both and removes the copy.
        add_problem(entries_[index],
                    fmt::format("{} could not be removed", display_path(outcome.step.from)), true);
      } else if (outcome.done) {
        reversed_.insert(index);
      } else if (outcome.taken) {
        add_problem(entries_[index], standing_there(entries_[index].from_path), true);
      } else {
        add_problem(entries_[index],
                    outcome.failure ? outcome.failure->full_text() : "not carried out", true);
      }
    }
    if (runner_.broken()) outcome_.broken = *runner_.broken();
  }

  void add_problem(const AppliedOp& op, std::string reason, bool retryable) {
    // Later steps of the walk that touch these paths cannot know what stands there.
    (retryable ? blocked_paths_ : lasting_paths_).insert(op.from_path);
    (retryable ? blocked_paths_ : lasting_paths_).insert(op.to_path);
    outcome_.problems.push_back({op, std::move(reason), retryable});
  }

  static std::string standing_there(const Path& path) {
    return fmt::format("another file stands at {}", display_path(path));
  }

  FileSystem& fs_;
  const std::vector<AppliedOp>& entries_;
  std::set<std::size_t>& reversed_;
  OperationJournal& journal_;
  StepRunner runner_;
  std::set<std::string> blocked_paths_;
  std::set<std::string> lasting_paths_;
  UndoOutcome outcome_;
};

}  // namespace

UndoOutcome undo_manifest_entries(FileSystem& fs, const std::vector<AppliedOp>& entries,
                                  std::set<std::size_t>& reversed, const RunSettings& run) {
  return ManifestUndo(fs, entries, reversed, run).run();
}

}  // namespace sorvi::organise
