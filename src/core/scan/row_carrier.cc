#include "core/scan/row_carrier.h"

#include <fmt/format.h>

#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/db/face_previews.h"
#include "core/media/content_hash.h"
#include "core/scan/base_media_item.h"
#include "core/scan/carry_over.h"
#include "core/scan/media_reading.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;

// The files that may hold a gone row's content: those the catalogue does not know, and
// those whose rows have that content.
Result<std::vector<FoundFile>> files_to_compare(db::CatalogDb& db,
                                                const std::vector<db::RowContent>& gone,
                                                std::span<const std::string> unknown_files) {
  std::unordered_set<std::int64_t> sizes;
  std::vector<std::string> hashes;
  std::vector<std::int64_t> sizes_without_hash;
  for (const db::RowContent& row : gone) {
    if (!row.file_size) continue;
    sizes.insert(*row.file_size);
    if (row.file_hash) {
      hashes.push_back(*row.file_hash);
    } else {
      sizes_without_hash.push_back(*row.file_size);
    }
  }
  std::vector<FoundFile> found;
  std::unordered_set<std::string_view> seen;
  const auto add = [&](const std::string& path, bool has_row, bool row_holds_users) {
    if (!seen.insert(path).second) return;
    // A file that cannot be examined now is no candidate: it is indexed, or fails, later.
    Result<BaseRecord> base = base_record_for_path(path);
    if (!base || !base->item.file_size || !sizes.contains(*base->item.file_size)) return;
    found.push_back(FoundFile{.path = path,
                              .name = base->item.file_name,
                              .media_type = base->item.media_type,
                              .size = *base->item.file_size,
                              .file_time = base->item.modified_at.value_or(""),
                              .has_row = has_row,
                              .row_holds_users = row_holds_users});
  };
  if (sizes.empty()) return found;
  for (const std::string& file : unknown_files) add(file, false, false);
  Result<std::vector<db::RowContent>> with_content =
      db::rows_with_content(db, hashes, sizes_without_hash);
  if (!with_content) return fail(std::move(with_content.error()));
  std::unordered_set<std::int64_t> gone_ids;
  for (const db::RowContent& row : gone) gone_ids.insert(row.id);
  // Only those whose files are there: add() examines each.
  for (const db::RowContent& row : *with_content) {
    if (!gone_ids.contains(row.id)) add(row.file_path, true, row.holds_users);
  }
  return found;
}

// Carries the row to `to`, and its thumbnail to the name the new path gives it, so that
// an unchanged file is not read again; a thumbnail that cannot be renamed is made again
// by the indexing.
Result<db::Carried> carry_row(db::CatalogDb& db, const db::RowContent& row, const FoundFile& to,
                              const fs::path& thumbs_dir) {
  const std::string old_thumbnail =
      thumbnail_path_for(row.file_path, row.media_type, thumbs_dir).string();
  std::optional<std::string> new_thumbnail;
  if (row.thumbnail_path == old_thumbnail && row.media_type == to.media_type) {
    new_thumbnail = thumbnail_path_for(to.path, to.media_type, thumbs_dir).string();
  }
  Result<db::Carried> carried =
      db::carry_media_row(db, row.id, row.file_path, to.path, new_thumbnail,
                          db::face_preview_dir(thumbs_dir));
  if (!carried || *carried != db::Carried::kDone || !new_thumbnail) return carried;
  std::error_code failed;
  fs::rename(old_thumbnail, *new_thumbnail, failed);
  if (failed) {
    if (Status forgotten = db::forget_thumbnail(db, row.id, *new_thumbnail); !forgotten) {
      fmt::print(stderr, "sorvi: carry {} -> {}: thumbnail: {}\n", row.file_path, to.path,
                 forgotten.error().plain_text());
    }
  }
  return carried;
}

}  // namespace

Result<CarriedRows> carry_gone_rows(db::CatalogDb& db, std::span<const std::int64_t> gone_ids,
                                    std::span<const std::string> unknown_files,
                                    const fs::path& thumbs_dir) {
  CarriedRows carried;
  if (gone_ids.empty()) return carried;
  Result<std::vector<db::RowContent>> gone = db::read_row_contents(db, gone_ids);
  if (!gone) return fail(std::move(gone.error()));
  Result<std::vector<FoundFile>> found = files_to_compare(db, *gone, unknown_files);
  if (!found) return fail(std::move(found.error()));
  const auto content_hash = [&](std::size_t index) -> std::optional<std::string> {
    Result<std::string> hash = media::sha256_file_hex((*found)[index].path);
    if (!hash) return std::nullopt;
    return std::move(*hash);
  };
  for (const auto& [g, f] : pair_by_content(*gone, *found, content_hash)) {
    const db::RowContent& row = (*gone)[g];
    const std::string& to = (*found)[f].path;
    // The carry would find it taken and change nothing.
    Result<db::Carried> outcome = (*found)[f].row_holds_users
                                      ? Result<db::Carried>(db::Carried::kTaken)
                                      : carry_row(db, row, (*found)[f], thumbs_dir);
    if (!outcome) {
      // Kept where it is: a later change or scan tries again.
      fmt::print(stderr, "sorvi: carry {} -> {}: {}\n", row.file_path, to,
                 outcome.error().plain_text());
    } else if (*outcome == db::Carried::kTaken) {
      fmt::print(stderr, "sorvi: carry {} -> {}: kept, the file there has a row of its own\n",
                 row.file_path, to);
    } else if (*outcome == db::Carried::kDone) {
      ++carried.carried;
    }
    carried.settled.insert(row.id);
  }
  return carried;
}

}  // namespace sorvi::scan
