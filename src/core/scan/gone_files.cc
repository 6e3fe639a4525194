#include "core/scan/gone_files.h"

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/path_text.h"
#include "core/db/carried_rows.h"
#include "core/db/catalog_paths.h"
#include "core/db/face_previews.h"
#include "core/db/media_removal.h"
#include "core/db/waiting_media.h"
#include "core/scan/base_media_item.h"
#include "core/scan/files_on_record.h"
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

// The devices recorded for the rows whose files are in place, by folder.
using DevicesInPlace = std::unordered_map<std::string, std::unordered_set<std::int64_t>>;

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

// What the absent rows of one folder share, looked at once for the folder: a scan may
// find a whole library's files gone, a million of them in a few thousand folders, and
// the rows come in path order, a folder's files mostly together.
class FolderLooks {
 public:
  struct Look {
    std::string folder;
    bool in_data_folder = false;  // the answer for a file of it that is not there
    std::optional<std::uint64_t> device;
    EntryState state = EntryState::kUnknown;
  };

  FolderLooks(const DataFolder& data_folder, const FileSystemView& files)
      : data_folder_(data_folder), files_(files) {}

  const Look& of(std::string_view folder) {
    if (!last_ || last_->folder != folder) {
      last_ = Look{.folder = std::string(folder)};
      last_->in_data_folder = data_folder_.holds(last_->folder);
      last_->device = files_.folder_device(last_->folder);
      last_->state = files_.entry_at(last_->folder);
    }
    return *last_;
  }

  // Whether the data folder holds the file: for a file that is not there, whatever its
  // path spells, the answer is its folder's.
  bool in_data_folder(const std::string& path, std::string_view folder) {
    struct stat info {};
    if (::lstat(os_path(path).c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR)) {
      return data_folder_.holds(path);
    }
    return of(folder).in_data_folder;
  }

 private:
  const DataFolder& data_folder_;
  const FileSystemView& files_;
  std::optional<Look> last_;
};

// The walk takes nothing from these roots: nothing under them is known to be gone.
bool walk_takes_nothing(const std::string& root, const DataFolder& data_folder) {
  return root.empty() || root.find('\0') != std::string::npos || data_folder.holds(root);
}

