#include "commands/archived_rows.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>

#include "base/encoding.h"
#include "core/db/archived_media.h"
#include "core/db/face_previews.h"
#include "core/db/manifest_store.h"
#include "core/organise/plan_records.h"
#include "core/scan/media_indexer.h"

namespace sorvi::commands {

namespace {

// The tokens of this process's archive runs that are still going. Safe for concurrent use.
class LiveRuns {
 public:
  void add(const std::string& token) {
    std::lock_guard guard(mutex_);
    tokens_.insert(token);
  }
  void remove(const std::string& token) {
    std::lock_guard guard(mutex_);
    tokens_.erase(token);
  }
  bool contains(const std::string& token) const {
    std::lock_guard guard(mutex_);
    return tokens_.contains(token);
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string> tokens_;  // guarded by mutex_
};

LiveRuns& live_runs() {
  static LiveRuns runs;
  return runs;
}

}  // namespace

ArchiveRun::ArchiveRun() : token_(new_uuid_v4()) { live_runs().add(token_); }

ArchiveRun::~ArchiveRun() { live_runs().remove(token_); }

Status put_back_abandoned_rows(db::CatalogDb& db, const std::filesystem::path& face_preview_dir) {
  Result<std::vector<std::string>> abandoned = db::unclaimed_archive_ids(db);
  if (!abandoned) return fail(std::move(abandoned.error()));
  for (const std::string& id : *abandoned) {
    if (live_runs().contains(id)) continue;
    if (Result<std::int64_t> back = db::restore_all_archived_media(db, id, face_preview_dir);
        !back) {
      return fail(std::move(back.error()));
    }
  }
  return {};
}

const std::vector<AppliedOp>& ReturnedFiles::entries() {
  if (entries_) return *entries_;
  entries_.emplace();
  Result<std::optional<std::pair<std::string, std::string>>> newest =
      db::latest_undoable_manifest(db_);
  if (!newest || !*newest) return *entries_;
  Result<std::vector<AppliedOp>> parsed = organise::parse_operation_manifest((*newest)->second);
  if (!parsed) return *entries_;
  manifest_id_ = (*newest)->first;
  for (AppliedOp& op : *parsed) {
    if (op.action == organise::kArchiveAction) entries_->push_back(std::move(op));
  }
  return *entries_;
}

void ReturnedFiles::take_back(const std::filesystem::path& path) {
  const std::vector<AppliedOp>& archived = entries();
  const auto entry = std::ranges::find(archived, path.native(), &AppliedOp::from_path);
  if (entry != archived.end()) {
    // The file at the old place is the archived one only when nothing is left at its
    // archive place: a move back that was blocked leaves the archived file there and
    // someone else's at the old place. A place that cannot be examined counts as taken.
    std::error_code unreadable;
    const std::filesystem::file_status left =
        std::filesystem::symlink_status(entry->to_path, unreadable);
    if (left.type() == std::filesystem::file_type::not_found) {
      // A row that cannot be put back stays set aside and the file is indexed as new:
      // being in the library matters more than what the row held.
      (void)db::restore_archived_media(db_, *manifest_id_, entry->from_path,
                                       db::face_preview_dir(thumbs_dir_));
    }
  }
  // Finds the row current when it came back; a failure leaves the file for a scan.
  (void)scan::index_media_file(db_, path, thumbs_dir_);
}

}  // namespace sorvi::commands
