#include "core/scan/library_on_record.h"

#include <algorithm>
#include <future>
#include <memory>
#include <unordered_map>

#include "base/path_text.h"
#include "base/spread_work.h"
#include "core/scan/folder_stats.h"
#include "core/scan/media_kind.h"
#include "core/scan/row_freshness.h"
#include "core/scan/thumbnail_check.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;

// Rows read under one hold of the catalogue's lock.
constexpr std::size_t kRowsPerStretch = 16384;
// Files handed to a thread at once: neighbours in a list share their folder, which the
// thread then opens once (folder_stats.h).
constexpr std::size_t kFilesPerBlock = 256;

// Calls `work(i, folders)` for every i in [0, count) on up to `threads` threads, in
// blocks of neighbours, each thread with its own FolderStats.
template <class Work>
void by_blocks(std::size_t count, unsigned threads, const Work& work) {
  const std::size_t blocks = (count + kFilesPerBlock - 1) / kFilesPerBlock;
  spread_work(blocks, threads, 1, [&](std::size_t block) {
    FolderStats folders;
    const std::size_t end = std::min(count, (block + 1) * kFilesPerBlock);
    for (std::size_t i = block * kFilesPerBlock; i < end; ++i) work(i, folders);
  });
}

// The texts of the rows below a root: from "root/" up to, not including, "root0" ("0"
// follows "/"), a range the file_path index serves.
struct PathRange {
  std::string below;
  std::string beyond;
};

PathRange range_below(std::string_view root) {
  PathRange range{std::string(root), {}};
  if (!range.below.ends_with('/')) range.below += '/';
  range.beyond = range.below;
  range.beyond.back() = '0';
  return range;
}

// The walk takes nothing from such a root (library_walker.h).
bool walkable(const std::string& root) {
  return !root.empty() && root.find('\0') == std::string::npos;
}

// The ranges of the walkable roots, in path order, a range inside another left out: each
// row below the roots lies in exactly one.
std::vector<PathRange> outermost_ranges(std::span<const std::string> roots) {
  std::vector<PathRange> ranges;
  for (const std::string& root : roots) {
    if (walkable(root)) ranges.push_back(range_below(root));
  }
  std::ranges::sort(ranges, {}, &PathRange::below);
  std::vector<PathRange> outermost;
  for (PathRange& range : ranges) {
    if (outermost.empty() || !range.below.starts_with(outermost.back().below)) {
      outermost.push_back(std::move(range));
    }
  }
  return outermost;
}

// Whether two roots' files can share a path: one root's text, as a folder, begins the
// other's. Otherwise no path is listed twice.
bool roots_overlap(std::span<const std::string> roots) {
  std::vector<PathRange> ranges;
  for (const std::string& root : roots) {
    if (walkable(root)) ranges.push_back(range_below(root));
  }
  return outermost_ranges(roots).size() < ranges.size();
}

bool plain_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

LibraryOnRecord::LibraryOnRecord(std::span<const std::string> roots,
                                 std::span<const fs::path> files, unsigned threads)
    : roots_(roots.begin(), roots.end()), listed_(files), threads_(threads) {
  if (roots_overlap(roots)) {
    std::unordered_map<std::string_view, std::uint32_t> first;
    file_of_.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto [at, is_first] =
          first.try_emplace(files[i].native(), static_cast<std::uint32_t>(files_.size()));
      if (is_first) files_.push_back({.listed_at = i});
      file_of_.push_back(at->second);
    }
  } else {
    files_.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) files_[i].listed_at = i;
  }
  for (ExaminedFile& file : files_) {
    const fs::path& path = files[file.listed_at];
    file.key = path.native();
    // Almost every name is its own text; the others are keyed by theirs (base/path_text.h).
    if (!plain_ascii(file.key)) {
      std::string text = path_text(os_path(path));
      if (text != file.key) file.key = converted_keys_.emplace_back(std::move(text));
    }
  }
  // The files' metadata is read while the rows are (read_rows), which need only the keys
  // until they are compared with the files.
  examining_ = std::async(std::launch::async, [this] {
                 by_blocks(files_.size(), threads_, [this](std::size_t f, FolderStats& folders) {
                   files_[f].stat = read_file_stat(listed_[files_[f].listed_at], &folders);
                 });
               }).share();
  by_key_.resize(files_.size());
  for (std::size_t f = 0; f < files_.size(); ++f) by_key_[f] = static_cast<std::uint32_t>(f);
  std::ranges::sort(by_key_, {}, [&](std::uint32_t f) { return files_[f].key; });
}

