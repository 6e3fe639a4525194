#include "core/scan/gone_files.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/db/carried_rows.h"
#include "core/db/catalog_paths.h"
#include "core/db/face_previews.h"
#include "core/db/media_removal.h"
#include "core/media/content_hash.h"
#include "core/scan/base_media_item.h"
#include "core/scan/files_on_record.h"
#include "core/scan/row_carrier.h"
#include "core/system/background_thread.h"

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
// the rows' paths.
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
  // Rows whose files are gone, to be carried where their content is found.
  std::vector<GoneRow> gone;
  // Those of them that are removed when they are not carried: gone from a folder that
  // is there, in a root of which some catalogued file is in place. Rows whose folder is
  // gone too, or whose root has nothing in place, may be on a drive that is away.
  std::unordered_map<std::int64_t, std::string> removable;  // by id, with the path found
  std::vector<std::vector<db::PathRow>> rows_by_root;  // every row below the roots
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

// The devices of the rows in place in the folders of the absent rows.
DevicesInPlace devices_in_place(const std::vector<db::PathRow>& rows,
                                const std::vector<const db::PathRow*>& absent,
                                const std::unordered_set<std::string_view>& listed) {
  DevicesInPlace devices;
  for (const db::PathRow* row : absent) devices.try_emplace(folder_of(row->file_path));
  for (const db::PathRow& row : rows) {
    if (!row.file_device || !listed.contains(row.file_path)) continue;
    const auto folder = devices.find(folder_of(row.file_path));
    if (folder != devices.end()) folder->second.insert(*row.file_device);
  }
  return devices;
}

// The walk takes nothing from these roots: nothing under them is known to be gone.
bool walk_takes_nothing(const std::string& root, const DataFolder& data_folder) {
  return root.empty() || root.find('\0') != std::string::npos || data_folder.holds(root);
}

Result<MissingRows> find_missing_rows(db::CatalogDb& db, std::span<const std::string> roots,
                                      const std::unordered_set<std::string_view>& listed,
                                      const DataFolder& data_folder,
                                      const FileSystemView& files) {
  MissingRows missing;
  for (const std::string& root : roots) {
    if (walk_takes_nothing(root, data_folder)) continue;
    Result<std::vector<db::PathRow>> rows = db::media_rows_below(db, root);
    if (!rows) return fail(std::move(rows.error()));
    const std::vector<db::PathRow>& kept = missing.rows_by_root.emplace_back(std::move(*rows));
    std::vector<const db::PathRow*> absent;
    for (const db::PathRow& row : kept) {
      if (!listed.contains(row.file_path)) absent.push_back(&row);
    }
    if (absent.empty()) continue;
    // A root none of whose catalogued files is in place may be a drive that is away.
    const bool root_in_place = absent.size() < kept.size();
    if (!root_in_place && files.entry_at(root) != EntryState::kGone) missing.away.insert(root);
    const DevicesInPlace devices = devices_in_place(kept, absent, listed);
    for (const db::PathRow* row : absent) {
      if (data_folder.holds(row->file_path)) {
        missing.outside_library.push_back({row->id, row->file_path});
        continue;
      }
      if (files.entry_at(row->file_path) != EntryState::kGone) continue;
      const std::string folder(folder_of(row->file_path));
      const std::optional<std::uint64_t> device = files.folder_device(folder);
      if (!device) {
        // A folder moved or renamed takes its files along: they are carried to their new
        // paths (files without rows), and otherwise kept.
        if (files.entry_at(folder) == EntryState::kGone) {
          missing.gone.push_back({row->id, true});
          if (root_in_place) missing.in_gone_folders.emplace(row->id, topmost_gone(folder, root, files));
        }
        continue;
      }
      if (folder_is_away(*row, folder, *device, devices, files)) {
        if (root_in_place) missing.away.insert(folder);
        continue;
      }
      missing.gone.push_back({row->id, false});
      if (root_in_place) missing.removable.emplace(row->id, row->file_path);
    }
  }
  return missing;
}

// The paths of the listed files, each once, though a root given twice lists it twice.
std::vector<std::string> once_each(std::span<const fs::path> listed) {
  std::vector<std::string> once;
  std::unordered_set<std::string_view> seen;
  for (const fs::path& file : listed) {
    if (seen.insert(file.native()).second) once.push_back(file.native());
  }
  return once;
}

