#include "core/scan/media_indexer.h"

#include <optional>

#include "core/db/media_store.h"
#include "core/scan/base_media_item.h"
#include "core/scan/media_reading.h"
#include "core/scan/row_freshness.h"
#include "core/scan/thumbnail_check.h"

namespace sorvi::scan {

db::IndexedExtras extras_of(const MediaContent& content) {
  return {.look = content.look ? std::optional<std::string_view>(*content.look) : std::nullopt,
          .recording_time_read = content.recording_time_read,
          .picture_unreadable = content.undecodable.has_value(),
          .read_failure = content.undecodable
                              ? std::optional<std::string>(content.undecodable->full_text())
                              : std::nullopt,
          .dated_by_file_time = content.dated_by_file_time,
          .software_read = content.exif_read,
          .software = content.software ? std::optional<std::string_view>(*content.software)
                                       : std::nullopt,
          .thumbnail_size = content.thumbnail_size};
}

StoredRow stored_row_state(const std::optional<StoredFileState>& stored, const MediaItem& file) {
  if (!stored) return StoredRow::kMissing;
  if (!row_is_current(*stored, file)) return StoredRow::kStale;
  // The row may be current while its thumbnail is gone or damaged (deleted by hand, cut
  // short by a full disk): reading the file again is what makes it anew.
  if (!thumbnail_is_whole(*stored->thumbnail_path, stored->thumbnail_size)) return StoredRow::kStale;
  return StoredRow::kCurrent;
}

Status index_media_file(db::CatalogDb& db, const std::filesystem::path& path,
                        const std::filesystem::path& thumbs_dir, const video::VideoTools& tools) {
  Result<MediaItem> base = base_media_item_for_path(path);
  if (!base) return fail(std::move(base.error()));
  // A failed look-up is taken for no row: the file is indexed in full.
  const std::optional<StoredFileState> stored =
      read_stored_file_state(db, base->file_path).value_or(std::nullopt);
  if (stored_row_state(stored, *base) == StoredRow::kCurrent) return {};
  // A picture that cannot be decoded still gets its row, with what could be read.
  const MediaContent content = read_media_content(std::move(*base), thumbs_dir, tools);
  if (Result<std::int64_t> written =
          db::upsert_indexed_media_item(db, content.item, extras_of(content));
      !written) {
    return fail(std::move(written.error()));
  }
  // Written, but not indexed: the row has no thumbnail and none of the fingerprints.
  if (content.undecodable) return fail(*content.undecodable);
  return {};
}

}  // namespace sorvi::scan
