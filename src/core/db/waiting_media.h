#pragma once
// Rows waiting for their pictures (scan/photo_identity.h): a row whose file is gone is
// set aside like an archived row (archived_media.h), under the archive id
// "gone {unix seconds}" of the moment, rather than removed, so that its picture found
// again takes it back under its id. No view of the library sees it meanwhile, and its
// id is never handed to another row. No archive run claims or puts back these rows,
// and no manifest names them.
//
// Each function takes the CatalogDb's lock and runs in one transaction; preview files
// are removed after the lock is released. Failures are the database's errors.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/db/carried_rows.h"
#include "core/db_engine/catalog_db.h"
#include "core/db/media_removal.h"

namespace sorvi::db {

inline constexpr std::string_view kWaitingPrefix = "gone ";

// The archive id of the rows set aside to wait at `now` (unix seconds).
std::string waiting_archive_id(std::int64_t now);

// Sets the rows aside to wait, each only while it is still at the path it was found
// at, under the archive id of `now` (unix seconds). Returns the ids set aside.
Result<std::vector<std::int64_t>> set_rows_waiting(CatalogDb& db, std::span<const FoundRow> rows,
                                                   std::int64_t now);

struct RowAside {
  std::string archive_id;
  std::int64_t since = 0;  // a waiting row's: unix seconds
  RowContent content;      // the row as it was set aside, told whether it holds the user's
};

// Every row waiting for its picture, those set aside first first.
Result<std::vector<RowAside>> waiting_rows(CatalogDb& db);

// The rows set aside under `archive_id`, in the order they were set aside.
Result<std::vector<RowAside>> rows_aside(CatalogDb& db, std::string_view archive_id);

// The rows set aside under `archive_id` at `paths`, path by path in the order given,
// each path's in the order they were set aside.
Result<std::vector<RowAside>> rows_aside_at(CatalogDb& db, std::string_view archive_id,
                                            std::span<const std::string> paths);

// The rows set aside under `archive_id` for `paths` wait for their pictures from `now`
// on (unix seconds), under an archive id of their own: the files at those paths are
// not their pictures.
Status wait_for_pictures(CatalogDb& db, std::string_view archive_id,
                         const std::vector<std::string>& paths, std::int64_t now);

// When the row that has waited longest was set aside (unix seconds); none when no row
// waits.
Result<std::optional<std::int64_t>> oldest_waiting_since(CatalogDb& db);

// A waiting row coming back: it takes `path` (restore_archived_media's rules), or, when
// it `joins`, gives the row at `path` what it holds of the user's and goes.
struct WaitingReturn {
  std::string archive_id;
  std::int64_t id = 0;
  std::string path;
  bool joins = false;
  // Taking another path than its own: its thumbnail path there (none: indexing makes one).
  std::optional<std::string> thumbnail;
};

// All of them or none, in one transaction.
Status return_waiting_rows(CatalogDb& db, std::span<const WaitingReturn> returns,
                           const std::filesystem::path& face_preview_dir);

// Forgets waiting rows, (archive id, id) each, for good, with their faces' preview
// files inside `face_preview_dir`.
Status forget_waiting_rows(CatalogDb& db,
                           std::span<const std::pair<std::string, std::int64_t>> rows,
                           const std::filesystem::path& face_preview_dir);

}  // namespace sorvi::db
