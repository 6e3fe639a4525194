#pragma once
// The journal of one run of file steps: an applied plan, an archive, or (one attempt
// at) an undo. It says, durably, before each file step what the step is about to do,
// and after it how it ended, so that whatever stops the run (a failure, a killed
// process, a power cut) the next run can tell exactly which steps happened.
//
// A run that ends normally stores its outcome (a manifest, or the mark that a manifest
// is undone) and then removes its journal. A journal whose run died stays behind,
// locked by no one: the next apply, archive or listing turns an apply's or archive's
// journal into its manifest (recovery), and the next undo of the same manifest goes on
// from where its journal stopped.
//
// Format ("<run id>.journal" for an apply or archive, "<attempt id>.undo" for an undo),
// one compact JSON object per line:
//   {"run":"<id>","kind":"apply"|"archive"}                  first line of an apply or archive
//   {"undo":"<manifest id>","reversed":[<entry>,...]}         first line of an undo attempt
//   {"n":N,"kind":"rename"|"copy"|"write"|"remove","from":..,"to":..,"temporary":..,
//    "source":[<device>,<inode>],"op":{AppliedOp}|"entry":<index>}
//                                     before step N (again, with a new "to", when its
//                                     target had to change)
//   {"n":N,"copied":[<device>,<inode>]}   step N's temporary file is whole and flushed
//   {"n":N,"placed":true}                 step N's file is at "to" for good; only the
//                                         removal of its source is left
//   {"n":N,"done":true|false}             step N ended ("source_left":true: a rename
//                                         across file systems kept its source)
//   {"reversed":<entry>}                  (undo) the entry needs nothing more done
//   {"walked":[<path>,...]}               (undo) every entry is settled and these files
//                                         are back; only the mark "undone" is left
// "source" is the file the step acts on as it was looked at (the file renamed, copied
// or removed), "op" the manifest record of an apply's or archive's step, "entry" the
// manifest entry an undo step reverses. An earlier version wrote {"step":AppliedOp,
// "temporary":..} and {"done":..} without numbers; such journals are still read.
//
// OperationJournal: one thread at a time; it owns its file's lock.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json_codec.h"
#include "core/organise/file_system.h"
#include "records/plan_entry.h"

namespace sorvi::organise {

enum class OperationKind { kApply, kArchive };

inline constexpr std::string_view kJournalSuffix = ".journal";
inline constexpr std::string_view kUndoJournalSuffix = ".undo";

// One file step of a run.
struct FileStep {
  enum class Kind {
    kRename,  // `from` renamed to `to`; across file systems copied through `temporary`,
              // then `from` removed
    kCopy,    // `from` copied to `temporary`, which is renamed to `to`
    kWrite,   // `bytes` written to `temporary`, which is renamed to `to`
    kRemove,  // `from` removed
  };
  Kind kind = Kind::kCopy;
  Path from;
  Path to;
  Path temporary;
  std::string bytes;                 // kWrite only; not journaled
  std::optional<Entry> source;       // `from` as it was looked at
  std::optional<AppliedOp> op;       // what an apply or archive records when done
  std::optional<std::size_t> entry;  // the manifest entry an undo step reverses
  // Set once carried out: a rename across file systems whose source could not be
  // removed, so that it stands beside its copy (the step still counts as done).
  bool source_left = false;
};

// What a journal says about one step.
struct JournaledStep {
  FileStep step;                // as last announced
  std::optional<Entry> copied;  // the whole, flushed temporary file
  bool placed = false;
  std::optional<bool> done;  // none: the run stopped during the step
  bool legacy = false;       // from a journal that recorded no identities
};

// What a journal holds: its first line, and its steps by number.
struct JournalContents {
  Json head;  // the first line
  std::map<std::size_t, JournaledStep> steps;
  std::vector<std::size_t> reversed;  // (undo) from the first line and "reversed" lines
  // (undo) The files back in place once the walk was over, when it got that far.
  std::optional<std::vector<std::string>> walked;
};

// Reads a journal's text; none when it holds no readable first line (a run that died
// before writing anything did nothing). A torn last line is ignored.
std::optional<JournalContents> read_journal(std::string_view text);

class OperationJournal {
 public:
  // Creates the journal `name` in `folder` whose first line is `head`, durably. Fails
  // with the file system's error.
  static Result<OperationJournal> start(FileSystem& fs, const Path& folder, std::string_view name,
                                        const Json& head);

  // Appends one line about step `n` (the functions below). Nothing reaches the file
  // before sync().
  Status announce(std::size_t n, const FileStep& step);
  Status note_copied(std::size_t n, const Entry& temporary);
  Status note_placed(std::size_t n);
  Status note_done(std::size_t n, bool done, bool source_left);
  Status note_reversed(std::size_t entry);
  Status note_walked(const std::vector<std::string>& back_in_place);
  Status sync();

  // A number for the next step, unique within the journal.
  std::size_t take_step_number() { return next_step_++; }

  // Closes the journal, which unlocks it. After the run's outcome is stored the journal
  // is removed, unless `keep`: temporary files it names are still on disk (they could
  // not be removed), or the run has work left; then a later run finishes it. A failed
  // removal is passed over for the same reason.
  void finish(bool keep);

  const Path& path() const { return path_; }

 private:
  OperationJournal(FileSystem& fs, Path path, std::unique_ptr<JournalWriter> writer);

  FileSystem* fs_;  // non-owning; outlives the journal
  Path path_;
  std::unique_ptr<JournalWriter> writer_;
  std::size_t next_step_ = 0;
};

}  // namespace sorvi::organise
