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
#include "core/db/face_previews.h"
#include "core/db/library_roots.h"
#include "core/db/media_moves.h"
#include "core/db/settings.h"
#include "core/scan/files_on_record.h"
#include "core/scan/base_media_item.h"
#include "core/scan/media_indexer.h"
#include "core/scan/media_kind.h"
#include "core/scan/media_reading.h"
#include "core/scan/move_chains.h"
#include "core/scan/paused_roots.h"
#include "core/scan/row_freshness.h"
#include "core/scan/row_carrier.h"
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

// A file renamed over another catalogued file (an editor saving through a temporary
// file) leaves the replaced file's row in place, as an edit in place does: the renamed
// file's row gives it what the user gave it and goes; one that holds nothing of the
// user's gives way to the renamed file's. Whether `from` and `to` each had a row, so
// that this was such a rename; fails with the database's error.
Result<bool> save_over_row(db::CatalogDb& db, const std::string& from, const std::string& to,
                           const fs::path& thumbs_dir) {
  const Result<std::optional<StoredFileState>> at_from = read_stored_file_state(db, from);
  if (!at_from) return fail(at_from.error());
  const Result<std::optional<StoredFileState>> at_to = read_stored_file_state(db, to);
  if (!at_to) return fail(at_to.error());
  if (!*at_from || !*at_to) return false;
  // The renamed file is indexed with the batch: its thumbnail is made anew.
  const Result<db::Carried> carried = db::carry_media_row(
      db, {.id = (*at_from)->id, .from = from, .to = to, .when_taken = db::WhenTaken::kYield},
      db::face_preview_dir(thumbs_dir));
  if (!carried) return fail(carried.error());
  return true;
}

// Whether a row covered by `path` describes the file at its own path now.
bool rows_describe_their_files(db::CatalogDb& db, const std::string& path) {
  const Result<std::vector<std::int64_t>> ids = db::media_ids_at_or_under(db, path);
  if (!ids || ids->empty()) return false;
  const Result<std::vector<db::RowContent>> rows = db::read_row_contents(db, *ids);
  if (!rows) return false;
  return std::ranges::any_of(*rows, [](const db::RowContent& row) {
    const Result<BaseRecord> base = base_record_for_path(row.file_path);
    return base && row_describes_file({.id = row.id,
                                       .file_size = row.file_size,
                                       .modified_at = row.modified_at},
                                      base->item);
  });
}

// Judged by `end`, where what the rename moved ends the batch (move_chains.h); the rows
// go to `to`, and the later renames of the chain take them on from there.
void apply_move(db::CatalogDb& db, const Library& library, const std::string& from,
                const std::string& to, const std::string& end, const fs::path& thumbs_dir) {
  if (library.paused_at(from) || library.paused_at(end)) return;
  // A file operation in progress puts back the rows of the files it claims itself.
  if (is_claimed_path(from) || is_claimed_path(end)) return;
  if (!inside_present_root(library.roots, from) || !inside_present_root(library.roots, end)) {
    return;
  }
  const PathState target = state_of(end);
  // A photo renamed to a name that is no media file has left the library; its old
  // path, gone now, takes its row away below.
  const bool takes_rows =
      target == PathState::kFolder || (target == PathState::kFile && media_kind_for_path(end));
  if (!takes_rows) return;
  if (Result<bool> saved_over = save_over_row(db, from, to, thumbs_dir);
      !saved_over || *saved_over) {
    return;
  }
  // A scan that ran since the rename carried the rows by content already; those at
  // `to` now are theirs, not rows of files the rename replaced.
  if (rows_describe_their_files(db, to)) return;
  // A failure leaves the rows where they were; the old path then counts as gone.
  (void)move_rows_with_thumbnails(db, from, to, thumbs_dir);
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

// The rows of the gone paths go, but those carried to a file holding their content: a
// move across drives, or by a copy and a delete, reports a new file and a gone one. The
// rows of the batch's files that hold another content now follow theirs as well.
void settle_gone_paths(db::CatalogDb& db, const std::vector<std::string>& gone,
                       const std::vector<std::string>& files, const fs::path& thumbs_dir,
                       const KnownHashes& hashes) {
  std::vector<GoneRow> gone_ids;
  std::vector<std::string_view> read;
  for (const std::string& path : gone) {
    // Rows that cannot be read now stay until the path changes again or a scan.
    Result<std::vector<std::int64_t>> ids = db::media_ids_at_or_under(db, path);
    if (!ids || ids->empty()) continue;
    read.push_back(path);
    for (const std::int64_t id : *ids) gone_ids.push_back({id, false});
  }
  const Result<FilesOnRecord> on_record = files_on_record(db, files);
  if (!on_record) return;
  if (gone_ids.empty() && on_record->stale.empty()) return;
  // Without it, nothing is carried and nothing is removed: the next change or scan
  // tries again. The files are indexed right after.
  const Result<CarriedRows> carried = carry_gone_rows(db, gone_ids,
                                                      {.unknown = on_record->unknown,
                                                       .stale = on_record->stale,
                                                       .read_again = true,
                                                       .hashes = &hashes},
                                                      thumbs_dir);
  if (!carried) return;
  const std::vector<std::int64_t> keep(carried->settled.begin(), carried->settled.end());
  for (const std::string_view path : read) {
    // A row that cannot be removed now stays until the path changes again.
    (void)db::delete_media_at_or_under(db, path, db::face_preview_dir(thumbs_dir), keep);
  }
}

}  // namespace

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
                               const fs::path& thumbs_dir) {
  Library library;
  library.paused = db::load_settings(db).paused_library_roots;
  // Without the roots nothing is known to be inside the library: nothing is removed or
  // moved, files are still indexed.
  library.roots = db::list_library_roots(db).value_or(std::vector<std::string>());
  const std::vector<std::optional<std::string>> ends = final_paths(batch.moves);
  for (std::size_t i = 0; i < batch.moves.size(); ++i) {
    const auto& [from, to] = batch.moves[i];
    if (ends[i]) apply_move(db, library, from, to, *ends[i], thumbs_dir);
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
                         unsigned workers) {
  const Library library{std::move(watched.roots), std::move(watched.paused)};
  SharedIndexing indexing(shared, watched.files, thumbs_dir, tools, workers);
  const MayWrite ours = [&](std::string_view path) {
    return !library.paused_at(std::string(path)) && !is_claimed_path(path);
  };
  // A file that cannot be indexed now is left as it is; its next change or the next
  // scan tries again.
  if (watched.gone.empty() && !indexing.any_on_record()) {
    // Nothing to settle (new files, a card copied in): each row shows as it is read.
    (void)indexing.read_and_write(ours);
    return;
  }
  indexing.read_all();
  if (auto catalog = shared->lock()) {
    // Judged again: a path may have come back, or been claimed, while the files were read.
    std::erase_if(watched.gone,
                  [&](const std::string& path) { return !gone_for_good(library, path); });
    settle_gone_paths(**catalog, watched.gone, watched.files, thumbs_dir, indexing.hashes());
  }
  (void)indexing.write(ours);
}

}  // namespace sorvi::scan
