#pragma once
// The catalogue's page size. Looks (2.4 KiB) and face rows with their embeddings (over
// 2 KiB) do not fit two to a page of SQLite's usual 4 KiB, so in such pages half of
// every page holding one is empty: a catalogue of a million items took 7.6 GB where its
// data holds 4.7. In pages of 16 KiB six or seven share a page. New catalogues are made
// with them (open_catalog_connection, catalog_db.h); an existing one is rewritten once,
// at the application's start, by upgrade_page_size.
//
// SQLite cannot change the page size of a file that keeps a write-ahead log, so the
// rewrite copies the whole catalogue into a new file beside it with VACUUM INTO and puts
// that file in the catalogue's place with one rename, after it reached the disk and
// holds as many rows as the old one. A process that dies part-way leaves the old file
// untouched (the next start tries again), or the new one whole. While it runs, the old
// file is held so that no other process writes it (a `sorvi invoke` beside the start
// waits, then fails with "database is locked"), and it is held past the rename for as
// long as such a writer waits, so that none writes to the file the rename replaced.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/app_error.h"

namespace sorvi::db {

inline constexpr int kCataloguePageSize = 16384;

// How far a rewrite has come: the bytes of the new file so far, and the old file's size
// (the new one ends smaller).
struct PageSizeProgress {
  std::uint64_t written = 0;
  std::uint64_t old_size = 0;
};

struct PageSizeUpgrade {
  // Called every second or so from another thread while the copy runs.
  std::function<void(const PageSizeProgress&)> progress;
  // How long the old file stays held past the rename: longer than any writer waits for
  // it (the busy timeout of 5 s).
  std::chrono::milliseconds hold_after = std::chrono::milliseconds(6000);
};

// Rewrites the catalogue file at `path` in pages of kCataloguePageSize when its pages are
// smaller. True when it did; false, with nothing changed, when there is no such file,
// its pages are large enough, or another connection has it open (the next start tries
// again). Fails, leaving the old file in its place, when the copy cannot be made or does
// not hold the old one's rows (no room on the disk, an I/O error); the caller goes on
// with the old file. For the one process that owns the data directory, before it opens
// the catalogue itself.
Result<bool> upgrade_page_size(const std::filesystem::path& path, const PageSizeUpgrade& options);

}  // namespace sorvi::db
