#pragma once
// What the catalogue remembers of a file for the unchanged test, and the device it was
// found on: a few columns found by the file_path index. A rescan asks this for every
// file, so it reads no more than it needs (the whole row costs several times as much),
// a chunk of paths at a time.
//
// Each function takes the CatalogDb's lock for its statement. Safe from any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::scan {

struct StoredFileState {
  std::int64_t id = 0;  // the row's
  std::optional<std::int64_t> file_size;
  std::optional<std::string> modified_at;
  std::optional<std::string> thumbnail_path;
  // The version of the sharpness measure behind the row's blur score; none without one.
  std::optional<std::int64_t> blur_score_version;
  // The version of the reading of a video's capture time; none when it was never read.
  std::optional<std::int64_t> video_time_version;
  // The device the file was last found on (db/file_devices.h); none before a scan found it.
  std::optional<std::int64_t> file_device;
  // The size of the thumbnail file when it was last known whole (thumbnail_check.h);
  // none when unknown.
  std::optional<std::int64_t> thumbnail_size;

  friend bool operator==(const StoredFileState&, const StoredFileState&) = default;
};

// The row's state, or none when no row has exactly that file_path. Fails with the
// database's error.
Result<std::optional<StoredFileState>> read_stored_file_state(db::CatalogDb& db,
                                                              std::string_view file_path);

// The states of the rows of the given paths (at most kMaxBoundParameters), by path;
// paths without a row are left out. One statement; fails with the database's error.
Result<std::unordered_map<std::string, StoredFileState>> read_stored_file_states(
    db::CatalogDb& db, std::span<const std::string_view> file_paths);

// A row's state with its path.
struct StoredRowAt {
  std::string file_path;
  StoredFileState state;
};

// At most `limit` rows whose paths lie in [from, to) (or (from, to) when `from_excluded`),
// in path order: one stretch of a walk through the rows below a folder, read from the
// file_path index, the lock held for this stretch only. Fails with the database's error.
Result<std::vector<StoredRowAt>> read_stored_rows_in_range(db::CatalogDb& db,
                                                           std::string_view from,
                                                           bool from_excluded,
                                                           std::string_view to,
                                                           std::size_t limit);

// The size a scan found a row's thumbnail whole at.
struct ThumbnailSize {
  std::int64_t id = 0;  // the row's
  std::int64_t size = 0;
};

// Keeps the sizes in their rows' thumbnail_size, in one transaction. Fails with the
// database's error (nothing kept).
Status record_thumbnail_sizes(db::CatalogDb& db, std::span<const ThumbnailSize> sizes);

}  // namespace sorvi::scan
