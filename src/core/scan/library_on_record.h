#pragma once
// What a scan knows of the files its walk listed, beside what the catalogue's rows say of
// them. Each listed file is examined once (one stat; a file listed twice, by roots that
// overlap, once), and the rows below the roots are read once, in path order, a stretch at
// a time, and walked beside the files sorted by path: no file is looked up on its own.
// That gives each file its row, whether the row still describes it (row_freshness.h) and
// whether it is current with its thumbnail whole (media_indexer.h's stored_row_state),
// and the rows below the roots that no listed file has. What is kept per file is small,
// so a library of a million files is examined without holding its rows.
//
// A thumbnail is told whole by its recorded size where it can be (thumbnail_check.h);
// the others are left undecided until check_unsized_thumbnails reads their ends, so
// that the stretch of catalogue work in which the rows are read reads no file's bytes.
//
// One thread at a time (it runs helpers of its own); the listed files must outlive it.
// Internal to the scan.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db/catalog_paths.h"
#include "core/db_engine/catalog_db.h"
#include "core/scan/base_media_item.h"
#include "core/scan/files_on_record.h"
#include "core/scan/media_indexer.h"
#include "core/scan/stored_file_state.h"

namespace sorvi::scan {

// One file as the walk listed it, examined.
struct ExaminedFile {
  std::size_t listed_at = 0;  // its first listing
  std::string_view key;       // its catalogue text, the key of its row
  FileStatReading stat;
  std::int64_t row_id = 0;  // 0: no row
  std::optional<std::int64_t> row_device;
  bool describes = false;  // the row still describes the file
  StoredRow state = StoredRow::kMissing;
};

class LibraryOnRecord {
 public:
  // Examines each of `files` (the walk's list for `roots`) on up to `threads` threads,
  // which goes on beside read_rows. The rows are not read yet: every file counts as
  // having none.
  LibraryOnRecord(std::span<const std::string> roots, std::span<const std::filesystem::path> files,
                  unsigned threads);
  LibraryOnRecord(const LibraryOnRecord&) = delete;
  LibraryOnRecord& operator=(const LibraryOnRecord&) = delete;

  // Reads the rows below the roots and matches them with the files examined, anew each
  // time (after the catalogue was written). Fails with the database's error; the files
  // then count as having no rows.
  Status read_rows(db::CatalogDb& db);

  // Decides the thumbnails of current rows whose size was not the recorded one by
  // reading their ends; the sizes of those found whole, for their rows to keep.
  std::vector<ThumbnailSize> check_unsized_thumbnails();

  // The file listed at `listed` (an index into the walk's list).
  const ExaminedFile& listed(std::size_t listed) const;

  // The files without a row and those whose row no longer describes them, each once,
  // in listing order; files that could not be examined are neither.
  FilesOnRecord on_record() const;

  // The ids of the rows that no listed file has below the outermost root holding `root`
  // (as the walk spells it; the root itself unless it lies inside another root), in path
  // order. Empty for a root the walk takes nothing from.
  std::span<const std::int64_t> absent_ids_around(std::string_view root) const;

  // Hands the rows below `root` that no listed file has to `visit` in path order, read
  // again from the catalogue at most db::kPathRowsPerPage at a time: a library whose
  // files are away has a million of them, which are never all held. The lock is held
  // only while a page is read, never while `visit` runs; a row gone meanwhile is passed
  // over and one moved meanwhile is met at its new path if that is below `root`. Fails
  // with the database's error of reading a page, or with the first failure `visit`
  // returns; the pages visited before stay visited.
  Status for_each_absent_row_below(
      db::CatalogDb& db, std::string_view root,
      const std::function<Status(std::span<const db::PathRow>)>& visit) const;

  // Every listed path once, in listing order.
  std::span<const ExaminedFile> files() const;

  // The path of `file` as the walk listed it.
  const std::string& path_of(const ExaminedFile& file) const {
    return listed_[file.listed_at].native();
  }

 private:
  struct Unsized {
    std::size_t file;  // in files_
    std::string thumbnail;
  };

  struct Stretch;

  std::size_t file_at(std::size_t listed) const;
  void forget_rows();
  // Pairs the rows of a stretch with the files that have them (the files' keys only are
  // read); the rows without a file are absent.
  void match_stretch(Stretch& stretch, std::size_t& cursor);
  // Decides the matched files' states; writes their row fields and unsized_ only.
  void compare_stretch(Stretch& stretch);

  const std::vector<std::string> roots_;
  const std::span<const std::filesystem::path> listed_;
  const unsigned threads_;
  std::vector<ExaminedFile> files_;     // each listed path once
  std::vector<std::uint32_t> file_of_;  // by listing; empty when no path is listed twice
  std::vector<std::uint32_t> by_key_;   // files_ in key order
  std::deque<std::string> converted_keys_;  // keys that are not their path's bytes
  // The rows below the roots without a listed file, by id in path order: a range's ids
  // end at its entry of absent_ends_ (one per outermost_ranges(roots_), in that order).
  std::vector<std::int64_t> absent_;
  std::vector<std::size_t> absent_ends_;
  std::vector<Unsized> unsized_;
  // The reading of the files' metadata, begun by the constructor; every reader of
  // files_' stat fields waits for it. Destroyed first, so it ends before files_ goes.
  std::shared_future<void> examining_;
};

}  // namespace sorvi::scan
