#include "core/scan/gone_files.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/db/carried_rows.h"
#include "core/db/catalog_paths.h"
#include "core/db/face_previews.h"
#include "core/db/media_removal.h"
#include "core/db/waiting_media.h"
#include "core/scan/base_media_item.h"
#include "core/scan/identity_settlement.h"
#include "core/scan/row_contents_by_chunk.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;

// The folder part of a path; a view into it.
std::string_view folder_of(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  return path.substr(0, std::max<std::size_t>(slash, 1));
}

// The devices recorded for the rows whose files are in place, by folder; views into
// the listed files' keys.
using DevicesInPlace =
    std::unordered_map<std::string_view, std::unordered_set<std::int64_t>>;

// Whether the folder that held the row's file is away (gone_files.h); `device` is the
// folder's device now.
bool folder_is_away(const db::PathRow& row, const std::string& folder, std::uint64_t device,
                    const DevicesInPlace& in_place, const FileSystemView& files) {
  const auto now = static_cast<std::int64_t>(device);
  if (files.folder_is_empty(folder)) {
    if (!row.file_device) return true;
    const std::optional<std::uint64_t> above =
        files.folder_device(std::string(folder_of(folder)));
    if (above && *above != device) return true;
  }
  if (!row.file_device || *row.file_device == now) return false;
  const auto there = in_place.find(folder);
  return there == in_place.end() || !there->second.contains(*row.file_device);
}

// What the walk's silence about the rows below the roots means.
struct MissingRows {
  std::vector<db::FoundRow> outside_library;  // inside the data folder
  // Rows whose files are gone, to follow their pictures. Those gone from a folder that
  // is there, in a root of which some catalogued file is in place, wait for their
  // pictures and go without them; the others (whose folder is gone too, or whose root
  // has nothing in place) may be on a drive that is away, and are missing.
  std::vector<GoneRow> gone;
  // Folders out of reach whose rows stay whatever is carried (gone_files.h).
  std::set<std::string> away;
  // Rows whose folder is gone, by id, with the topmost gone folder below their root: out
  // of reach unless they are carried.
  std::unordered_map<std::int64_t, std::string> in_gone_folders;
};

// The highest folder above `folder` (itself included) that is gone, stopping below
// `root`.
std::string topmost_gone(std::string folder, std::string_view root, const FileSystemView& files) {
  for (;;) {
    std::string above(folder_of(folder));
    if (above.size() <= root.size() || above == folder || files.entry_at(above) != EntryState::kGone) {
      return folder;
    }
    folder = std::move(above);
  }
}

// The devices of the rows in place, by their folders.
DevicesInPlace devices_in_place(const LibraryOnRecord& record) {
  DevicesInPlace devices;
  for (const ExaminedFile& file : record.files()) {
    if (file.row_id == 0 || !file.row_device) continue;
    devices[folder_of(file.key)].insert(*file.row_device);
  }
  return devices;
}

// Whether some listed file below `root` has a row.
bool has_listed_row_below(const LibraryOnRecord& record, std::string_view root) {
  std::string below(root);
  if (!below.ends_with('/')) below += '/';
  return std::ranges::any_of(record.files(), [&](const ExaminedFile& file) {
    return file.row_id != 0 && file.key.starts_with(below);
  });
}

// The walk takes nothing from these roots: nothing under them is known to be gone.
bool walk_takes_nothing(const std::string& root, const DataFolder& data_folder) {
  return root.empty() || root.find('\0') != std::string::npos || data_folder.holds(root);
}

Result<MissingRows> find_missing_rows(db::CatalogDb& db, std::span<const std::string> roots,
                                      const LibraryOnRecord& record,
                                      const DataFolder& data_folder,
                                      const FileSystemView& files) {
  MissingRows missing;
  std::optional<DevicesInPlace> devices;
  for (const std::string& root : roots) {
    if (walk_takes_nothing(root, data_folder)) continue;
    if (record.absent_ids_around(root).empty()) continue;
    std::optional<bool> root_in_place;
    const auto settle_page = [&](std::span<const db::PathRow> absent) -> Status {
      if (!root_in_place) {
        // A root none of whose catalogued files is in place may be a drive that is away.
        root_in_place = has_listed_row_below(record, root);
        if (!*root_in_place && files.entry_at(root) != EntryState::kGone) {
          missing.away.insert(root);
        }
        if (!devices) devices = devices_in_place(record);
      }
      for (const db::PathRow& row : absent) {
        if (data_folder.holds(row.file_path)) {
          missing.outside_library.push_back({row.id, row.file_path});
          continue;
        }
        if (files.entry_at(row.file_path) != EntryState::kGone) continue;
        const std::string folder(folder_of(row.file_path));
        const std::optional<std::uint64_t> device = files.folder_device(folder);
        if (!device) {
          // A folder moved or renamed takes its files along: they are carried to their
          // new paths (files without rows), and otherwise kept.
          if (files.entry_at(folder) == EntryState::kGone) {
            missing.gone.push_back({row.id, true});
            if (*root_in_place) {
              missing.in_gone_folders.emplace(row.id, topmost_gone(folder, root, files));
            }
          }
          continue;
        }
        if (folder_is_away(row, folder, *device, *devices, files)) {
          if (*root_in_place) missing.away.insert(folder);
          continue;
        }
        missing.gone.push_back({row.id, !*root_in_place});
      }
      return {};
    };
    if (Status walked = record.for_each_absent_row_below(db, root, settle_page); !walked) {
      return fail(std::move(walked.error()));
    }
  }
  return missing;
}

}  // namespace

