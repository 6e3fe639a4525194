/*
 * Brings a list of files into a catalogue in use elsewhere, keeping the slow reading apart from
 * the short writes under the lock. files_ has one entry per path in the caller's order, and
 * to_read_ lists the indices of those the constructor left without an outcome. Contents go from
 * the pool into files_ through take_read, and from there into rows through write_batch, which
 * empties them. A caller uses read_and_write(), or read_all() and then write(); both ways end in
 * outcomes().
 */
#include "core/scan/shared_indexing.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/db_engine/sqlite.h"
#include "core/scan/base_media_item.h"
#include "core/scan/library_turn.h"
#include "core/scan/media_indexer.h"
#include "core/scan/row_batch.h"

namespace sorvi::scan {

namespace fs = std::filesystem;

namespace {

// What the catalogue holds for the paths, by path; the lock's error when it cannot be
// held. A failed look-up is taken for no rows, as index_media_file takes it.
Result<std::unordered_map<std::string, StoredFileState>> stored_states(
    const db::SharedDb& shared, const std::vector<std::string>& paths) {
  auto catalog = shared->lock();
  if (!catalog) return std::unexpected(std::move(catalog.error()));
  std::unordered_map<std::string, StoredFileState> states;
  // One statement takes a limited number of parameters, so the paths go in chunks: were the limit
  // 1000, 2500 paths would take three look-ups, of 1000, 1000 and 500.
  for (std::size_t at = 0; at < paths.size(); at += db::kMaxBoundParameters) {
    const std::size_t end = std::min(paths.size(), at + db::kMaxBoundParameters);
    const std::vector<std::string_view> part(paths.begin() + static_cast<std::ptrdiff_t>(at),
                                             paths.begin() + static_cast<std::ptrdiff_t>(end));
    Result<std::unordered_map<std::string, StoredFileState>> read =
        read_stored_file_states(**catalog, part);
    // A failed chunk leaves only its own paths without a state; what the other chunks found stays.
    if (read) states.merge(*read);
  }
  return states;
}

Status failure(std::string_view text) { return fail(AppError(std::string(text))); }

}  // namespace

SharedIndexing::SharedIndexing(db::SharedDb shared, std::vector<std::string> paths,
                               fs::path thumbs_dir, video::VideoTools tools, unsigned workers)
    : shared_(std::move(shared)),
      thumbs_dir_(std::move(thumbs_dir)),
      tools_(std::move(tools)),
      workers_(workers) {
  files_.reserve(paths.size());
  for (std::string& path : paths) files_.push_back({.path = std::move(path)});
  if (files_.empty()) return;
  Result<std::unordered_map<std::string, StoredFileState>> stored = stored_states(shared_, paths);
  if (!stored) {
    // to_read_ stays empty on this way out, so the later steps read and write nothing and
    // outcomes() hands back this error for every file.
    for (File& file : files_) file.outcome = Status(fail(stored.error()));
    return;
  }
  for (std::size_t i = 0; i < files_.size(); ++i) {
    File& file = files_[i];
    const Result<MediaItem> base = base_media_item_for_path(file.path);
    if (!base) {
      file.outcome = Status(fail(base.error()));
      continue;
    }
    if (const auto found = stored->find(base->file_path); found != stored->end()) {
      file.stored = found->second;
    }
    if (stored_row_state(file.stored, *base) == StoredRow::kCurrent) {
      file.outcome = Status();
      continue;
    }
    // The pool gets its paths in this order and take_read matches results to files by it, so the
    // list must not change afterwards.
    to_read_.push_back(i);
  }
}

bool SharedIndexing::any_on_record() const {
  return std::ranges::any_of(files_, [](const File& file) { return file.stored.has_value(); });
}

ContentReaderPool SharedIndexing::reading() const {
  std::vector<fs::path> paths;
  paths.reserve(to_read_.size());
  for (const std::size_t i : to_read_) paths.push_back(files_[i].path);
  return ContentReaderPool(std::move(paths), thumbs_dir_,
                           {.workers = workers_, .video_tools = tools_});
}

void SharedIndexing::take_read(ContentReaderPool& pool, std::span<const std::size_t> files) {
  for (const std::size_t i : files) {
    // One result is taken per index, even when it is an error; skipping one would give the later
    // results to the wrong files.
    Result<MediaContent> content = pool.next();
    if (!content) {
      files_[i].outcome = Status(fail(std::move(content.error())));
      continue;
    }
    // The hash has to be kept first, as the next line moves the content away.
    hashes_.keep(content->item);
    files_[i].content = std::move(*content);
  }
}

std::vector<Status> SharedIndexing::read_and_write(const MayWrite& may_write) {
  if (!to_read_.empty()) {
    ContentReaderPool pool = reading();
    // The one pool serves all batches, its results running on from batch to batch: 70 files go as
    // 32, 32 and 6.
    for (std::size_t at = 0; at < to_read_.size(); at += kFilesPerHold) {
      const std::span<const std::size_t> batch =
          std::span(to_read_).subspan(at, std::min(kFilesPerHold, to_read_.size() - at));
      take_read(pool, batch);
      write_batch(batch, may_write);
    }
  }
  return outcomes();
}

void SharedIndexing::read_all() {
  if (to_read_.empty()) return;
  ContentReaderPool pool = reading();
  take_read(pool, to_read_);
}

std::vector<Status> SharedIndexing::write(const MayWrite& may_write) {
  for (std::size_t at = 0; at < to_read_.size(); at += kFilesPerHold) {
    write_batch(std::span(to_read_).subspan(at, std::min(kFilesPerHold, to_read_.size() - at)),
                may_write);
  }
  return outcomes();
}

void SharedIndexing::write_batch(std::span<const std::size_t> files, const MayWrite& may_write) {
  auto catalog = shared_->lock();
  if (!catalog) {
    for (const std::size_t i : files) {
      // A file without content keeps the reading error it already has.
      if (files_[i].content) files_[i].outcome = Status(fail(catalog.error()));
    }
    return;
  }
  std::vector<MediaContent> rows;
  std::vector<std::size_t> written;
  for (const std::size_t i : files) {
    File& file = files_[i];
    if (!file.content) continue;  // its reading failed
    MediaContent content = std::move(*file.content);
    // A moved-from optional still counts as filled; without the reset a second write would take up
    // the emptied content.
    file.content.reset();
    if (may_write && !may_write(file.path)) {
      file.outcome = failure(kNotOursText);
      continue;
    }
    // Looked at again only where someone wrote the row meanwhile.
    const std::optional<StoredFileState> now =
        read_stored_file_state(**catalog, file.path).value_or(std::nullopt);
    // Say the file had no row when judged and another indexer has added one since: the states
    // differ, and if the new row is current the file succeeds unwritten. A row that changed but is
    // not current is still written over.
    if (now != file.stored && stored_row_state(now, content.item) == StoredRow::kCurrent) {
      file.outcome = Status();
      continue;
    }
    if (!still_as_read(content.item)) {
      file.outcome = failure(kChangedWhileReadText);
      continue;
    }
    rows.push_back(std::move(content));
    // rows and written grow together, so rows[k] belongs to files_[written[k]]: of the indices 4,
    // 7 and 9 with 7 passed over, written is {4, 9} and statuses[1] goes to file 9.
    written.push_back(i);
  }
  const std::vector<Status> statuses = write_rows(**catalog, rows);
  for (std::size_t k = 0; k < written.size(); ++k) {
    Status& outcome = files_[written[k]].outcome.emplace(statuses[k]);
    // Written, but not indexed: the row has no thumbnail and none of the fingerprints.
    if (outcome && rows[k].undecodable) outcome = fail(*rows[k].undecodable);
  }
}

std::vector<Status> SharedIndexing::outcomes() {
  std::vector<Status> all;
  all.reserve(files_.size());
  for (File& file : files_) all.push_back(file.outcome.value_or(Status()));
  return all;
}

}  // namespace sorvi::scan
