#include "core/scan/gone_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/db/carried_rows.h"
#include "core/db/catalog_paths.h"
#include "core/db/face_previews.h"
#include "core/db/media_removal.h"
#include "core/media/content_hash.h"
#include "core/scan/base_media_item.h"
#include "core/scan/carry_over.h"
#include "core/scan/media_reading.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;

std::string folder_of(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  return std::string(path.substr(0, std::max<std::size_t>(slash, 1)));
}

// The devices recorded for the rows whose files are in place, by folder.
using DevicesInPlace = std::unordered_map<std::string, std::unordered_set<std::int64_t>>;

// Whether the folder that held the row's file is away (gone_files.h); `device` is the
// folder's device now.
bool folder_is_away(const db::PathRow& row, const std::string& folder, std::uint64_t device,
                    const DevicesInPlace& in_place, const FileSystemView& files) {
  const auto now = static_cast<std::int64_t>(device);
  if (files.folder_is_empty(folder)) {
    if (!row.file_device) return true;
    const std::optional<std::uint64_t> above = files.folder_device(folder_of(folder));
    if (above && *above != device) return true;
  }
  if (!row.file_device || *row.file_device == now) return false;
  const auto there = in_place.find(folder);
  return there == in_place.end() || !there->second.contains(*row.file_device);
}

// What the walk's silence about the rows below the roots means.
struct MissingRows {
  std::unordered_set<std::int64_t> outside_library;  // inside the data folder
  std::unordered_map<std::int64_t, std::string> gone;  // by id, with its path
  // Gone rows of roots none of whose catalogued files is in place: carried when their
  // content is found, but never removed, as the root may be a drive that is away.
  std::unordered_set<std::int64_t> only_carried;
  std::unordered_set<std::string> catalogued;  // every row's path below the roots
};

Result<MissingRows> find_missing_rows(db::CatalogDb& db, std::span<const std::string> roots,
                                      const std::unordered_set<std::string_view>& listed,
                                      const DataFolder& data_folder,
                                      const FileSystemView& files) {
  MissingRows missing;
  for (const std::string& root : roots) {
    // The walk takes nothing from these: nothing under them is known to be gone.
    if (root.empty() || root.find('\0') != std::string::npos || data_folder.holds(root)) continue;
    Result<std::vector<db::PathRow>> rows = db::media_rows_below(db, root);
    if (!rows) return fail(std::move(rows.error()));
    std::vector<const db::PathRow*> absent;
    DevicesInPlace devices_in_place;
    for (const db::PathRow& row : *rows) {
      missing.catalogued.insert(row.file_path);
      if (!listed.contains(row.file_path)) {
        absent.push_back(&row);
      } else if (row.file_device) {
        devices_in_place[folder_of(row.file_path)].insert(*row.file_device);
      }
    }
    // A root none of whose catalogued files is in place may be a drive that is away.
    const bool root_in_place = absent.size() < rows->size();
    for (const db::PathRow* row : absent) {
      if (data_folder.holds(row->file_path)) {
        missing.outside_library.insert(row->id);
        continue;
      }
      if (files.entry_at(row->file_path) != EntryState::kGone) continue;
      const std::string folder = folder_of(row->file_path);
      const std::optional<std::uint64_t> device = files.folder_device(folder);
      if (!device || folder_is_away(*row, folder, *device, devices_in_place, files)) continue;
      missing.gone.emplace(row->id, row->file_path);
      if (!root_in_place) missing.only_carried.insert(row->id);
    }
  }
  return missing;
}

