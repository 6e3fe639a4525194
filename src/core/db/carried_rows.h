#pragma once
// Carrying a media row over to its file's new path: when a scan finds a file gone and
// the same content under a path the library did not know, the row (its id, and the
// tags, faces, people, protection, curation, covers, labels, embeddings and looks that
// hang on it) follows the file, as it does when the watcher sees a rename.
//
// A row "holds something of the user's" when it is protected, carries a curation label
// or a clean-up review, has a tag, a face assigned to a person or a manual person link,
// or is a person's or a memory's cover. A row that holds nothing of the user's (one an
// indexing made for a file just found) gives way to a carried row; any other never
// does.
//
// Each function takes the CatalogDb's lock for its statements and fails with the
// database's error.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db/catalog_db.h"

namespace sorvi::db {

// What a row says of its file's content.
struct RowContent {
  std::int64_t id = 0;
  std::string file_path;
  std::string file_name;
  std::string media_type;
  std::optional<std::int64_t> file_size;
  std::optional<std::string> file_hash;
  std::optional<std::string> modified_at;
  std::optional<std::string> thumbnail_path;
  bool holds_users = false;  // read by rows_with_content only
};

// The rows of these ids, in id order; ids without a row are passed over.
Result<std::vector<RowContent>> read_row_contents(CatalogDb& db,
                                                  std::span<const std::int64_t> ids);

// The rows whose content may be one of these, each told whether it holds something of
// the user's: whose file_hash is among `hashes`, or who have no hash and a file_size
// among `sizes_without_hash`. In id order.
Result<std::vector<RowContent>> rows_with_content(CatalogDb& db,
                                                  std::span<const std::string> hashes,
                                                  std::span<const std::int64_t> sizes_without_hash);

enum class Carried {
  kDone,
  kMovedMeanwhile,  // the row no longer has `from` (moved or removed since it was read)
  kTaken,           // a row at `to` holds something of the user's; nothing changed
};

// In one transaction: gives the row `id`, while its path is still `from`, the path
// `to`, its last component for name, and `thumbnail` for thumbnail path, none to clear
// it (indexing then makes one). The look kept with the row (look_signatures.h) is kept
// with the new thumbnail path. A row already at `to` that holds nothing of the user's
// is removed first, with its faces; their preview files inside `face_preview_dir` are
// removed after the commit.
Result<Carried> carry_media_row(CatalogDb& db, std::int64_t id, std::string_view from,
                                std::string_view to, std::optional<std::string_view> thumbnail,
                                const std::filesystem::path& face_preview_dir);

// Clears the row's thumbnail path while it is `thumbnail`: its file could not be put
// there.
Status forget_thumbnail(CatalogDb& db, std::int64_t id, std::string_view thumbnail);

}  // namespace sorvi::db