// The rows below a root are read a page at a time, a few times over when some of its
// files are not in place, rather than all held at once: a library holds a million.
Result<MissingRows> find_missing_rows(db::CatalogDb& db, std::span<const std::string> roots,
                                      const std::unordered_set<std::string_view>& listed,
                                      const DataFolder& data_folder,
                                      const FileSystemView& files) {
  MissingRows missing;
  for (const std::string& root : roots) {
    if (walk_takes_nothing(root, data_folder)) continue;
    // Whether some catalogued file of the root is in place, and the folders of those
    // that are not.
    bool root_in_place = false;
    DevicesInPlace devices;
    Status glanced = db::for_each_media_row_below(db, root, [&](std::span<const db::PathRow> rows) {
      for (const db::PathRow& row : rows) {
        if (listed.contains(row.file_path)) {
          root_in_place = true;
        } else {
          devices.try_emplace(std::string(folder_of(row.file_path)));
        }
      }
    });
    if (!glanced) return fail(std::move(glanced.error()));
    if (devices.empty()) continue;
    // A root none of whose catalogued files is in place may be a drive that is away.
    if (!root_in_place && files.entry_at(root) != EntryState::kGone) missing.away.insert(root);
    if (root_in_place) {
      Status seen = db::for_each_media_row_below(db, root, [&](std::span<const db::PathRow> rows) {
        for (const db::PathRow& row : rows) {
          if (!row.file_device || !listed.contains(row.file_path)) continue;
          const auto folder = devices.find(std::string(folder_of(row.file_path)));
          if (folder != devices.end()) folder->second.insert(*row.file_device);
        }
      });
      if (!seen) return fail(std::move(seen.error()));
    }
    FolderLooks looks(data_folder, files);
    Status examined = db::for_each_media_row_below(db, root, [&](std::span<const db::PathRow> rows) {
      for (const db::PathRow& row : rows) {
        if (listed.contains(row.file_path)) continue;
        if (looks.in_data_folder(row.file_path, folder_of(row.file_path))) {
          missing.outside_library.push_back({row.id, row.file_path});
          continue;
        }
        if (files.entry_at(row.file_path) != EntryState::kGone) continue;
        const FolderLooks::Look& look = looks.of(folder_of(row.file_path));
        const std::string& folder = look.folder;
        const std::optional<std::uint64_t> device = look.device;
        if (!device) {
          // A folder moved or renamed takes its files along: they are carried to their new
          // paths (files without rows), and otherwise kept.
          if (look.state == EntryState::kGone) {
            missing.gone.push_back({row.id, true});
            if (root_in_place) {
              missing.in_gone_folders.emplace(row.id, topmost_gone(folder, root, files));
            }
          }
          continue;
        }
        if (folder_is_away(row, folder, *device, devices, files)) {
          if (root_in_place) missing.away.insert(folder);
          continue;
        }
        missing.gone.push_back({row.id, !root_in_place});
      }
    });
    if (!examined) return fail(std::move(examined.error()));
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

}  // namespace

KnownHashes hashes_for_settling(db::CatalogDb& db, std::span<const std::string> roots,
                                std::span<const fs::path> listed, const DataFolder& data_folder,
                                std::chrono::seconds wait, unsigned threads) {
  KnownHashes known;
  std::unordered_set<std::string_view> in_place;
  for (const fs::path& file : listed) in_place.insert(file.native());
  std::vector<std::int64_t> absent;
  for (const std::string& root : roots) {
    if (walk_takes_nothing(root, data_folder)) continue;
    Status read = db::for_each_media_row_below(db, root, [&](std::span<const db::PathRow> rows) {
      for (const db::PathRow& row : rows) {
        if (!in_place.contains(row.file_path)) absent.push_back(row.id);
      }
    });
    if (!read) return known;
  }
  std::ranges::sort(absent);
  // Rows waiting for their pictures look for them among the same files.
  Result<std::vector<db::RowAside>> waiting = db::waiting_rows(db);
  if (!waiting) return known;
  std::unordered_set<std::int64_t> waiting_sizes;
  for (const db::RowAside& row : *waiting) {
    if (row.content.file_size) waiting_sizes.insert(*row.content.file_size);
  }
  // The sizes of the pictures looked for, and the files of the rows that hold one of them
  // besides the absent rows, where settling compares them (a row that may wait takes no
  // copy: only a waiting row of its size might); a chunk of rows at a time.
  std::vector<std::int64_t> sizes;
  std::vector<std::string> copies;
  const auto look_for = [&](std::span<const db::RowContent> rows) -> Status {
    std::vector<std::string> hashes;
    for (const db::RowContent& row : rows) {
      if (!row.file_size || !row.file_hash) continue;
      sizes.push_back(*row.file_size);
      if (wait <= std::chrono::seconds(0) || waiting_sizes.contains(*row.file_size)) {
        hashes.push_back(*row.file_hash);
      }
    }
    if (hashes.empty()) return {};
    Result<std::vector<db::RowContent>> found = db::rows_with_content(db, hashes, {});
    // Without the copies, settling hashes those it compares itself.
    if (!found) return {};
    for (db::RowContent& row : *found) {
      if (!std::ranges::binary_search(absent, row.id)) copies.push_back(std::move(row.file_path));
    }
    return {};
  };
  if (!for_each_row_content(db, absent, RowsTold::kNothingMore, look_for)) return known;
  std::vector<db::RowContent> waiting_contents;
  for (db::RowAside& row : *waiting) waiting_contents.push_back(std::move(row.content));
  (void)look_for(waiting_contents);
  if (sizes.empty()) return known;
  std::ranges::sort(sizes);
  const std::vector<std::string> listed_once = once_each(listed);
  Result<FilesOnRecord> on_record = files_on_record(db, listed_once);
  if (!on_record) return known;
  std::vector<std::string> candidates = std::move(on_record->unknown);
  for (StaleFile& file : on_record->stale) candidates.push_back(std::move(file.path));
  std::ranges::move(copies, std::back_inserter(candidates));
  std::erase_if(candidates, [&](const std::string& path) {
    const Result<MediaItem> base = base_media_item_for_path(path);
    return !base || !base->file_size || !std::ranges::binary_search(sizes, *base->file_size);
  });
  return read_hashes_ahead(candidates, threads);
}

Result<SettledRows> settle_rows_of_missing_files(db::CatalogDb& db,
                                                 std::span<const std::string> roots,
                                                 std::span<const fs::path> listed,
                                                 const DataFolder& data_folder,
                                                 const fs::path& thumbs_dir,
                                                 const FileSystemView& files,
                                                 std::chrono::seconds wait,
                                                 const KnownHashes* hashes) {
  std::unordered_set<std::string_view> in_place;
  for (const fs::path& file : listed) in_place.insert(file.native());
  Result<MissingRows> missing = find_missing_rows(db, roots, in_place, data_folder, files);
  if (!missing) return fail(std::move(missing.error()));
  const std::vector<std::string> listed_once = once_each(listed);
  // Rows whose files are in place but hold another picture now (names swapped, a file
  // saved over another) are settled by the same rule.
  Result<FilesOnRecord> on_record = files_on_record(db, listed_once);
  if (!on_record) return fail(std::move(on_record.error()));
  SettledRows settled;
  Result<Settled> followed = settle_identities(
      db, missing->gone, {.unknown = on_record->unknown, .stale = on_record->stale},
      {.thumbs_dir = thumbs_dir, .wait = wait, .hashes = hashes});
  if (!followed) return fail(std::move(followed.error()));
  settled.carried = followed->carried;
  for (const std::int64_t id : followed->moved_on) missing->in_gone_folders.erase(id);
  for (auto& [id, folder] : missing->in_gone_folders) missing->away.insert(std::move(folder));
  settled.out_of_reach.assign(missing->away.begin(), missing->away.end());
  // A row the watcher moved meanwhile is not the one found there any more.
  Result<std::int64_t> removed = db::delete_media_items_found(
      db, missing->outside_library, db::face_preview_dir(thumbs_dir));
  if (!removed) return fail(std::move(removed.error()));
  settled.removed = *removed + followed->left;
  return settled;
}

}  // namespace sorvi::scan
