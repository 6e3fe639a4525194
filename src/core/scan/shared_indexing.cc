#include "core/scan/shared_indexing.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/db/sqlite.h"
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
  for (std::size_t at = 0; at < paths.size(); at += db::kMaxBoundParameters) {
    const std::size_t end = std::min(paths.size(), at + db::kMaxBoundParameters);
    const std::vector<std::string_view> part(paths.begin() + static_cast<std::ptrdiff_t>(at),
                                             paths.begin() + static_cast<std::ptrdiff_t>(end));
    Result<std::unordered_map<std::string, StoredFileState>> read =
        read_stored_file_states(**catalog, part);
    if (read) states.merge(*read);
  }
  return states;
}

}  // namespace

ReadForIndexing read_for_indexing(const db::SharedDb& shared, std::vector<std::string> paths,
                                  const fs::path& thumbs_dir, const video::VideoTools& tools,
                                  unsigned workers) {
  ReadForIndexing read;
  read.files.reserve(paths.size());
  for (std::string& path : paths) read.files.push_back({.path = std::move(path)});
  if (read.files.empty()) return read;
  std::vector<std::string> keys;
  keys.reserve(read.files.size());
  for (const ReadForIndexing::File& file : read.files) keys.push_back(file.path);
  Result<std::unordered_map<std::string, StoredFileState>> stored = stored_states(shared, keys);
  if (!stored) {
    for (ReadForIndexing::File& file : read.files) file.settled = Status(fail(stored.error()));
    return read;
  }
  std::vector<fs::path> to_read;
  std::vector<std::size_t> read_at;
  for (std::size_t i = 0; i < read.files.size(); ++i) {
    ReadForIndexing::File& file = read.files[i];
    const Result<MediaItem> base = base_media_item_for_path(file.path);
    if (!base) {
      file.settled = Status(fail(base.error()));
      continue;
    }
    if (const auto found = stored->find(base->file_path); found != stored->end()) {
      file.stored = found->second;
    }
    if (stored_row_state(file.stored, *base) == StoredRow::kCurrent) {
      file.settled = Status();
      continue;
    }
    to_read.push_back(file.path);
    read_at.push_back(i);
  }
  if (to_read.empty()) return read;
  ContentReaderPool pool(std::move(to_read), thumbs_dir,
                         {.workers = workers, .video_tools = tools});
  for (const std::size_t i : read_at) {
    Result<MediaContent> content = pool.next();
    if (!content) {
      read.files[i].settled = Status(fail(std::move(content.error())));
      continue;
    }
    read.hashes.keep(content->item);
    read.files[i].content = std::move(*content);
  }
  return read;
}

std::vector<Status> write_read_files(const db::SharedDb& shared, ReadForIndexing read,
                                     const std::function<bool(std::string_view path)>& may_write) {
  std::vector<Status> outcomes(read.files.size());
  std::vector<std::size_t> to_write;
  for (std::size_t i = 0; i < read.files.size(); ++i) {
    if (read.files[i].settled) {
      outcomes[i] = std::move(*read.files[i].settled);
    } else {
      to_write.push_back(i);
    }
  }
  for (std::size_t at = 0; at < to_write.size(); at += kFilesPerHold) {
    const std::span<const std::size_t> batch(
        to_write.begin() + static_cast<std::ptrdiff_t>(at),
        std::min(kFilesPerHold, to_write.size() - at));
    auto catalog = shared->lock();
    if (!catalog) {
      for (const std::size_t i : batch) outcomes[i] = Status(fail(catalog.error()));
      continue;
    }
    std::vector<MediaContent> rows;
    std::vector<std::size_t> written;
    for (const std::size_t i : batch) {
      ReadForIndexing::File& file = read.files[i];
      if (may_write && !may_write(file.path)) {
        outcomes[i] = Status(fail(AppError(std::string(kNotOursText))));
        continue;
      }
      // Looked at again only where someone wrote the row meanwhile.
      const std::optional<StoredFileState> now =
          read_stored_file_state(**catalog, file.path).value_or(std::nullopt);
      if (now != file.stored && stored_row_state(now, file.content->item) == StoredRow::kCurrent) {
        continue;
      }
      if (!still_as_read(file.content->item)) {
        outcomes[i] = Status(fail(AppError(std::string(kChangedWhileReadText))));
        continue;
      }
      rows.push_back(std::move(*file.content));
      written.push_back(i);
    }
    const std::vector<Status> statuses = write_rows(**catalog, rows);
    for (std::size_t k = 0; k < written.size(); ++k) {
      if (!statuses[k]) {
        outcomes[written[k]] = statuses[k];
      } else if (rows[k].undecodable) {
        // Written, but not indexed: the row has no thumbnail and none of the fingerprints.
        outcomes[written[k]] = Status(fail(*rows[k].undecodable));
      }
    }
  }
  return outcomes;
}

}  // namespace sorvi::scan
