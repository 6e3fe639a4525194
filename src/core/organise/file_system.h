#pragma once
// FileSystem: every file-system call the file operations make (placing plan entries,
// archiving, undo and their journals), behind one small interface so that tests can
// fail or interrupt any single call. Each method is one call: it either does its whole
// work or returns the operating system's error.
//
// Nothing here ever replaces or writes through an existing entry: files are created
// exclusively, renames refuse a taken name, and a symbolic link is never followed at
// the last step of a path.
//
// Implementations say how they may be shared; the real one (make_real_file_system) is
// safe for concurrent use.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace sorvi::organise {

using Path = std::filesystem::path;

enum class EntryKind { kFile, kFolder, kLink, kOther };

// What stands at a path (the path's own entry: a link is a link, not what it names).
struct Entry {
  EntryKind kind = EntryKind::kFile;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool is_file() const { return kind == EntryKind::kFile; }
  bool same_file_as(const Entry& other) const {
    return device == other.device && inode == other.inode;
  }
};

// How a no-replace placement ended when it did not fail outright.
enum class Placement {
  kDone,
  kTaken,        // something already stood at the target; nothing was changed
  kOtherDevice,  // (renames only) source and target lie on different file systems
};

// An open journal: lines appended to it reach the file at once (a killed process
// loses none of them). Its lock is held until the object goes, which tells readers
// that a live run still owns it.
class JournalWriter {
 public:
  virtual ~JournalWriter() = default;
  virtual Status append_line(std::string_view line) = 0;
};

// A journal left by a run that is no longer alive, with its lock now held by us.
struct ClaimedJournal {
  Path path;
  std::string text;
  std::shared_ptr<void> lock;  // released when the last copy goes
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // What stands at `path` (a final link is not followed); none when nothing does.
  virtual Result<std::optional<Entry>> look(const Path& path) = 0;

  // Creates the folder and every missing ancestor; an existing folder is fine.
  virtual Status make_folders(const Path& folder) = 0;

  // Renames `from` to `to` unless something stands at `to`.
  virtual Result<Placement> rename_new(const Path& from, const Path& to) = 0;

  // Creates `to` as a new file (never through a link) holding the bytes, permission
  // bits and modification time of the regular file `from`, flushed to disk. kTaken
  // when something stands at `to`. On failure nothing is left at `to`.
  virtual Result<Placement> copy_new(const Path& from, const Path& to) = 0;

  // Removes a file or link; never a folder.
  virtual Status remove_file(const Path& path) = 0;

  // Whether the two regular files hold the same bytes.
  virtual Result<bool> same_contents(const Path& a, const Path& b) = 0;

  // Starts a new journal file `name` in `folder` (created when missing), owned by the
  // returned writer. The file appears under its name only once it is locked.
  virtual Result<std::unique_ptr<JournalWriter>> start_journal(const Path& folder,
                                                               std::string_view name) = 0;

  // The journals in `folder` whose names end in `suffix` and that no live writer
  // holds, each claimed (locked) for the caller. A missing folder has none. Journals a
  // dead writer never finished opening are removed on the way.
  virtual Result<std::vector<ClaimedJournal>> claim_abandoned_journals(
      const Path& folder, std::string_view suffix) = 0;
};

// The machine's own file system.
std::unique_ptr<FileSystem> make_real_file_system();

}  // namespace sorvi::organise
