#pragma once
// FileSystem: every file-system call the file operations make (placing plan entries,
// archiving, undo and their journals), behind one small interface so that tests can
// fail or interrupt any single call, or cut the power. Each method is one call: it
// either does its whole work or returns the operating system's error.
//
// Nothing here ever replaces or writes through an existing entry: files are created
// exclusively, renames refuse a taken name, and a symbolic link is never followed at
// the last step of a path.
//
// Durability is explicit. What a call changes reaches the disk for good only when it
// is flushed: a file's bytes by flush_files, the names created, renamed or removed in
// a folder by flush_folders, a journal's lines by JournalWriter::sync. make_folders
// and start_journal are the exceptions: what they make is durable when they return.
// A power cut loses what was not flushed, possibly only part of it.
//
// Implementations say how they may be shared; the real one (make_real_file_system) is
// safe for concurrent use.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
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
  std::uint64_t size = 0;  // in bytes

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

// An open journal: a line appended to it reaches the file, and the disk for good, at
// the next sync. A killed process loses the lines appended since the last sync; a
// power cut may lose them or keep part of them. Its lock is held until the object
// goes, which tells readers that a live run still owns it.
class JournalWriter {
 public:
  virtual ~JournalWriter() = default;
  // Appends the line and a line feed.
  virtual Status append_line(std::string_view line) = 0;
  // Makes every line appended so far durable.
  virtual Status sync() = 0;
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

  // Creates the folder and every missing ancestor, each durably named in its parent
  // before this returns; an existing folder is fine.
  virtual Status make_folders(const Path& folder) = 0;

  // Renames `from` to `to` unless something stands at `to`.
  virtual Result<Placement> rename_new(const Path& from, const Path& to) = 0;

  // Creates `to` as a new file (never through a link) holding the bytes, permission
  // bits and modification time of the regular file `from`. kTaken when something
  // stands at `to`. On failure the partial file is removed; only when that removal
  // fails too (a folder turned read-only) is something left at `to`.
  virtual Result<Placement> copy_new(const Path& from, const Path& to) = 0;

  // Creates `path` as a new file holding `bytes` (permission bits 0644 less the umask).
  // kTaken when something stands there. Leaves nothing behind on failure, as copy_new.
  virtual Result<Placement> write_new(const Path& path, std::string_view bytes) = 0;

  // Removes a file or link; never a folder.
  virtual Status remove_file(const Path& path) = 0;

  // Whether the two regular files hold the same bytes.
  virtual Result<bool> same_contents(const Path& a, const Path& b) = 0;

  // The bytes of the regular file at `path`; fails when it holds more than `max_bytes`.
  virtual Result<std::string> read_small_file(const Path& path, std::size_t max_bytes) = 0;

  // Makes the bytes and attributes of these regular files durable.
  virtual Status flush_files(std::span<const Path> files) = 0;

  // Makes durable the names created, renamed or removed in these folders.
  virtual Status flush_folders(std::span<const Path> folders) = 0;

  // How many calls on different paths may run at once: the file operations copy that
  // many files side by side.
  virtual std::size_t concurrent_calls() const { return 1; }

  // Starts a new journal file `name` in `folder` (created when missing), owned by the
  // returned writer. The file appears under its name only once it is locked, and that
  // name is durable when this returns.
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
