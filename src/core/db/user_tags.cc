/*
 * Adds, lists, suggests and removes the tags stored in the `tags` table under the key
 * 'sorvi_user'. Each public function holds the catalogue's lock for its database work, so an add's
 * search and insert, or an insert and the count read after it, cannot be split by another user of
 * that lock. Adding treats values that differ only in ASCII case as the same tag, and suggestions
 * merge them likewise.
 */
#include "core/db/user_tags.h"

#include "core/db_engine/id_lists.h"
#include "core/db_engine/like_pattern.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

namespace {

struct AddedTag {
  std::int64_t id = 0;
  bool is_new = false;
};

// Finds or inserts the item's tag. The caller must hold the lock across the call, since two
// callers searching at once could both find nothing and both insert.
Result<AddedTag> add_user_tag(Connection& connection, std::int64_t media_item_id,
                              std::string_view value) {
  {
    // NOCASE folds only A to Z: "Beach" finds "beach", but "É" does not find "é". Should several
    // rows match, the lowest id comes first.
    Result<Statement> existing = connection.query(
        "SELECT id FROM tags WHERE tag_key = 'sorvi_user' AND media_id = ?1 AND tag_value = ?2 "
        "COLLATE NOCASE ORDER BY id",
        media_item_id, value);
    if (!existing) return fail(std::move(existing.error()));
    Result<std::optional<std::int64_t>> id = first_row(*existing, int_row);
    if (!id) return fail(std::move(id.error()));
    // The stored row keeps its spelling; the new one is not written.
    if (*id) return AddedTag{**id, false};
  }
  Status inserted = connection.execute(
      "INSERT INTO tags (media_id, tag_key, tag_value, source, confidence)\n"
      "             VALUES (?1, 'sorvi_user', ?2, 'user', NULL)",
      media_item_id, value);
  if (!inserted) return fail(std::move(inserted.error()));
  // The row id belongs to the connection, so it must be read before any other insert there.
  return AddedTag{connection.last_insert_rowid(), true};
}

}  // namespace

Result<std::int64_t> add_sorvi_user_tag(CatalogDb& db, std::int64_t media_item_id,
                                        std::string_view value) {
  auto connection = db.lock();
  Result<AddedTag> tag = add_user_tag(*connection, media_item_id, value);
  if (!tag) return fail(std::move(tag.error()));
  return tag->id;
}

// One statement does the whole batch, so a failure adds no tags at all. With "beach" for ids 4, 4,
// 9 and 12, where 9 already has "Beach" and 12 is not in media_items, only item 4 gets a row and
// the result is 1.
Result<std::int64_t> add_sorvi_user_tag_to_items(CatalogDb& db,
                                                 std::span<const std::int64_t> media_item_ids,
                                                 std::string_view value) {
  auto connection = db.lock();
  Status inserted = connection->execute(
      "INSERT INTO tags (media_id, tag_key, tag_value, source, confidence)\n"
      "SELECT m.id, 'sorvi_user', ?2, 'user', NULL FROM media_items m\n"
      "WHERE m.id IN (SELECT value FROM json_each(?1))\n"
      "AND NOT EXISTS (SELECT 1 FROM tags t WHERE t.tag_key = 'sorvi_user' AND t.media_id = m.id\n"
      "                AND t.tag_value = ?2 COLLATE NOCASE)",
      json_id_array(media_item_ids), value);
  if (!inserted) return fail(std::move(inserted.error()));
  return connection->changes();
}

Result<std::vector<std::pair<std::int64_t, std::string>>> list_sorvi_user_tags(
    CatalogDb& db, std::int64_t media_item_id) {
  auto connection = db.lock();
  Result<Statement> select = connection->query(
      "SELECT id, tag_value FROM tags WHERE tag_key = 'sorvi_user' AND media_id = ?1 ORDER BY id",
      media_item_id);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, id_text_row);
}

// The key condition protects tags of other kinds: their ids, like unknown ones, delete nothing and
// still count as success.
Status remove_sorvi_user_tag(CatalogDb& db, std::int64_t tag_id) {
  return db.lock()->execute("DELETE FROM tags WHERE id = ?1 AND tag_key = 'sorvi_user'", tag_id);
}

// The inner query keeps the highest id of each spelling group, and the outer one fetches that
// row's text, newest first. Rows 3 "Beach", 5 "Dog" and 7 "beach" give "beach", then "Dog".
// Without a pattern the values are not filtered. SQLite reads a negative limit as no limit.
Result<std::vector<std::string>> list_sorvi_user_tag_suggestions(CatalogDb& db,
                                                                 std::string_view prefix,
                                                                 std::int64_t limit) {
  const std::optional<std::string> pattern = like_prefix_pattern(prefix);
  auto connection = db.lock();
  Result<Statement> select =
      pattern ? connection->query(
                    "SELECT t.tag_value FROM tags t INNER JOIN ( SELECT MAX(id) AS mx FROM tags "
                    "WHERE tag_key = 'sorvi_user' AND LOWER(tag_value) LIKE LOWER(?1) ESCAPE '\\' "
                    "GROUP BY LOWER(tag_value) ) g ON t.id = g.mx WHERE t.tag_key = 'sorvi_user' "
                    "ORDER BY g.mx DESC LIMIT ?2",
                    *pattern, limit)
              : connection->query(
                    "SELECT t.tag_value FROM tags t INNER JOIN ( SELECT MAX(id) AS mx FROM tags "
                    "WHERE tag_key = 'sorvi_user' GROUP BY LOWER(tag_value) ) g ON t.id = g.mx "
                    "WHERE t.tag_key = 'sorvi_user' ORDER BY g.mx DESC LIMIT ?1",
                    limit);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, text_row);
}

}  // namespace sorvi::db
