#pragma once
// The catalogue's page size, and the rewrite that also gives back free pages. Looks and
// face rows with their embeddings (over 2 KiB each, in their earlier forms) did not fit
// two to a page of SQLite's usual 4 KiB, so in such pages half of every page holding one
// was empty: a catalogue of a million items took 7.6 GB where its data held 4.7. In
// pages of 16 KiB several share a page. New catalogues are made with them
// (open_catalog_connection, catalog_db.h); an existing one is rewritten once, at the
// application's start, by upgrade_page_size, which also rewrites a catalogue that a
// migration left largely free (stored_forms.h): SQLite reuses free pages but never gives
// them back to the disk by itself.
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
#include "core/db_engine/sqlite.h"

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

// Whether the catalogue on this connection is worth rewriting: its pages are smaller
// than kCataloguePageSize, a quarter or more of them (64 MiB at least) are free, or a
// migration marked it (mark_rewrite_due). Fails with the database's error.
Result<bool> rewrite_is_due(Connection& connection);

// Marks the catalogue as worth rewriting until it is rewritten: values stored again in
// fewer bytes leave their pages part empty, and SQLite gives back only pages left wholly
// empty. In the caller's transaction, so that the mark comes with the change; the mark
// survives any start that could not rewrite the file.
Status mark_rewrite_due(Connection& connection);

// Rewrites the catalogue file at `path` when rewrite_is_due, in pages of
// kCataloguePageSize and without its free pages. True when it did; false, with nothing
// changed, when there is no such file, the rewrite is not due, or another connection has
// it open (the next start tries again). Fails, leaving the old file in its place, when
// the copy cannot be made or does not hold the old one's rows (no room on the disk, an
// I/O error); the caller goes on with the old file. For the one process that owns the
// data directory, while it has the catalogue closed.
Result<bool> upgrade_page_size(const std::filesystem::path& path, const PageSizeUpgrade& options);

}  // namespace sorvi::db
