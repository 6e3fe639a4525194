#pragma once
// How the file watcher applies one settled batch of changes to the catalogue. Internal
// to the scan.
//
// In this order:
// 1. Renames, replayed in the order they happened: each pair of move ends
//    (tree_notifier.h) whose old path has rows takes them to the new path
//    (db::move_media_rows), so tags, faces, people, protection, labels and capture
//    kind stay with the file, and its thumbnail file follows it (thumbnail_renames.h):
//    the unchanged file is not read again below, and a thumbnail that cannot follow
//    is made again when its last path is indexed. A rename is
//    judged by where what it moved ends the batch (move_chains.h), since a file renamed
//    twice in a burst no longer exists under its middle name: only renames that end
//    within the library count, only onto a folder or a media file, and none whose old
//    path or end is paused or claimed; one whose file a later rename replaced moves
//    nothing, and neither does one whose old path has a row that describes the file
//    there now (a scan that ran since the rename settled those paths: names swapped,
//    replayed, would carry the rows back onto each other's pictures). A file renamed onto a catalogued file is settled by the rule of which row
//    each file keeps (photo_identity.h), which knows what the renamed file holds: a
//    given photo replaces the other's picture, anything else is an edit of it. Paths
//    claimed by a file operation in progress (base/claimed_paths.h) are left alone
//    below too: an undo puts back those files' rows and indexes them itself.
// 2. The rows of every changed path that lstat() confirms is gone from a folder that
//    still exists, strictly inside a library root that still exists, and is neither
//    paused nor claimed, and the rows of the batch's files that no longer describe
//    them, are settled by the same rule (identity_settlement.h): a move across drives,
//    or one made by a copy and a delete, reaches the watcher as a new file and a deleted
//    one; a row whose picture is nowhere waits for it (`wait`) before it goes. A root
//    that is missing (an unmounted drive) or a path that cannot be examined settles
//    nothing.
// 3. Every changed path that is neither paused nor claimed and is an existing regular
//    media file is indexed (index_media_file).
//
// Step 1 runs under one hold of the catalogue's outer lock (apply_watch_moves): it reads
// no file's content. Steps 2 and 3 (index_watched_files) read the files without the
// lock, as shared_indexing.h does, and take it for short holds only: one to settle the
// gone paths and the files, with the hashes of the files read, and one per few files
// written; a path's state on disk is examined again when its rows are settled or
// written. A batch with nothing to settle (no gone path, no file with a row, no row
// waiting for its picture: a card copied in) writes each few rows as soon as their
// files are read. A path that changed again after the batch was taken is neither
// settled nor written: it is the next batch's, which holds the renames that changed
// it. (Read as this batch's, a photo renamed over a file while the batch read it was an
// edit of that file's row, which took the photo's picture, and the next batch found
// that row current and left the rename alone.)
//
// Failures of single steps are dropped: the next change or scan tries again.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/db_engine/catalog_db.h"
#include "core/scan/content_reader_pool.h"
#include "core/scan/identity_settlement.h"
#include "core/scan/library_turn.h"
#include "core/scan/tree_notifier.h"
#include "core/video/video_tool.h"

namespace sorvi::scan {

struct WatchBatch {
  std::vector<std::string> paths;  // every changed path, each once
  std::vector<std::pair<std::string, std::string>> moves;  // (old, new), in order
};

// The renames among the move ends, in the order they happened: each source end with the
// destination end of the same cookie. Ends without a partner are left out.
std::vector<std::pair<std::string, std::string>> pair_moves(const std::vector<MoveEnd>& ends);

// What step 1 leaves to the others.
struct WatchedFiles {
  std::vector<std::string> paused;  // the paused library roots
  std::vector<std::string> roots;
  std::vector<std::string> gone;   // the paths whose rows may go
  std::vector<std::string> files;  // the media files to index
};

// The watcher's turn at the library (library_turn.h), held while it settles rows: a
// scan's stretch reads the rows and settles them in one turn, so without it the two
// would each act on rows the other has moved since it read them (a folder renamed into
// one whose rows a scan is carrying by content took those rows along to paths with no
// file). An operation that keeps the library for longer than a short while is not
// waited for: its claimed paths are left alone in any case. None then, for a catalogue
// in memory, or when the lock file cannot be used. Take it before the catalogue's lock.
std::optional<LibraryTurn> watcher_turn(const db::SharedDb& shared);

// Step 1; the caller holds the outer lock of `db` for the whole call.
WatchedFiles apply_watch_moves(db::CatalogDb& db, const WatchBatch& batch,
                               const std::filesystem::path& thumbs_dir,
                               std::chrono::seconds wait = kGoneRowsWait);

// Whether `path`, one of the batch's, changed again after the batch was taken; asked
// with the catalogue's lock held, on the caller's thread.
using ChangedAgain = std::function<bool(const std::string& path)>;

// Steps 2 and 3; the caller holds no lock of `shared`. The paths `changed_again` names
// are left to the next batch.
void index_watched_files(const db::SharedDb& shared, WatchedFiles watched,
                         const std::filesystem::path& thumbs_dir, const video::VideoTools& tools,
                         const ChangedAgain& changed_again,
                         std::chrono::seconds wait = kGoneRowsWait,
                         unsigned workers = default_index_workers());

// Settles the rows whose wait for their pictures is over (identity_settlement.h), with
// no batch to set it off; the caller holds the outer lock of `db`. Failures leave them
// waiting.
void settle_waiting_rows(db::CatalogDb& db, const std::filesystem::path& thumbs_dir,
                         std::chrono::seconds wait);

}  // namespace sorvi::scan