// The base records of the files with their hashes, each taken on one of `threads`
// threads of a background priority; records that cannot be read are left out.
std::vector<MediaItem> hashed_records(const std::vector<std::string>& paths, unsigned threads) {
  std::vector<std::optional<MediaItem>> records(paths.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    system::lower_this_threads_priority();
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      Result<MediaItem> base = base_media_item_for_path(paths[i]);
      if (!base) continue;
      Result<std::string> hash = media::sha256_file_hex(paths[i]);
      if (!hash) continue;
      base->file_hash = std::move(*hash);
      records[i] = std::move(*base);
    }
  };
  {
    std::vector<std::jthread> workers;
    const std::size_t count = std::min<std::size_t>(std::max(threads, 1U), paths.size());
    for (std::size_t t = 0; t < count; ++t) workers.emplace_back(work);
  }
  std::vector<MediaItem> hashed;
  for (std::optional<MediaItem>& record : records) {
    if (record) hashed.push_back(std::move(*record));
  }
  return hashed;
}

}  // namespace

KnownHashes hashes_for_settling(db::CatalogDb& db, std::span<const std::string> roots,
                                std::span<const fs::path> listed, const DataFolder& data_folder,
                                unsigned threads) {
  KnownHashes known;
  std::unordered_set<std::string_view> in_place;
  for (const fs::path& file : listed) in_place.insert(file.native());
  std::vector<std::int64_t> absent;
  for (const std::string& root : roots) {
    if (walk_takes_nothing(root, data_folder)) continue;
    Result<std::vector<db::PathRow>> rows = db::media_rows_below(db, root);
    if (!rows) return known;
    for (const db::PathRow& row : *rows) {
      if (!in_place.contains(row.file_path)) absent.push_back(row.id);
    }
  }
  if (absent.empty()) return known;
  Result<std::vector<db::RowContent>> gone = db::read_row_contents(db, absent);
  if (!gone) return known;
  std::unordered_set<std::int64_t> sizes;
  std::vector<std::string> gone_hashes;
  for (const db::RowContent& row : *gone) {
    if (!row.file_size || !row.file_hash) continue;
    sizes.insert(*row.file_size);
    gone_hashes.push_back(*row.file_hash);
  }
  if (sizes.empty()) return known;
  const std::vector<std::string> listed_once = once_each(listed);
  Result<FilesOnRecord> on_record = files_on_record(db, listed_once);
  if (!on_record) return known;
  std::vector<std::string> candidates = std::move(on_record->unknown);
  for (StaleFile& file : on_record->stale) candidates.push_back(std::move(file.path));
  if (Result<std::vector<db::RowContent>> copies = db::rows_with_content(db, gone_hashes, {})) {
    const std::unordered_set<std::int64_t> absent_ids(absent.begin(), absent.end());
    for (db::RowContent& row : *copies) {
      if (!absent_ids.contains(row.id)) candidates.push_back(std::move(row.file_path));
    }
  }
  std::erase_if(candidates, [&](const std::string& path) {
    const Result<MediaItem> base = base_media_item_for_path(path);
    return !base || !base->file_size || !sizes.contains(*base->file_size);
  });
  for (const MediaItem& read : hashed_records(candidates, threads)) known.keep(read);
  return known;
}

Result<SettledRows> settle_rows_of_missing_files(db::CatalogDb& db,
                                                 std::span<const std::string> roots,
                                                 std::span<const fs::path> listed,
                                                 const DataFolder& data_folder,
                                                 const fs::path& thumbs_dir,
                                                 const FileSystemView& files,
                                                 const KnownHashes* hashes) {
  std::unordered_set<std::string_view> in_place;
  for (const fs::path& file : listed) in_place.insert(file.native());
  Result<MissingRows> missing = find_missing_rows(db, roots, in_place, data_folder, files);
  if (!missing) return fail(std::move(missing.error()));
  const std::vector<std::string> listed_once = once_each(listed);
  // Rows whose files are in place but hold another content now (names swapped, a file
  // saved over another) follow their content too, and may take a gone row's.
  Result<FilesOnRecord> on_record = files_on_record(db, listed_once);
  if (!on_record) return fail(std::move(on_record.error()));
  SettledRows settled;
  Result<CarriedRows> carried = carry_gone_rows(
      db, missing->gone,
      {.unknown = on_record->unknown, .stale = on_record->stale, .hashes = hashes}, thumbs_dir);
  if (!carried) return fail(std::move(carried.error()));
  settled.carried = carried->carried;
  for (const std::int64_t id : carried->settled) {
    missing->removable.erase(id);
    missing->in_gone_folders.erase(id);
  }
  for (auto& [id, folder] : missing->in_gone_folders) missing->away.insert(std::move(folder));
  settled.out_of_reach.assign(missing->away.begin(), missing->away.end());
  std::vector<db::FoundRow> doomed = std::move(missing->outside_library);
  for (auto& [id, path] : missing->removable) doomed.push_back({id, std::move(path)});
  // A row the watcher moved meanwhile is not the gone one any more.
  Result<std::int64_t> removed =
      db::delete_media_items_found(db, doomed, db::face_preview_dir(thumbs_dir));
  if (!removed) return fail(std::move(removed.error()));
  settled.removed = *removed;
  return settled;
}

}  // namespace sorvi::scan
