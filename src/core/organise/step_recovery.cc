#include "core/organise/step_recovery.h"

#include <set>
#include <string>

#include "core/organise/file_moves.h"

namespace sorvi::organise {

namespace {

Path folder_of(const Path& path) { return path.has_parent_path() ? path.parent_path() : Path("."); }

class Settler {
 public:
  explicit Settler(FileSystem& fs) : fs_(fs) {}

  Result<SettledSteps> run(const std::map<std::size_t, JournaledStep>& steps) {
    for (const auto& [number, journaled] : steps) {
      FileStep step = journaled.step;
      bool done = happened(journaled);
      if (!journaled.done && done) finish_move(step, journaled);
      if (settle_temporary(step)) done = true;
      if (done) settled_.done.push_back(std::move(step));
    }
    if (!folders_.empty()) {
      const std::vector<Path> folders(folders_.begin(), folders_.end());
      if (Status flushed = fs_.flush_folders(folders); !flushed)
        return fail(std::move(flushed.error()));
    }
    return std::move(settled_);
  }

 private:
  // What stands at `path` is the file `identity` names.
  bool holds(const Path& path, const std::optional<Entry>& identity) {
    if (!identity) return false;
    Result<std::optional<Entry>> standing = fs_.look(path);
    return standing && *standing && (*standing)->same_file_as(*identity);
  }

  bool exists(const Path& path) {
    Result<std::optional<Entry>> standing = fs_.look(path);
    return standing && *standing;
  }

  bool happened(const JournaledStep& journaled) {
    if (journaled.done) return *journaled.done;
    const FileStep& step = journaled.step;
    // An earlier version noted no identities: a step under way counts as done when
    // something stands at its target, as that version's undo expects.
    if (journaled.legacy) return exists(step.to);
    switch (step.kind) {
      case FileStep::Kind::kRename:
        return holds(step.to, step.source) || journaled.placed || holds(step.to, journaled.copied);
      case FileStep::Kind::kCopy:
      case FileStep::Kind::kWrite:
        return holds(step.to, journaled.copied);
      case FileStep::Kind::kRemove:
        return !holds(step.from, step.source);
    }
    return false;
  }

  // A move across file systems whose copy is in place but whose source was not yet
  // removed when the run stopped: the removal it announced is carried out, while the
  // source is still the file that was copied.
  void finish_move(FileStep& step, const JournaledStep& journaled) {
    if (step.kind != FileStep::Kind::kRename || journaled.legacy) return;
    if (!journaled.placed && !holds(step.to, journaled.copied)) return;
    if (!holds(step.from, step.source)) return;
    if (fs_.remove_file(step.from)) {
      folders_.insert(folder_of(step.from).native());
    } else {
      step.source_left = true;
    }
  }

  // The step's source no longer stands where it stood.
  bool source_gone(const FileStep& step) {
    Result<std::optional<Entry>> standing = fs_.look(step.from);
    if (!standing) return false;
    if (!*standing || !(*standing)->is_file()) return true;
    return step.source && !(*standing)->same_file_as(*step.source);
  }

  // Removes the step's temporary file, or puts it in place when it may be the only
  // copy of its source left. Returns whether it was put in place.
  bool settle_temporary(FileStep& step) {
    if (step.temporary.empty()) return false;
    Result<std::optional<Entry>> standing = fs_.look(step.temporary);
    if (!standing) {
      settled_.temporaries_left.push_back(step);
      return false;
    }
    if (!*standing || !(*standing)->is_file()) return false;
    const bool may_be_only_copy = step.kind != FileStep::Kind::kWrite &&
                                  step.kind != FileStep::Kind::kRemove && source_gone(step);
    if (may_be_only_copy && place(step)) return true;
    if (may_be_only_copy || !fs_.remove_file(step.temporary)) {
      settled_.temporaries_left.push_back(step);
      return false;
    }
    folders_.insert(folder_of(step.temporary).native());
    return false;
  }

  bool place(FileStep& step) {
    Path target = step.to;
    for (;;) {
      Result<Placement> renamed = fs_.rename_new(step.temporary, target);
      if (!renamed || *renamed == Placement::kOtherDevice) return false;
      if (*renamed == Placement::kDone) break;
      Result<Path> free_name = unique_destination_path(fs_, target);
      if (!free_name) return false;
      target = std::move(*free_name);
    }
    folders_.insert(folder_of(step.temporary).native());
    folders_.insert(folder_of(target).native());
    step.to = target;
    if (step.op) step.op->to_path = target.native();
    return true;
  }

  FileSystem& fs_;
  SettledSteps settled_;
  std::set<std::string> folders_;
};

}  // namespace

Result<SettledSteps> settle_steps(FileSystem& fs,
                                  const std::map<std::size_t, JournaledStep>& steps) {
  return Settler(fs).run(steps);
}

}  // namespace sorvi::organise