// The files that may hold a gone row's content: those the catalogue did not know, and
// those whose rows have that content.
Result<std::vector<FoundFile>> files_to_compare(db::CatalogDb& db,
                                                const std::vector<db::RowContent>& gone,
                                                std::span<const fs::path> listed,
                                                const std::unordered_set<std::string_view>& in_place,
                                                const MissingRows& missing) {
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
  for (const fs::path& file : listed) {
    if (!missing.catalogued.contains(file.native())) add(file.native(), false, false);
  }
  Result<std::vector<db::RowContent>> with_content =
      db::rows_with_content(db, hashes, sizes_without_hash);
  if (!with_content) return fail(std::move(with_content.error()));
  for (const db::RowContent& row : *with_content) {
    if (in_place.contains(row.file_path) && !missing.gone.contains(row.id)) {
      add(row.file_path, true, row.holds_users);
    }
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

// Carries each gone row whose content is found elsewhere; the rows carried, or kept
// because their content is in a file with a row of the user's own, leave `missing.gone`.
Result<std::int64_t> carry_over(db::CatalogDb& db, std::span<const fs::path> listed,
                                const std::unordered_set<std::string_view>& in_place,
                                MissingRows& missing, const fs::path& thumbs_dir) {
  std::vector<std::int64_t> ids;
  for (const auto& [id, path] : missing.gone) ids.push_back(id);
  Result<std::vector<db::RowContent>> gone = db::read_row_contents(db, ids);
  if (!gone) return fail(std::move(gone.error()));
  Result<std::vector<FoundFile>> found = files_to_compare(db, *gone, listed, in_place, missing);
  if (!found) return fail(std::move(found.error()));
  const auto content_hash = [&](std::size_t index) -> std::optional<std::string> {
    Result<std::string> hash = media::sha256_file_hex((*found)[index].path);
    if (!hash) return std::nullopt;
    return std::move(*hash);
  };
  std::int64_t carried = 0;
  for (const auto& [g, f] : pair_by_content(*gone, *found, content_hash)) {
    const db::RowContent& row = (*gone)[g];
    const std::string& to = (*found)[f].path;
    // The carry would find it taken and change nothing.
    Result<db::Carried> outcome = (*found)[f].row_holds_users
                                      ? Result<db::Carried>(db::Carried::kTaken)
                                      : carry_row(db, row, (*found)[f], thumbs_dir);
    if (!outcome) {
      // Kept where it is: a later scan tries again.
      fmt::print(stderr, "sorvi: carry {} -> {}: {}\n", row.file_path, to,
                 outcome.error().plain_text());
    } else if (*outcome == db::Carried::kTaken) {
      fmt::print(stderr, "sorvi: carry {} -> {}: kept, the file there has a row of its own\n",
                 row.file_path, to);
    } else if (*outcome == db::Carried::kDone) {
      ++carried;
    }
    missing.gone.erase(row.id);
  }
  return carried;
}

}  // namespace

Result<SettledRows> settle_rows_of_missing_files(db::CatalogDb& db,
                                                 std::span<const std::string> roots,
                                                 std::span<const fs::path> listed,
                                                 const DataFolder& data_folder,
                                                 const fs::path& thumbs_dir,
                                                 const FileSystemView& files) {
  std::unordered_set<std::string_view> in_place;
  for (const fs::path& file : listed) in_place.insert(file.native());
  Result<MissingRows> missing = find_missing_rows(db, roots, in_place, data_folder, files);
  if (!missing) return fail(std::move(missing.error()));
  SettledRows settled;
  if (!missing->gone.empty()) {
    Result<std::int64_t> carried = carry_over(db, listed, in_place, *missing, thumbs_dir);
    if (!carried) return fail(std::move(carried.error()));
    settled.carried = *carried;
  }
  std::vector<std::int64_t> doomed(missing->outside_library.begin(), missing->outside_library.end());
  for (const auto& [id, path] : missing->gone) {
    if (!missing->only_carried.contains(id)) doomed.push_back(id);
  }
  Result<std::int64_t> removed =
      db::delete_media_items(db, doomed, db::face_preview_dir(thumbs_dir));
  if (!removed) return fail(std::move(removed.error()));
  settled.removed = *removed;
  return settled;
}

}  // namespace sorvi::scan
