/*
 * Moves catalogue rows out of the way for a file operation and brings them back, under the run's
 * token as their archive id. A run sets rows aside first and puts the leftovers back at its end;
 * rows whose run never got that far are found by their unclaimed ids. The work is cut into
 * batches, so a failure part way leaves the earlier batches done.
 */
#include "commands/archived_rows.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "commands/catalog_access.h"
#include "commands/operation_access.h"
#include "core/db/archived_media.h"
#include "core/db/face_previews.h"

namespace sorvi::commands {

namespace {

// Puts back every row set aside under `archive_id`, kRowsPerHold at a time.
Status put_back_all(const AppState& state, const std::string& archive_id) {
  const std::filesystem::path previews = db::face_preview_dir(state.thumbs_dir);
  for (;;) {
    // The lock is taken anew for each batch, which lets other catalogue users in between.
    Result<std::int64_t> back = with_catalog(state, [&](db::CatalogDb& db) {
      return db::restore_all_archived_media(db, archive_id, previews,
                                            static_cast<std::int64_t>(kRowsPerHold));
    });
    if (!back) return fail(std::move(back.error()));
    // A batch that is not full was the last. When the total is an exact multiple of kRowsPerHold,
    // one more round returns 0 and ends the loop.
    if (*back < static_cast<std::int64_t>(kRowsPerHold)) return {};
  }
}

}  // namespace

Status ArchiveRun::set_aside(const std::vector<std::string>& paths) {
  Status set =
      in_row_batches(state_, paths, [&](db::CatalogDb& db, const std::vector<std::string>& batch) {
        Result<std::int64_t> done = db::set_media_aside(db, token_, batch);
        return done ? Status() : Status(fail(std::move(done.error())));
      });
  // Earlier batches may already be set aside, so the whole token is put back; the caller still
  // gets the first error.
  if (set) return set;
  // A failure of the put-back leaves the rows to the next operation's.
  (void)put_back();
  return set;
}

Status ArchiveRun::put_back(const std::vector<std::string>& except) {
  // Without exceptions the rows need not be listed first.
  if (except.empty()) return put_back_all(state_, token_);
  Result<std::vector<std::string>> aside =
      with_catalog(state_, [&](db::CatalogDb& db) { return db::paths_set_aside(db, token_); });
  if (!aside) return fail(std::move(aside.error()));
  // Both lists may hold every path of a large run.
  const std::unordered_set<std::string_view> kept(except.begin(), except.end());
  // The set holds views into `except`, which outlives it, so no path is copied.
  std::erase_if(*aside, [&](const std::string& path) { return kept.contains(path); });
  const std::filesystem::path previews = db::face_preview_dir(state_.thumbs_dir);
  return in_row_batches(state_, *aside,
                        [&](db::CatalogDb& db, const std::vector<std::string>& batch) -> Status {
                          Result<std::vector<std::string>> back =
                              db::restore_archived_media_paths(db, token_, batch, previews);
                          return back ? Status() : Status(fail(std::move(back.error())));
                        });
}

Status put_back_abandoned_rows(const AppState& state) {
  Result<std::vector<std::string>> abandoned =
      with_catalog(state, [](db::CatalogDb& db) { return db::unclaimed_archive_ids(db); });
  if (!abandoned) return fail(std::move(abandoned.error()));
  for (const std::string& id : *abandoned) {
    // The first failure ends the pass; the ids not reached stay unclaimed, so a later call finds
    // them again.
    if (Status back = put_back_all(state, id); !back) return back;
  }
  return {};
}

}  // namespace sorvi::commands
