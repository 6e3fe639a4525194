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
//    nothing. A file renamed onto a catalogued file is settled by the rule of which row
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
// Failures of single steps are dropped: the next change or scan tries again.

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/db/catalog_db.h"
#include "core/scan/identity_settlement.h"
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

// Applies the batch; the caller holds whatever lock guards `db` for the whole call.
void apply_watch_batch(db::CatalogDb& db, const WatchBatch& batch,
                       const std::filesystem::path& thumbs_dir, const video::VideoTools& tools,
                       std::chrono::seconds wait = kGoneRowsWait);

// Settles the rows whose wait for their pictures is over (identity_settlement.h), with
// no batch to set it off; failures leave them waiting.
void settle_waiting_rows(db::CatalogDb& db, const std::filesystem::path& thumbs_dir,
                         std::chrono::seconds wait);

}  // namespace sorvi::scan