void LibraryOnRecord::forget_rows() {
  for (ExaminedFile& file : files_) {
    file.row_id = 0;
    file.row_device.reset();
    file.describes = false;
    file.state = StoredRow::kMissing;
  }
  absent_.clear();
  absent_ends_.clear();
  unsized_.clear();
}

// A stretch of rows with the files that have them.
struct LibraryOnRecord::Stretch {
  struct Match {
    std::size_t file;  // in files_
    StoredRowAt* row;  // in rows
    bool unsized = false;
  };
  std::vector<StoredRowAt> rows;
  std::vector<Match> matches;
};

Status LibraryOnRecord::read_rows(db::CatalogDb& db) {
  forget_rows();
  std::size_t cursor = 0;
  // While the files of one stretch are compared with their rows on other threads, this
  // one reads the next stretch.
  std::unique_ptr<Stretch> compared;
  std::future<void> comparing;  // waited for before `compared` goes
  const auto wait = [&] {
    if (comparing.valid()) comparing.get();
  };
  for (const PathRange& range : outermost_ranges(roots_)) {
    std::string from = range.below;
    bool from_excluded = false;
    for (;;) {
      Result<std::vector<StoredRowAt>> rows =
          read_stored_rows_in_range(db, from, from_excluded, range.beyond, kRowsPerStretch);
      if (!rows) {
        wait();
        // What was matched so far would be half an answer.
        forget_rows();
        return fail(std::move(rows.error()));
      }
      if (rows->empty()) break;
      from = rows->back().file_path;
      from_excluded = true;
      const bool last = rows->size() < kRowsPerStretch;
      auto stretch = std::make_unique<Stretch>();
      stretch->rows = std::move(*rows);
      match_stretch(*stretch, cursor);
      wait();
      examining_.get();
      compared = std::move(stretch);
      comparing = std::async(std::launch::async,
                             [this, stretch = compared.get()] { compare_stretch(*stretch); });
      if (last) break;
    }
    absent_ends_.push_back(absent_.size());
  }
  wait();
  return {};
}

void LibraryOnRecord::match_stretch(Stretch& stretch, std::size_t& cursor) {
  for (StoredRowAt& row : stretch.rows) {
    while (cursor < by_key_.size() && files_[by_key_[cursor]].key < row.file_path) ++cursor;
    if (cursor < by_key_.size() && files_[by_key_[cursor]].key == row.file_path) {
      stretch.matches.push_back({by_key_[cursor], &row});
      ++cursor;
    } else {
      absent_.push_back(row.state.id);
    }
  }
}

