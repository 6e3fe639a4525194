/*
 * Keeps the people table, the manual links in media_people and the person assignments in
 * face_instances in step. Functions of one statement lock, run it and return; merge_people and
 * delete_person wrap theirs in a transaction, because faces and links must change together with
 * the person they name. The listing functions count or name people by media item, either in SQL or
 * by combining sorted rows in memory.
 */
#include "core/db/people_store.h"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/text.h"
#include "core/db/face_conditions.h"
#include "core/db_engine/id_lists.h"
#include "core/db/record_rows.h"

namespace sorvi::db {

// UNION drops items that occur on both sides: faces in items 4, 4 and 9 and a link to 9 give 4 and
// 9, a count of 2. The column order is the one person_count_row reads. The returned view points
// into a static string and stays valid after the call.
std::string_view people_with_counts_sql() {
  static const std::string sql = fmt::format(
      "SELECT p.id, p.display_name,\n"
      "              (SELECT COUNT(DISTINCT u.media_item_id) FROM (\n"
      "                  SELECT media_item_id FROM face_instances WHERE person_id = p.id\n"
      "                  AND {}\n"
      "                  UNION\n"
      "                  SELECT media_item_id FROM media_people WHERE person_id = p.id\n"
      "                ) u),\n"
      "              p.social_category\n"
      "              FROM people p ORDER BY p.display_name COLLATE NOCASE",
      kPlacedFaceSql);
  return sql;
}

Result<std::vector<PersonSummary>> list_people_with_counts(CatalogDb& db) {
  auto connection = db.lock();
  Result<Statement> select = connection->query(people_with_counts_sql());
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, person_count_row);
}

// Reads links and people under one hold of the lock, then computes each count in memory instead of
// in a subquery per person.
Result<std::vector<PersonSummary>> list_people_with_counts(
    CatalogDb& db, const std::map<std::int64_t, std::vector<std::int64_t>>& face_media) {
  auto connection = db.lock();
  // The order by person_id is a precondition of the equal_range below, which finds a person's
  // links by binary search.
  Result<Statement> links = connection->query(
      "SELECT person_id, media_item_id FROM media_people ORDER BY person_id, media_item_id");
  if (!links) return fail(std::move(links.error()));
  using Link = std::pair<std::int64_t, std::int64_t>;  // person, media item
  Result<std::vector<Link>> linked = collect_rows(*links, [](const Statement& row) -> Result<Link> {
    Link link;
    ColumnReader r(row);
    r.read(link.first, &Statement::column_int);
    r.read(link.second, &Statement::column_int);
    return r.finish(std::move(link));
  });
  if (!linked) return fail(std::move(linked.error()));
  // The literal 0 fills the count column so that person_count_row can read these rows too; the
  // real count replaces it in the loop.
  Result<Statement> select = connection->query(
      "SELECT id, display_name, 0, social_category FROM people "
      "ORDER BY display_name COLLATE NOCASE");
  if (!select) return fail(std::move(select.error()));
  Result<std::vector<PersonSummary>> people = collect_rows(*select, person_count_row);
  if (!people) return fail(std::move(people.error()));
  // Gives the reference below something lasting to bind to when a person has no placed faces, so
  // no vector is copied.
  static const std::vector<std::int64_t> kNone;
  for (PersonSummary& person : *people) {
    const auto faces = face_media.find(person.id);
    const std::vector<std::int64_t>& in_faces = faces == face_media.end() ? kNone : faces->second;
    // The items that show the person either way, each once (a link is there once).
    const auto [from, to] = std::ranges::equal_range(*linked, person.id, {}, &Link::first);
    // Each face item counts once, plus the links whose item is not among them. Face items 4 and 9
    // with links to 9 and 12 give 2 + 1 = 3. The binary search needs the face items in ascending
    // order, and taking their size as a count needs them without repeats.
    person.face_count = static_cast<std::int64_t>(in_faces.size()) +
                        std::count_if(from, to, [&](const auto& link) {
                          return !std::ranges::binary_search(in_faces, link.second);
                        });
  }
  return people;
}

