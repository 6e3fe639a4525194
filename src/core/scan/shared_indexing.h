#pragma once
// Indexing files into a catalogue that others use at the same time: the running
// application's, behind SharedDb's outer lock (the file watcher, incremental_scan_paths,
// the undo of a file operation). It does what index_media_file does, file by file, but
// never reads a file while the lock is held:
// 1. read_for_indexing: what the catalogue holds for the files is read under one short
//    hold; each file's metadata, and whether its row is current, is judged without the
//    lock; the files whose rows are not current are read (hashes, metadata, decoding,
//    thumbnails, the video tool) on several threads, without the lock;
// 2. the caller may then do a step of its own on what was read (the watcher settles the
//    rows of gone files, pairing them with the files read by their hashes);
// 3. write_read_files: the rows are written kFilesPerHold at a time, each batch in one
//    transaction under a hold of its own. A file whose row changed meanwhile (another
//    indexer wrote it, or the caller's step carried a row to it) is judged again, and
//    passed over when its row is current now, as index_media_file would; a file that
//    changed on disk since it was read (its size or modification time, still_as_read)
//    is not written, and fails with kChangedWhileReadText: its change is the next
//    batch's, or the next scan's.
//
// One thread at a time per value; the functions are safe from any thread.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db/catalog_db.h"
#include "core/scan/content_reader_pool.h"
#include "core/scan/known_hashes.h"
#include "core/scan/media_reading.h"
#include "core/scan/stored_file_state.h"
#include "core/video/video_tool.h"

namespace sorvi::scan {

// Rows written under one hold of the outer lock: a hold stays a few milliseconds.
inline constexpr std::size_t kFilesPerHold = 32;

inline constexpr std::string_view kChangedWhileReadText =
    "the file changed while it was read; it is read again at its next change or scan";

inline constexpr std::string_view kNotOursText = "the file is another's to catalogue now";

// The files of one indexing, as read without the lock.
struct ReadForIndexing {
  struct File {
    std::string path;
    // What the catalogue held for the file when it was judged; none without a row.
    std::optional<StoredFileState> stored;
    // The file's outcome when it needs no write: success for a current row, the base
    // record's error, or the lock's.
    std::optional<Status> settled;
    // What was read of the file, when its row is to be written.
    std::optional<MediaContent> content;
  };
  std::vector<File> files;  // in the order given
  // The content hashes of the files read.
  KnownHashes hashes;
};

// Step 1 for the files at `paths` (each a path whose text is its row's key).
ReadForIndexing read_for_indexing(const db::SharedDb& shared, std::vector<std::string> paths,
                                  const std::filesystem::path& thumbs_dir,
                                  const video::VideoTools& tools = {},
                                  unsigned workers = default_index_workers());

// Step 3: the outcome of each file, in order, as index_media_file would give it. A file
// for which `may_write` (when given) answers false at the time of its write is not
// written and fails with kNotOursText: it is another's to catalogue (a file operation
// in progress).
std::vector<Status> write_read_files(
    const db::SharedDb& shared, ReadForIndexing read,
    const std::function<bool(std::string_view path)>& may_write = {});

}  // namespace sorvi::scan