void LibraryOnRecord::compare_stretch(Stretch& stretch) {
  // The time texts, the comparisons and the thumbnails' sizes, on several threads: after
  // a start the thumbnails' metadata may be on the disk only.
  by_blocks(stretch.matches.size(), threads_, [&](std::size_t m, FolderStats& folders) {
    Stretch::Match& match = stretch.matches[m];
    ExaminedFile& file = files_[match.file];
    const StoredFileState& stored = match.row->state;
    file.row_id = stored.id;
    file.row_device = stored.file_device;
    if (!file.stat) return;
    const std::optional<std::string> time = file_time_text(file.stat->modified);
    const FileFacts facts{file.stat->size, time,
                          media_kind_for_path(listed_[file.listed_at]).value_or(kPhoto)};
    file.describes = row_describes_file(stored, facts);
    if (!row_is_current(stored, facts)) {
      file.state = StoredRow::kStale;
    } else if (thumbnail_of_recorded_size(*stored.thumbnail_path, stored.thumbnail_size,
                                          &folders)) {
      file.state = StoredRow::kCurrent;
    } else {
      // Stale unless its ends show it whole (check_unsized_thumbnails).
      file.state = StoredRow::kStale;
      match.unsized = true;
    }
  });
  for (Stretch::Match& match : stretch.matches) {
    if (match.unsized) {
      unsized_.push_back({match.file, std::move(*match.row->state.thumbnail_path)});
    }
  }
}

std::vector<ThumbnailSize> LibraryOnRecord::check_unsized_thumbnails() {
  std::vector<std::optional<std::int64_t>> sizes(unsized_.size());
  by_blocks(unsized_.size(), threads_, [&](std::size_t u, FolderStats&) {
    sizes[u] = whole_thumbnail_size(unsized_[u].thumbnail);
  });
  std::vector<ThumbnailSize> whole;
  for (std::size_t u = 0; u < unsized_.size(); ++u) {
    if (!sizes[u]) continue;
    ExaminedFile& file = files_[unsized_[u].file];
    file.state = StoredRow::kCurrent;
    whole.push_back({file.row_id, *sizes[u]});
  }
  unsized_.clear();
  return whole;
}

std::size_t LibraryOnRecord::file_at(std::size_t listed) const {
  return file_of_.empty() ? listed : file_of_[listed];
}

std::span<const ExaminedFile> LibraryOnRecord::files() const {
  examining_.get();
  return files_;
}

const ExaminedFile& LibraryOnRecord::listed(std::size_t listed) const {
  examining_.get();
  return files_[file_at(listed)];
}

FilesOnRecord LibraryOnRecord::on_record() const {
  examining_.get();
  FilesOnRecord sorted;
  for (const ExaminedFile& file : files_) {
    if (!file.stat) continue;
    const std::string& path = path_of(file);
    if (file.row_id == 0) {
      sorted.unknown.push_back(path);
    } else if (!file.describes) {
      sorted.stale.push_back({path, file.row_id});
    }
  }
  return sorted;
}

std::span<const std::int64_t> LibraryOnRecord::absent_ids_around(std::string_view root) const {
  if (!walkable(std::string(root))) return {};
  const std::string below = range_below(root).below;
  const std::vector<PathRange> ranges = outermost_ranges(roots_);
  // Before a read, or after one that failed, no row is known.
  if (absent_ends_.size() != ranges.size()) return {};
  std::size_t begin = 0;
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    if (below.starts_with(ranges[r].below)) {
      return std::span(absent_).subspan(begin, absent_ends_[r] - begin);
    }
    begin = absent_ends_[r];
  }
  return {};
}

Status LibraryOnRecord::for_each_absent_row_below(
    db::CatalogDb& db, std::string_view root,
    const std::function<Status(std::span<const db::PathRow>)>& visit) const {
  const std::span<const std::int64_t> ids = absent_ids_around(root);
  const std::string below = range_below(root).below;
  for (std::size_t start = 0; start < ids.size(); start += db::kPathRowsPerPage) {
    Result<std::vector<db::PathRow>> page =
        db::read_path_rows(db, ids.subspan(start, std::min(db::kPathRowsPerPage, ids.size() - start)));
    if (!page) return fail(std::move(page.error()));
    // A root inside another shares its ids, and a row may have moved meanwhile.
    std::erase_if(*page, [&](const db::PathRow& row) { return !row.file_path.starts_with(below); });
    if (page->empty()) continue;
    if (Status visited = visit(*page); !visited) return visited;
  }
  return {};
}

}  // namespace sorvi::scan