Result<std::optional<std::int64_t>> find_person_by_name(CatalogDb& db, std::string_view name) {
  auto connection = db.lock();
  // SQLite's own lower() folds ASCII letters only, so names that differ in the case of an accented
  // letter do not match.
  Result<Statement> select = connection->query(
      "SELECT id FROM people WHERE lower(display_name) = lower(?1) LIMIT 1", name);
  if (!select) return fail(std::move(select.error()));
  return first_row(*select, int_row);
}

Result<std::int64_t> insert_person(CatalogDb& db, std::string_view display_name) {
  auto connection = db.lock();
  Status inserted =
      connection->execute("INSERT INTO people (display_name) VALUES (?1)", display_name);
  if (!inserted) return fail(std::move(inserted.error()));
  // The rowid belongs to the connection, so it is read under the same lock as the insert; after a
  // release, another insert could have replaced it.
  return connection->last_insert_rowid();
}

Status merge_people(CatalogDb& db, std::int64_t keep_id, std::int64_t remove_id) {
  // Without this return, equal ids would run through the steps below and delete the person's links
  // and then the person.
  if (keep_id == remove_id) return {};
  auto connection = db.lock();
  // Declared after the lock, so it is destroyed before the lock is released. The early returns
  // below leave without reaching commit.
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  if (Status moved = connection->execute(
          "UPDATE face_instances SET person_id = ?1 WHERE person_id = ?2", keep_id, remove_id);
      !moved) {
    return moved;
  }
  // Copying rather than updating lets OR IGNORE pass over items both people are linked to: if both
  // have item 7, the kept person's row stays and the other goes with the delete below. OR IGNORE
  // does not cover foreign-key errors, so an unknown keep id still fails here.
  if (Status copied = connection->execute(
          "INSERT OR IGNORE INTO media_people (media_item_id, person_id)\n"
          "              SELECT media_item_id, ?1 FROM media_people WHERE person_id = ?2",
          keep_id, remove_id);
      !copied) {
    return copied;
  }
  if (Status unlinked =
          connection->execute("DELETE FROM media_people WHERE person_id = ?1", remove_id);
      !unlinked) {
    return unlinked;
  }
  // Comes last, when no face or link names the person any more.
  if (Status deleted = connection->execute("DELETE FROM people WHERE id = ?1", remove_id);
      !deleted) {
    return deleted;
  }
  return transaction->commit();
}

Status delete_person(CatalogDb& db, std::int64_t person_id) {
  auto connection = db.lock();
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  // The confidence is cleared together with the person it was a match for. This must precede the
  // delete, while the faces can still be found by person_id. No statement here touches
  // media_people, so the removal of the links rests on the schema.
  if (Status cleared = connection->execute(
          "UPDATE face_instances SET person_id = NULL, match_confidence = NULL WHERE person_id = ?1",
          person_id);
      !cleared) {
    return cleared;
  }
  if (Status deleted = connection->execute("DELETE FROM people WHERE id = ?1", person_id);
      !deleted) {
    return deleted;
  }
  return transaction->commit();
}

Result<std::optional<std::int64_t>> get_person_cover(CatalogDb& db, std::int64_t person_id) {
  auto connection = db.lock();
  Result<Statement> select =
      connection->query("SELECT cover_media_item_id FROM people WHERE id = ?1", person_id);
  if (!select) return fail(std::move(select.error()));
  // The outer optional is empty when no person has the id, the inner one when the cover column is
  // NULL; value_or folds both into none.
  Result<std::optional<std::optional<std::int64_t>>> cover =
      first_row(*select, [](const Statement& row) { return row.column_optional_int(0); });
  if (!cover) return fail(std::move(cover.error()));
  return cover->value_or(std::nullopt);
}

