// Media tiles: a few columns of many items read at once, as the whole rows give them.

#include "core/db/media_tiles.h"

#include <gtest/gtest.h>

#include "catalog_fixture.h"

namespace sorvi::db {
namespace {

using testing::photo;

class MediaTiles : public testing::CatalogTest {};

// Both columns and row selection are checked here: the tiles must agree with get_media_item_by_id
// field by field, and the list must hold one tile per item still in the catalogue.
TEST_F(MediaTiles, EachItemOnceByIdAsItsRowReads) {
  MediaItem shown = photo("/lib/a.jpg");
  shown.thumbnail_path = "/thumbs/a_512.jpg";
  shown.width = 4000;
  shown.height = 3000;
  MediaItem clip = photo("/lib/b.mp4");
  clip.media_type = "video";
  const std::int64_t a = add(shown), b = add(clip), c = add(photo("/lib/c.jpg"));
  // c is added only to be deleted, so its id was once real, while 404 belongs to no item added
  // here.
  sql(fmt::format("DELETE FROM media_items WHERE id = {}", c));

  // Six ids go in: unsorted, a and b twice each, one unknown and one deleted. Two tiles come out,
  // a before b because its row was added first.
  Result<std::vector<MediaTile>> tiles = list_media_tiles(db_, {b, 404, a, b, c, a});
  ASSERT_TRUE(tiles) << tiles.error().full_text();
  ASSERT_EQ(tiles->size(), 2u);
  for (const MediaTile& tile : *tiles) {
    SCOPED_TRACE(tile.id);
    const MediaItem row = **get_media_item_by_id(db_, tile.id);
    EXPECT_EQ(tile.file_path, row.file_path);
    EXPECT_EQ(tile.thumbnail_path, row.thumbnail_path);
    EXPECT_EQ(tile.media_type, row.media_type);
    EXPECT_EQ(tile.width, row.width);
    EXPECT_EQ(tile.height, row.height);
  }
  EXPECT_EQ((*tiles)[0].id, a);
  EXPECT_EQ((*tiles)[0].thumbnail_path, "/thumbs/a_512.jpg");
  EXPECT_EQ((*tiles)[0].width, 4000);
  EXPECT_EQ((*tiles)[1].id, b);
  EXPECT_EQ((*tiles)[1].media_type, "video");
  // The clip was given no thumbnail, so the optional must stay empty instead of turning into an
  // empty path.
  EXPECT_FALSE((*tiles)[1].thumbnail_path);
  EXPECT_TRUE(list_media_tiles(db_, {})->empty());
}

}  // namespace
}  // namespace sorvi::db
