#include "core/scan/watch_batch.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <system_error>

#include "base/path_text.h"
#include "base/claimed_paths.h"
#include "base/text.h"
#include "core/db/carried_rows.h"
#include "core/db/library_roots.h"
#include "core/db/media_moves.h"
#include "core/db/settings.h"
#include "core/db/waiting_media.h"
#include "core/scan/base_media_item.h"
#include "core/scan/media_indexer.h"
#include "core/scan/media_kind.h"
#include "core/scan/media_reading.h"
#include "core/scan/move_chains.h"
#include "core/scan/paused_roots.h"
#include "core/scan/row_freshness.h"
#include "core/scan/identity_settlement.h"
#include "core/scan/shared_indexing.h"
#include "core/scan/stored_file_state.h"
#include "core/scan/thumbnail_renames.h"

namespace sorvi::scan {

namespace fs = std::filesystem;

namespace {

enum class PathState { kFolder, kFile, kOther, kGone, kUnknown };

PathState state_of(const std::string& path) {
  struct stat info{};
  if (::lstat(os_path(path).c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? PathState::kGone : PathState::kUnknown;
  }
  if (S_ISDIR(info.st_mode)) return PathState::kFolder;
  if (S_ISREG(info.st_mode)) return PathState::kFile;
  return PathState::kOther;
}

bool exists(const std::string& path) {
  struct stat info{};
  return ::stat(os_path(path).c_str(), &info) == 0;
}

// The library root that `path` lies strictly below, among those that exist now.
bool inside_present_root(const std::vector<std::string>& roots, const std::string& path) {
  for (const std::string& root : roots) {
    if (folder_covers(root, path) && !folder_covers(path, root) && exists(root)) return true;
  }
  return false;
}

// What the batch works against: the library as it stands.
struct Library {
  std::vector<std::string> roots;
  std::vector<std::string> paused;

  bool paused_at(const std::string& path) const { return is_under_paused_root(paused, path); }
};

// The rows covered by `path`; none when they cannot be read now.
std::vector<db::RowContent> rows_covered(db::CatalogDb& db, const std::string& path) {
  const Result<std::vector<std::int64_t>> ids = db::media_ids_at_or_under(db, path);
  if (!ids || ids->empty()) return {};
  return db::read_row_contents(db, *ids).value_or(std::vector<db::RowContent>());
}

// Whether the row describes the file at its own path now.
bool describes_its_file(const db::RowContent& row) {
  const Result<BaseRecord> base = base_record_for_path(row.file_path);
  return base && row_describes_file(
                     {.id = row.id, .file_size = row.file_size, .modified_at = row.modified_at},
                     base->item);
}

// Judged by `end`, where what the rename moved ends the batch (move_chains.h); the rows
// go to `to`, and the later renames of the chain take them on from there.
void apply_move(db::CatalogDb& db, const Library& library, const std::string& from,
                const std::string& to, const std::string& end, const SettleOptions& settling) {
  if (library.paused_at(from) || library.paused_at(end)) return;
  // A file operation in progress puts back the rows of the files it claims itself.
  if (is_claimed_path(from) || is_claimed_path(end)) return;
  if (!inside_present_root(library.roots, from) || !inside_present_root(library.roots, end)) {
    return;
  }
  const PathState target = state_of(end);
  // A photo renamed to a name that is no media file has left the library; its old
  // path, gone now, settles its row below.
  const bool takes_rows =
      target == PathState::kFolder || (target == PathState::kFile && media_kind_for_path(end));
  if (!takes_rows) return;
  // Nothing to move leaves `to` alone: a file saved by renaming a temporary file over it
  // that was never catalogued is an edit of it.
  const std::vector<db::RowContent> leaving = rows_covered(db, from);
  if (leaving.empty()) return;
  // A scan that ran since the rename settled these paths already: a row at `from` that
  // describes the file there now is that file's (names swapped, the other photo put in
  // its place), not the renamed file's, and replaying would carry it back.
  if (std::ranges::any_of(leaving, describes_its_file)) return;
  const std::vector<db::RowContent> there = rows_covered(db, to);
  // A scan that ran since the rename carried the rows by content already; those at `to`
  // now are theirs, not rows of files the rename replaced.
  if (std::ranges::any_of(there, describes_its_file)) return;
  SettleOptions alone = settling;
  alone.with_waiting_rows = false;
  if (leaving.size() == 1 && leaving.front().file_path == from && there.size() == 1 &&
      there.front().file_path == to) {
    // A file renamed over a catalogued one replaced that one's picture or is an edit of
    // it: the rule decides, knowing what the renamed file holds. Failures leave both
    // rows for the batch's settling below, or the next scan.
    const GoneRow renamed[] = {{leaving.front().id}};
    const StaleFile replaced[] = {{to, there.front().id}};
    const SeenMove move[] = {{leaving.front().id, to}};
    (void)settle_identities(db, renamed, {.stale = replaced, .moved = move}, alone);
    return;
  }
  if (!there.empty()) {
    // A folder renamed over an empty one: the rows below it are of files gone before.
    std::vector<GoneRow> gone;
    for (const db::RowContent& row : there) gone.push_back({row.id});
    if (!settle_identities(db, gone, {}, alone)) return;
  }
  // A failure leaves the rows where they were; the old path then counts as gone.
  (void)move_rows_with_thumbnails(db, from, to, settling.thumbs_dir);
}

// Whether the path's rows may go: confirmed gone from a folder that still exists,
// strictly inside a library root that still exists.
bool gone_for_good(const Library& library, const std::string& path) {
  // A file operation in progress puts back the rows of the files it claims itself.
  if (library.paused_at(path) || is_claimed_path(path)) return false;
  if (state_of(path) != PathState::kGone) return false;
  return exists(fs::path(path).parent_path().string()) && inside_present_root(library.roots, path);
}

// An existing media file the batch names, which indexing takes; links to files are
// indexed as the files they name.
bool media_file_to_index(const Library& library, const std::string& path) {
  if (library.paused_at(path) || is_claimed_path(path)) return false;
  const PathState state = state_of(path);
  if (state != PathState::kFile && state != PathState::kOther) return false;
  std::error_code unreadable;
  return media_kind_for_path(path) && fs::is_regular_file(os_path(path), unreadable);
}

// The rows of the gone paths, and those of the batch's files whose rows no longer
// describe them, follow the rule of which row each file keeps: a move across drives, or
// one made by a copy and a delete, reports a new file and a gone one; a row whose
// picture is nowhere waits for it. Failures leave the rows as they are until the path
// changes again or a scan.
void settle_batch(db::CatalogDb& db, const std::vector<std::string>& gone,
                  const std::vector<std::string>& files, const SettleOptions& settling) {
  std::vector<GoneRow> gone_rows;
  for (const std::string& path : gone) {
    const Result<std::vector<std::int64_t>> ids = db::media_ids_at_or_under(db, path);
    if (!ids) continue;
    for (const std::int64_t id : *ids) gone_rows.push_back({id});
  }
  (void)settle_files(db, gone_rows, files, settling);
}

// Long enough for a scan's stretch; an operation is not waited out.
constexpr std::chrono::milliseconds kWatcherTurnPatience{1000};

}  // namespace

std::optional<LibraryTurn> watcher_turn(const db::SharedDb& shared) {
  fs::path catalogue;
  {
    auto catalog = shared->lock();
    if (!catalog) return std::nullopt;
    catalogue = (*catalog)->lock()->file_path();
  }
  Result<std::optional<LibraryTurn>> turn =
      LibraryTurn::for_operation(catalogue, kWatcherTurnPatience);
  if (!turn) {
    fmt::print(stderr, "sorvi: watcher turn: {}\n", turn.error().plain_text());
    return std::nullopt;
  }
  return std::move(*turn);
}

std::vector<std::pair<std::string, std::string>> pair_moves(const std::vector<MoveEnd>& ends) {
  std::map<std::uint32_t, std::string> sources;
  std::vector<std::pair<std::string, std::string>> moves;
  for (const MoveEnd& end : ends) {
    if (end.is_source) {
      sources[end.cookie] = display_path(end.path);
      continue;
    }
    const auto source = sources.find(end.cookie);
    if (source == sources.end()) continue;
    moves.emplace_back(std::move(source->second), display_path(end.path));
    sources.erase(source);
  }
  return moves;
}

WatchedFiles apply_watch_moves(db::CatalogDb& db, const WatchBatch& batch,
                               const fs::path& thumbs_dir, std::chrono::seconds wait) {
  const SettleOptions settling{.thumbs_dir = thumbs_dir, .wait = wait};
  Library library;
  library.paused = db::load_settings(db).paused_library_roots;
  // Without the roots nothing is known to be inside the library: nothing is removed or
  // moved, files are still indexed.
  library.roots = db::list_library_roots(db).value_or(std::vector<std::string>());
  const std::vector<std::optional<std::string>> ends = final_paths(batch.moves);
  for (std::size_t i = 0; i < batch.moves.size(); ++i) {
    const auto& [from, to] = batch.moves[i];
    if (ends[i]) apply_move(db, library, from, to, *ends[i], settling);
  }
  WatchedFiles watched;
  for (const std::string& path : batch.paths) {
    if (gone_for_good(library, path)) watched.gone.push_back(path);
    if (media_file_to_index(library, path)) watched.files.push_back(path);
  }
  watched.paused = std::move(library.paused);
  watched.roots = std::move(library.roots);
  return watched;
}

void index_watched_files(const db::SharedDb& shared, WatchedFiles watched,
                         const fs::path& thumbs_dir, const video::VideoTools& tools,
                         const ChangedAgain& changed_again, std::chrono::seconds wait,
                         unsigned workers) {
  const Library library{std::move(watched.roots), std::move(watched.paused)};
  SharedIndexing indexing(shared, watched.files, thumbs_dir, tools, workers);
  // A path changed again is the next batch's: what it was read holding may have come
  // by a rename only that batch holds.
  const MayWrite ours = [&](std::string_view path) {
    const std::string text(path);
    return !library.paused_at(text) && !is_claimed_path(path) && !changed_again(text);
  };
  // A new file may hold the picture of a row that waits for it.
  const bool rows_wait = [&] {
    auto catalog = shared->lock();
    return catalog && db::oldest_waiting_since(**catalog).value_or(std::nullopt).has_value();
  }();
  // A file that cannot be indexed now is left as it is; its next change or the next
  // scan tries again.
  if (watched.gone.empty() && !indexing.any_on_record() && !rows_wait) {
    // Nothing to settle (new files, a card copied in): each row shows as it is read.
    (void)indexing.read_and_write(ours);
    return;
  }
  indexing.read_all();
  if (const std::optional<LibraryTurn> turn = watcher_turn(shared);
      auto catalog = shared->lock()) {
    // Judged again: a path may have come back, been claimed, or changed again while the
    // files were read.
    std::erase_if(watched.gone, [&](const std::string& path) {
      return !gone_for_good(library, path) || changed_again(path);
    });
    std::erase_if(watched.files, changed_again);
    settle_batch(**catalog, watched.gone, watched.files,
                 {.thumbs_dir = thumbs_dir, .wait = wait, .hashes = &indexing.hashes()});
  }
  (void)indexing.write(ours);
}

void settle_waiting_rows(db::CatalogDb& db, const fs::path& thumbs_dir, std::chrono::seconds wait) {
  // A failure leaves them waiting for the next batch or scan.
  (void)settle_identities(db, {}, {}, {.thumbs_dir = thumbs_dir, .wait = wait});
}

}  // namespace sorvi::scan