std::vector<std::string> files_to_hash_for_settling(db::CatalogDb& db,
                                                    std::span<const std::string> roots,
                                                    const LibraryOnRecord& record,
                                                    const DataFolder& data_folder,
                                                    std::chrono::seconds wait) {
  // A root inside another shares its ids: for_each_row_content reads each once.
  std::vector<std::int64_t> absent;
  for (const std::string& root : roots) {
    if (walk_takes_nothing(root, data_folder)) continue;
    const std::span<const std::int64_t> ids = record.absent_ids_around(root);
    absent.insert(absent.end(), ids.begin(), ids.end());
  }
  // Rows waiting for their pictures look for them among the same files.
  Result<std::vector<db::RowAside>> waiting = db::waiting_rows(db);
  if (!waiting) return {};
  std::unordered_set<std::int64_t> waiting_sizes;
  for (const db::RowAside& row : *waiting) {
    if (row.content.file_size) waiting_sizes.insert(*row.content.file_size);
  }
  // The sizes of the pictures looked for, and the hashes of those whose copies settling
  // compares (a row that may wait takes no copy: only a waiting row of its size might);
  // the absent rows read a chunk at a time, without what they hold.
  std::unordered_set<std::int64_t> sizes;
  std::vector<std::string> gone_hashes;
  const auto look_for = [&](std::span<const db::RowContent> rows) {
    for (const db::RowContent& row : rows) {
      if (!row.file_size || !row.file_hash) continue;
      sizes.insert(*row.file_size);
      if (wait <= std::chrono::seconds(0) || waiting_sizes.contains(*row.file_size)) {
        gone_hashes.push_back(*row.file_hash);
      }
    }
    return Status{};
  };
  if (!for_each_row_content(db, absent, RowsTold::kNothingMore, look_for)) return {};
  std::vector<db::RowContent> waiting_contents;
  for (db::RowAside& row : *waiting) waiting_contents.push_back(std::move(row.content));
  (void)look_for(waiting_contents);
  if (sizes.empty()) return {};
  std::vector<std::string> candidates;
  for (const ExaminedFile& file : record.files()) {
    const bool unknown_or_stale = file.row_id == 0 || !file.describes;
    if (file.stat && unknown_or_stale && sizes.contains(file.stat->size)) {
      candidates.push_back(std::string(record.path_of(file)));
    }
  }
  if (Result<std::vector<db::RowContent>> copies = db::rows_with_content(db, gone_hashes, {})) {
    const std::unordered_set<std::int64_t> absent_ids(absent.begin(), absent.end());
    for (db::RowContent& row : *copies) {
      if (absent_ids.contains(row.id)) continue;
      const Result<MediaItem> base = base_media_item_for_path(row.file_path);
      if (base && base->file_size && sizes.contains(*base->file_size)) {
        candidates.push_back(std::move(row.file_path));
      }
    }
  }
  return candidates;
}

Result<SettledRows> settle_rows_of_missing_files(db::CatalogDb& db,
                                                 std::span<const std::string> roots,
                                                 const LibraryOnRecord& record,
                                                 const DataFolder& data_folder,
                                                 const fs::path& thumbs_dir,
                                                 const FileSystemView& files,
                                                 std::chrono::seconds wait,
                                                 const KnownHashes* hashes) {
  Result<MissingRows> found = find_missing_rows(db, roots, record, data_folder, files);
  if (!found) return fail(std::move(found.error()));
  MissingRows& missing = *found;
  // Rows whose files are in place but hold another picture now (names swapped, a file
  // saved over another) are settled by the same rule.
  const FilesOnRecord on_record = record.on_record();
  SettledRows settled;
  Result<Settled> followed = settle_identities(
      db, missing.gone, {.unknown = on_record.unknown, .stale = on_record.stale},
      {.thumbs_dir = thumbs_dir, .wait = wait, .hashes = hashes});
  if (!followed) return fail(std::move(followed.error()));
  settled.carried = followed->carried;
  for (const std::int64_t id : followed->moved_on) missing.in_gone_folders.erase(id);
  for (auto& [id, folder] : missing.in_gone_folders) missing.away.insert(std::move(folder));
  settled.out_of_reach.assign(missing.away.begin(), missing.away.end());
  // A row the watcher moved meanwhile is not the one found there any more.
  Result<std::int64_t> removed = db::delete_media_items_found(
      db, missing.outside_library, db::face_preview_dir(thumbs_dir));
  if (!removed) return fail(std::move(removed.error()));
  settled.removed = *removed + followed->left;
  return settled;
}

}  // namespace sorvi::scan
