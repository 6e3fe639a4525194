#pragma once
// Scans and file operations take turns at a library: its catalogue file and the files
// the catalogue describes. A file operation (applying a plan, archiving, undoing, and
// finishing the ones a killed process left) has the library alone from before its
// first catalogue write until after its last, while files move. A scan writes rows only
// in turns of its own, each one short stretch of catalogue work (settling the rows of
// gone files, one seeding chunk, one batch of indexed rows) that reads no file's
// content: what a stretch needs of the files (their contents, their hashes) is read
// before it begins. Between two stretches a scan waits while an operation has the
// library. So a scan never writes a row while files move, and an operation started
// during a scan waits only for the scan's current stretch. What a scan read before an
// operation is written only where its file is still as it was read (still_as_read).
//
// The turns are locks (core/system/file_lock.h) on two files beside the catalogue file,
// between the threads of one process as between processes, so a `sorvi invoke` beside
// the running application takes its turns too: "library.lock", which scans share during
// their stretches and an operation holds alone, and "library-queue.lock", which an
// operation holds alone from when it starts waiting and which a scan passes through
// before each stretch, so that a waiting operation goes before the scan's next stretch
// however closely they follow each other. A catalogue in memory (no file) needs no
// turns.
//
// Move-only; one owner.

#include <chrono>
#include <filesystem>
#include <optional>

#include "base/app_error.h"
#include "core/system/file_lock.h"
#include "records/media_item.h"

namespace sorvi::scan {

inline constexpr std::string_view kLibraryTurnFileName = "library.lock";
inline constexpr std::string_view kLibraryQueueFileName = "library-queue.lock";

class LibraryTurn {
 public:
  // A scan's turn: waits as long as an operation has the library. Fails when the lock
  // file cannot be opened or locked.
  static Result<LibraryTurn> for_scan(const std::filesystem::path& catalogue_file);

  // An operation's turn, once every scan's turn has ended; none when another
  // operation (of this process or another) keeps the library for longer than
  // `patience`. With some patience, a scan's stretch under way is waited for in any
  // case (it is short); with none, the turn is only tried, and a stretch under way
  // gives none too: nothing is waited for. Fails as for_scan does.
  static Result<std::optional<LibraryTurn>> for_operation(
      const std::filesystem::path& catalogue_file, std::chrono::milliseconds patience);

 private:
  LibraryTurn() = default;

  // None for a catalogue in memory; the queue's only for an operation.
  std::optional<system::FileLock> queue_;
  std::optional<system::FileLock> turn_;
};

// Whether the file of a record read earlier (its base record, base_media_item.h) is
// still there with the size and modification time it had: what a scan writes after
// waiting for its turn must still describe the file at that path.
bool still_as_read(const MediaItem& read);

}  // namespace sorvi::scan