Status set_person_cover(CatalogDb& db, std::int64_t person_id,
                        std::optional<std::int64_t> media_item_id) {
  return db.lock()->execute("UPDATE people SET cover_media_item_id = ?1 WHERE id = ?2",
                            media_item_id, person_id);
}

Status rename_person(CatalogDb& db, std::int64_t person_id, std::string_view name) {
  return db.lock()->execute("UPDATE people SET display_name = ?1 WHERE id = ?2", name, person_id);
}

Status set_person_social_category(CatalogDb& db, std::int64_t person_id,
                                  std::optional<std::string_view> category) {
  return db.lock()->execute("UPDATE people SET social_category = ?1 WHERE id = ?2", category,
                            person_id);
}

Status add_media_person_link(CatalogDb& db, std::int64_t media_item_id, std::int64_t person_id) {
  // OR IGNORE makes linking twice succeed without a second row, while a foreign-key error still
  // comes through.
  return db.lock()->execute(
      "INSERT OR IGNORE INTO media_people (media_item_id, person_id) VALUES (?1, ?2)",
      media_item_id, person_id);
}

Status remove_media_person_link(CatalogDb& db, std::int64_t media_item_id, std::int64_t person_id) {
  return db.lock()->execute(
      "DELETE FROM media_people WHERE media_item_id = ?1 AND person_id = ?2", media_item_id,
      person_id);
}

Result<std::vector<ManualPersonLink>> list_manual_people_for_media(CatalogDb& db,
                                                                   std::int64_t media_item_id) {
  auto connection = db.lock();
  Result<Statement> select = connection->query(
      "SELECT mp.person_id, p.display_name FROM media_people mp JOIN people p ON p.id = "
      "mp.person_id WHERE mp.media_item_id = ?1 ORDER BY p.display_name COLLATE NOCASE",
      media_item_id);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, manual_person_row);
}

Result<std::map<std::int64_t, std::string>> person_names_by_media(
    CatalogDb& db, const std::vector<std::int64_t>& media_item_ids) {
  // The set drops repeats: three faces of Ana in one item give her name once. Two different people
  // with exactly the same name also show as one.
  std::map<std::int64_t, std::set<std::string>> names;
  if (media_item_ids.empty()) return std::map<std::int64_t, std::string>();
  const std::vector<std::int64_t> ids = distinct_sorted(media_item_ids);
  {
    // The lock covers the reads only; the sorting and joining below work on copied names after it
    // is released.
    auto connection = db.lock();
    for (std::span<const std::int64_t> chunk : chunks_of(ids)) {
      Result<Statement> select = prepare_with_list(
          *connection,
          fmt::format("SELECT f.media_item_id, p.display_name FROM face_instances f INNER JOIN "
                      "people p ON p.id = f.person_id WHERE f.media_item_id IN ({}) AND {}",
                      placeholders(chunk.size()), placed_face_sql("f")),
          chunk);
      if (!select) return fail(std::move(select.error()));
      Result<std::vector<std::pair<std::int64_t, std::string>>> rows =
          collect_rows(*select, id_text_row);
      if (!rows) return fail(std::move(rows.error()));
      // An item enters the map only when a row names it, so an item without named faces has no
      // entry rather than an empty text.
      for (auto& [media_id, name] : *rows) names[media_id].insert(std::move(name));
    }
  }
  std::map<std::int64_t, std::string> joined;
  for (auto& [media_id, set] : names) {
    // The lower-case form is only the sort key; the name is shown as stored. By bytes alone "Zoe"
    // would come before "ana"; by these keys "ana" comes first.
    std::vector<std::pair<std::string, std::string>> by_lower;
    for (const std::string& name : set) by_lower.emplace_back(to_lower(name), name);
    // The stable sort keeps names of equal lower-case forms in byte order.
    std::stable_sort(by_lower.begin(), by_lower.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> ordered;
    for (auto& entry : by_lower) ordered.push_back(std::move(entry.second));
    joined.emplace(media_id, fmt::format("{}", fmt::join(ordered, ", ")));
  }
  return joined;
}

}  // namespace sorvi::db
