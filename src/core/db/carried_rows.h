#pragma once
// Carrying a media row over to its file's new path: when a scan finds a file gone and
// the same content under a path the library did not know, the row (its id, and the
// tags, faces, people, protection, curation, covers, labels, embeddings and looks that
// hang on it) follows the file, as it does when the watcher sees a rename.
//
// A row "holds something of the user's" when it is protected, carries a curation label,
// a clean-up review or a capture kind the user chose, has a tag, a face assigned to a
// person or a manual person link, or is a person's or a memory's cover. A row that
// holds nothing of the user's (one an indexing made for a file just found) gives way to
// a carried row. One that holds something keeps its place unless the carry says how
// the two rows of one picture become one (WhenTaken).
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
#include "core/db_engine/catalog_db.h"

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
  bool holds_users = false;
};

// The rows of these ids, in id order; ids without a row are passed over.
Result<std::vector<RowContent>> read_row_contents(CatalogDb& db,
                                                  std::span<const std::int64_t> ids);

// The same without asking whether each row holds something of the user's (`holds_users`
// is false in every one): a look at a whole library's rows, five times faster.
Result<std::vector<RowContent>> read_row_contents_alone(CatalogDb& db,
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
  kYielded,         // a row at `to` holds something of the user's and took the row's own
};

// What a carry does when the row at `to` holds something of the user's.
enum class WhenTaken {
  kKeepBoth,  // nothing changes (Carried::kTaken)
  // The carried row gives that row what it holds of the user's and is removed
  // (db::merge_row_into; Carried::kYielded): both stand for one picture.
  kYield,
  // That row gives the carried row what it holds of the user's and is removed, and the
  // carry goes on (Carried::kDone): a row back at its own file, which got a row meanwhile.
  kAbsorb,
};

// One row to carry: the row `id`, while its path is still `from`, gets the path `to`,
// its last component for name, and `thumbnail` for thumbnail path (none clears it, and
// indexing then makes one). The look kept with the row (look_signatures.h) is kept with
// the new thumbnail path. A row already at `to` that holds nothing of the user's is
// removed first, with its faces.
struct RowCarry {
  std::int64_t id = 0;
  std::string from;
  std::string to;
  std::optional<std::string> thumbnail;
  WhenTaken when_taken = WhenTaken::kKeepBoth;
};

// Carries the rows in one transaction (one commit, however many rows), each in a
// savepoint of its own: a row whose statements fail is left as it was, with its error,
// and the others go on. Rows that take each other's paths (names swapped or rotated)
// are first set aside under paths no file has, all of them before any takes its new
// path; should one of those then fail, nothing changes, every outcome being its error.
// The outcomes come in the order of `carries`; when the commit fails, every outcome is
// its error and nothing changed. The preview files of the faces of rows that gave way
// are removed, inside `face_preview_dir`, after the commit.
std::vector<Result<Carried>> carry_media_rows(CatalogDb& db, std::span<const RowCarry> carries,
                                              const std::filesystem::path& face_preview_dir);

// One row alone.
Result<Carried> carry_media_row(CatalogDb& db, const RowCarry& carry,
                                const std::filesystem::path& face_preview_dir);

// Clears the row's thumbnail path while it is `thumbnail`: its file could not be put
// there.
Status forget_thumbnail(CatalogDb& db, std::int64_t id, std::string_view thumbnail);

}  // namespace sorvi::db
