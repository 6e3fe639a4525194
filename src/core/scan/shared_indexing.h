#pragma once
// Indexing files into a catalogue that others use at the same time: the running
// application's, behind SharedDb's outer lock (the file watcher, incremental_scan_paths,
// the undo of a file operation). It does what index_media_file does, file by file, but
// never reads a file while the lock is held:
// 1. what the catalogue holds for the files is read under one short hold; each file's
//    metadata, and whether its row is current, is judged without the lock;
// 2. the files whose rows are not current are read (hashes, metadata, decoding,
//    thumbnails, the video tool) on several threads of a background priority, without
//    the lock;
// 3. their rows are written kFilesPerHold at a time, each batch in one transaction under
//    a hold of its own. A file whose row changed meanwhile (another indexer wrote it, or
//    a step of the caller carried a row to it) is judged again, and passed over when its
//    row is current now, as index_media_file would; a file that changed on disk since it
//    was read (its size or modification time, still_as_read) is not written, and fails
//    with kChangedWhileReadText: its change is the next batch's, or the next scan's.
// Steps 2 and 3 go together, each batch written as soon as it is read (read_and_write),
// so that a long indexing shows its rows as it goes; or the caller reads every file
// first (read_all), does a step of its own with what was read (the watcher pairs the rows
// of gone files with the files read, by their hashes), then writes (write).
//
// One thread at a time.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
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

// Whether a file's row may be written now; one that may not fails with kNotOursText: it
// is another's to catalogue (a file operation in progress). None: every file may.
using MayWrite = std::function<bool(std::string_view path)>;

class SharedIndexing {
 public:
  // Step 1 for the files at `paths` (each a path whose text is its row's key).
  SharedIndexing(db::SharedDb shared, std::vector<std::string> paths,
                 std::filesystem::path thumbs_dir, video::VideoTools tools = {},
                 unsigned workers = default_index_workers());

  // Whether any of the files had a row when judged.
  bool any_on_record() const;

  // Steps 2 and 3 together: the outcome of each file, in the order given, as
  // index_media_file would give it.
  std::vector<Status> read_and_write(const MayWrite& may_write = {});

  // Step 2 alone; hashes() then holds the content hashes of the files read.
  void read_all();
  const KnownHashes& hashes() const { return hashes_; }
  // Step 3, after read_all(): the outcomes, as read_and_write gives them.
  std::vector<Status> write(const MayWrite& may_write = {});

 private:
  struct File {
    std::string path;
    // What the catalogue held for the file when it was judged; none without a row.
    std::optional<StoredFileState> stored;
    // The file's outcome once known: success for a row that is current, the base
    // record's error, the lock's, or the write's.
    std::optional<Status> outcome;
    // What was read of the file, until its row is written.
    std::optional<MediaContent> content;
  };

  // The pool reading the files whose rows are to be written, in their order.
  ContentReaderPool reading() const;
  // Takes the next result of `pool` for each of `files` (indices into files_).
  void take_read(ContentReaderPool& pool, std::span<const std::size_t> files);
  // Writes the rows of `files` read so far under one hold.
  void write_batch(std::span<const std::size_t> files, const MayWrite& may_write);
  std::vector<Status> outcomes();

  const db::SharedDb shared_;
  const std::filesystem::path thumbs_dir_;
  const video::VideoTools tools_;
  const unsigned workers_;
  std::vector<File> files_;
  std::vector<std::size_t> to_read_;  // the files whose rows are to be written
  KnownHashes hashes_;
};

}  // namespace sorvi::scan
