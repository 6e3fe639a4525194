#pragma once
// What a tile shows of its media item, for screens of tens of thousands of tiles (the
// people overview's at a million items): the few columns a tile shows, of every item at
// once, rather than whole rows (their vectors and texts) one at a time.
//
// Takes the CatalogDb's lock for its statement and returns the database's error as an
// AppError.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// The columns as get_media_item_by_id reads them into a MediaItem.
struct MediaTile {
  std::int64_t id = 0;
  std::string file_path;
  std::optional<std::string> thumbnail_path;
  std::string media_type;
  std::optional<std::int32_t> width, height;
};

// The items of `ids` (any number, in any order, repeats allowed) that have a row, each
// once, by ascending id. One of these columns of another type than MediaItem's fails the
// read, as it fails get_media_item_by_id.
Result<std::vector<MediaTile>> list_media_tiles(CatalogDb& db,
                                                const std::vector<std::int64_t>& ids);

}  // namespace sorvi::db
