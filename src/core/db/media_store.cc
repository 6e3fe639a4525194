/*
 * Writes media_items rows and reads single ones back. The plain write, the rewrite tied to an id
 * and path, and the indexing write all meet in upsert_on, whose conflict clause settles column by
 * column what an existing row keeps and which then looks up the row's id. The indexing write adds
 * further updates after it in the same transaction, while seeding has a shorter statement of its
 * own. upsert_on takes a Connection and no lock, so its callers hold the lock across the whole
 * call.
 */
#include "core/db/media_store.h"

#include <fmt/format.h>

#include "core/db/archived_media.h"
#include "core/db/look_signatures.h"
#include "core/db/media_columns.h"
#include "core/db/retired_media_ids.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

namespace {

// Both inserts give a new row an id no row set aside or removed held
// (retired_media_ids.h).
constexpr std::string_view kUpsert = R"(INSERT INTO media_items (
    id, file_path, file_name, file_size, file_hash, media_type, width, height, captured_at,
    gps_lat, gps_lon, camera_make, camera_model, lens, iso, aperture, shutter_speed,
    focal_length, duration_secs, thumbnail_path, phash, blur_score, aesthetic_score,
    scene_tags, indoor_outdoor, face_count, transcript, place_country, place_city,
    modified_at, is_protected, curation_label, cleanup_reviewed_at, capture_kind,
    blur_score_version, video_time_version, dated_by_file_time
) VALUES ({}, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17,
    ?18, stored_data_file(?19), ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, ?33, ?34, ?35,
    COALESCE(?38, 0))
ON CONFLICT(file_path) DO UPDATE SET
    file_name=excluded.file_name,
    file_size=excluded.file_size,
    file_hash=COALESCE(excluded.file_hash, file_hash),
    media_type=excluded.media_type,
    width=excluded.width,
    height=excluded.height,
    captured_at=CASE WHEN ?37 AND excluded.file_hash = file_hash
                     THEN COALESCE(captured_at, excluded.captured_at)
                     ELSE COALESCE(excluded.captured_at, captured_at) END,
    dated_by_file_time=CASE WHEN ?37 AND excluded.file_hash = file_hash AND captured_at IS NOT NULL
                            THEN dated_by_file_time
                            ELSE COALESCE(?38, dated_by_file_time) END,
    gps_lat=COALESCE(excluded.gps_lat, gps_lat),
    gps_lon=COALESCE(excluded.gps_lon, gps_lon),
    camera_make=COALESCE(excluded.camera_make, camera_make),
    camera_model=COALESCE(excluded.camera_model, camera_model),
    lens=COALESCE(excluded.lens, lens),
    iso=COALESCE(excluded.iso, iso),
    aperture=COALESCE(excluded.aperture, aperture),
    shutter_speed=COALESCE(excluded.shutter_speed, shutter_speed),
    focal_length=COALESCE(excluded.focal_length, focal_length),
    duration_secs=COALESCE(excluded.duration_secs, duration_secs),
    thumbnail_path=COALESCE(excluded.thumbnail_path, thumbnail_path),
    phash=COALESCE(excluded.phash, phash),
    blur_score=COALESCE(excluded.blur_score, blur_score),
    blur_score_version=COALESCE(excluded.blur_score_version, blur_score_version),
    video_time_version=COALESCE(excluded.video_time_version, video_time_version),
    aesthetic_score=COALESCE(excluded.aesthetic_score, aesthetic_score),
    scene_tags=COALESCE(excluded.scene_tags, scene_tags),
    indoor_outdoor=COALESCE(excluded.indoor_outdoor, indoor_outdoor),
    face_count=COALESCE(excluded.face_count, face_count),
    transcript=COALESCE(excluded.transcript, transcript),
    place_country=COALESCE(excluded.place_country, place_country),
    place_city=COALESCE(excluded.place_city, place_city),
    modified_at=excluded.modified_at,
    curation_label=COALESCE(excluded.curation_label, curation_label),
    cleanup_reviewed_at=COALESCE(excluded.cleanup_reviewed_at, cleanup_reviewed_at),
    capture_kind=CASE WHEN capture_kind_by_hand = 1 OR (?36 AND excluded.file_hash = file_hash)
                      THEN capture_kind
                      ELSE COALESCE(NULLIF(TRIM(excluded.capture_kind), ''), capture_kind) END)";

// A new row's capture time is its file's time until indexing reads the file.
constexpr std::string_view kSeed = R"(INSERT INTO media_items (
    id, file_path, file_name, file_size, media_type, captured_at, modified_at, dated_by_file_time
) VALUES ({}, ?1, ?2, ?3, ?4, ?5, ?6, 1)
ON CONFLICT(file_path) DO UPDATE SET
    file_name=excluded.file_name,
    file_size=excluded.file_size,
    media_type=excluded.media_type,
    captured_at=COALESCE(media_items.captured_at, excluded.captured_at),
    modified_at=excluded.modified_at)";

// Built once, on the first call, and kept for the life of the program, so the returned reference
// stays valid. The {} in the VALUES list receives the id expression. The template goes through
// fmt, so a literal brace added to the SQL must be doubled.
const std::string& upsert_sql() {
  static const std::string sql = fmt::format(fmt::runtime(kUpsert), new_media_id_sql());
  return sql;
}

// Built once like upsert_sql, with the same id expression, so seeded and indexed rows draw their
// ids by one rule.
const std::string& seed_sql() {
  static const std::string sql = fmt::format(fmt::runtime(kSeed), new_media_id_sql());
  return sql;
}

// Reads one whole row by a column that identifies it. The column name is pasted into the SQL text,
// so it must be a fixed name from the code, never input; the key is bound as ?1. No matching row
// gives an empty optional, not an error.
template <class Key>
Result<std::optional<MediaItem>> get_media_item_where(CatalogDb& db, std::string_view column,
                                                      const Key& key) {
  auto connection = db.lock();
  Result<Statement> statement = connection->query(
      fmt::format("SELECT {} FROM media_items WHERE {} = ?1", kMediaColumns, column), key);
  if (!statement) return fail(std::move(statement.error()));
  return first_row(*statement, map_media_row);
}

// What an indexing write keeps of a row whose photo still has the content it had
// (the same content hash): bound as ?36 and ?37 of the upsert.
struct SameContentKeeps {
  // The stored capture kind: the analysis may have refined the one indexing gives.
  bool capture_kind = false;
  // The stored capture time, when the new one is only the file's time: a copy or a
  // touch of the file dates it anew, its picture is as old as before.
  bool captured_at = false;
};

// `dated_by_file_time`: whether the item's capture time is only its file's; none keeps
// what the row says (a new row: not).
Result<std::int64_t> upsert_on(Connection& connection, const MediaItem& item,
                               std::optional<int> video_time_version = std::nullopt,
                               SameContentKeeps keeps = {},
                               std::optional<bool> dated_by_file_time = std::nullopt) {
  // The arguments bind by position, ?1 to ?38, so a column added in the middle shifts every number
  // after it in kUpsert. ?36 and ?37 take effect only where the stored and new hashes are equal; a
  // NULL hash on either side equals nothing and falls to the ELSE branch. SQLite evaluates the SET
  // expressions against the row as it was, so the test of captured_at for dated_by_file_time sees
  // the old time, whatever the line above it assigns.
  Status upserted = connection.execute(
      upsert_sql(), item.file_path, item.file_name, item.file_size, item.file_hash, item.media_type,
      item.width, item.height, item.captured_at, item.gps_lat, item.gps_lon, item.camera_make,
      item.camera_model, item.lens, item.iso, item.aperture, item.shutter_speed, item.focal_length,
      item.duration_secs, item.thumbnail_path, item.phash, item.blur_score, item.aesthetic_score,
      item.scene_tags, item.indoor_outdoor, item.face_count, item.transcript, item.place_country,
      item.place_city, item.modified_at, item.is_protected, item.curation_label,
      item.cleanup_reviewed_at, item.capture_kind,
      // A score written now is one of the current measure.
      item.blur_score ? std::optional<int>(kBlurScoreVersion) : std::nullopt, video_time_version,
      keeps.capture_kind, keeps.captured_at, dated_by_file_time);
  if (!upserted) return fail(std::move(upserted.error()));
  // Looked up by path because that finds the row after an insert and after an update alike;
  // SQLite's last inserted rowid would not name an updated row.
  Result<Statement> select =
      connection.query("SELECT id FROM media_items WHERE file_path = ?1", item.file_path);
  if (!select) return fail(std::move(select.error()));
  Result<std::optional<std::int64_t>> id = first_row(*select, int_row);
  if (!id) return fail(std::move(id.error()));
  if (!*id) return fail("media row missing after upsert of {}", item.file_path);
  return **id;
}

}  // namespace

// Runs with upsert_on's defaults: no versions or flags are given, so a capture time or capture
// kind in the record replaces the stored one even when the content hash is unchanged.
Result<std::int64_t> upsert_media_item(CatalogDb& db, const MediaItem& item) {
  auto connection = db.lock();
  return upsert_on(*connection, item);
}

Result<bool> rewrite_media_item(CatalogDb& db, const MediaItem& item,
                                std::optional<std::string_view> embedding) {
  auto connection = db.lock();
  // The check and the write in one transaction: nothing moves the row in between.
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  {
    // Both id and path must match: the upsert goes by path alone, and without this check it would
    // insert a fresh row for a file that has since moved. The block also ends the SELECT before
    // the writes begin.
    Result<Statement> held = connection->query(
        "SELECT 1 FROM media_items WHERE id = ?1 AND file_path = ?2", item.id, item.file_path);
    if (!held) return fail(std::move(held.error()));
    Result<bool> found = held->step();
    if (!found) return fail(std::move(found.error()));
    // Nothing has been written at this point, so leaving without a commit loses nothing.
    if (!*found) return false;
  }
  // kUpsert does not name clip_embedding, so it needs an UPDATE of its own. Without an embedding
  // the stored one stays.
  if (embedding) {
    // The rest of the row is worth keeping even when the embedding cannot be written.
    (void)connection->execute("UPDATE media_items SET clip_embedding = ?1 WHERE id = ?2",
                              Blob{*embedding}, item.id);
  }
  // The check above showed that this path belongs to item.id, so the conflict branch updates that
  // very row. The id it returns is needed only for its error.
  Result<std::int64_t> id = upsert_on(*connection, item);
  if (!id) return fail(std::move(id.error()));
  if (Status committed = transaction->commit(); !committed)
    return fail(std::move(committed.error()));
  return true;
}

Result<std::int64_t> upsert_indexed_media_item(CatalogDb& db, const MediaItem& item,
                                               const IndexedExtras& extras) {
  auto connection = db.lock();
  // The scan writes its rows in batches, each in one transaction of its own.
  std::optional<Transaction> transaction;
  // Inside a caller's transaction none is begun here, and commit or rollback is left to the
  // caller. Otherwise a local one covers all the steps below, and an early return leaves it
  // uncommitted.
  if (!connection->in_transaction()) {
    Result<Transaction> begun = Transaction::begin(*connection);
    if (!begun) return fail(std::move(begun.error()));
    transaction.emplace(std::move(*begun));
  }
  // Take a stored capture time of 10:00 and a record dated 18:00 by its file's time. With equal
  // hashes the row keeps 10:00 and its stored flag; with different hashes it takes 18:00 and is
  // flagged as dated by file time. If the stored time is NULL, 18:00 is taken in both cases, flag
  // included.
  Result<std::int64_t> id =
      upsert_on(*connection, item,
                extras.recording_time_read ? std::optional<int>(kVideoTimeVersion) : std::nullopt,
                {.capture_kind = true, .captured_at = extras.dated_by_file_time},
                extras.dated_by_file_time);
  if (!id) return id;
  // Assigned outright, not through COALESCE: EXIF that was read and names no software clears an
  // older value.
  if (extras.software_read) {
    Status written = connection->execute("UPDATE media_items SET software = ?1 WHERE id = ?2",
                                          extras.software, *id);
    if (!written) return fail(std::move(written.error()));
  }
  // Both columns are overwritten on each indexing, NULL included, so a file that reads well again
  // loses its old failure. The values are bound in the order of their numbers, the id first, not
  // in the order the SQL text mentions them.
  if (Status noted = connection->execute(
          "UPDATE media_items SET read_failure = ?2, thumbnail_size = ?3 WHERE id = ?1", *id,
          extras.read_failure,
          item.thumbnail_path ? extras.thumbnail_size : std::optional<std::int64_t>());
      !noted) {
    return fail(std::move(noted.error()));
  }
  // Has to follow the upsert: a NULL in the record only makes its COALESCE keep the old thumbnail,
  // hash and score, so they are cleared here explicitly.
  if (extras.picture_unreadable) {
    Status dropped = connection->execute(
        "UPDATE media_items SET thumbnail_path = NULL, phash = NULL, blur_score = NULL, "
        "blur_score_version = NULL WHERE id = ?1",
        *id);
    if (!dropped) return fail(std::move(dropped.error()));
    dropped = connection->execute("DELETE FROM look_signatures WHERE media_item_id = ?1", *id);
    if (!dropped) return fail(std::move(dropped.error()));
  }
  // Without a hash or thumbnail in the record, the row may hold older ones that the upsert kept,
  // and a key built from the record would not describe them.
  if (extras.look && item.phash && item.thumbnail_path) {
    // The source as the row holds it now: the upsert wrote these three columns.
    const StoredLook look{*id, look_source_key(item.phash, item.modified_at, item.thumbnail_path),
                          std::string(*extras.look)};
    // The row is worth more than its look, which the next analysis can take again.
    (void)store_look_on(*connection, look);
  }
  // Empty when the caller's transaction was in use; the rows then become permanent with the
  // caller's commit.
  if (transaction) {
    if (Status committed = transaction->commit(); !committed) {
      return fail(std::move(committed.error()));
    }
  }
  return id;
}

Status seed_media_rows(CatalogDb& db, std::span<const MediaItem> items) {
  if (items.empty()) return {};
  auto connection = db.lock();
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  {
    // One prepared statement serves all the items, and the block releases it before the commit. A
    // path that occurs twice in the list updates the row its first occurrence wrote: name, size,
    // type and modification time come from the later item, a capture time already stored from the
    // earlier one.
    Result<Statement> seed = connection->prepare_cached(seed_sql());
    if (!seed) return fail(std::move(seed.error()));
    for (const MediaItem& item : items) {
      Status bound = seed->bind_all(item.file_path, item.file_name, item.file_size,
                                    item.media_type, item.captured_at, item.modified_at);
      // Returning from inside the loop skips the commit, so the items already run are not kept
      // either.
      if (!bound) return bound;
      if (Status done = seed->run(); !done) return done;
      // SQLite refuses new bindings on a statement that has run and not been reset, so the next
      // item depends on this.
      seed->reset();
    }
  }
  return transaction->commit();
}

Result<bool> store_place_names(CatalogDb& db, std::int64_t id, std::string_view file_path,
                               const std::optional<std::string>& country,
                               const std::optional<std::string>& city) {
  auto connection = db.lock();
  // Each name is settled on its own: a country given with no city replaces the country and leaves
  // the stored city.
  Status updated = connection->execute(
      "UPDATE media_items SET place_country = COALESCE(?3, place_country), "
      "place_city = COALESCE(?4, place_city) WHERE id = ?1 AND file_path = ?2",
      id, file_path, country, city);
  if (!updated) return fail(std::move(updated.error()));
  // SQLite counts the rows the WHERE clause matched, changed in value or not, so a matching row
  // gives true even when both names are none.
  return connection->changes() > 0;
}

Result<std::optional<MediaItem>> get_media_item_by_id(CatalogDb& db, std::int64_t id) {
  return get_media_item_where(db, "id", id);
}

Result<std::optional<bool>> is_dated_by_file_time(CatalogDb& db, std::int64_t id) {
  auto connection = db.lock();
  Result<Statement> row =
      connection->query("SELECT dated_by_file_time FROM media_items WHERE id = ?1", id);
  if (!row) return fail(std::move(row.error()));
  Result<bool> found = row->step();
  if (!found) return fail(std::move(found.error()));
  // No row is a different answer from a row that says no: the first is an empty optional, the
  // second an optional holding false.
  if (!*found) return std::optional<bool>();
  Result<std::int64_t> dated = row->column_int(0);
  if (!dated) return fail(std::move(dated.error()));
  return std::optional<bool>(*dated != 0);
}

Result<std::optional<MediaItem>> get_media_item_by_path(CatalogDb& db, std::string_view path) {
  return get_media_item_where(db, "file_path", path);
}

}  // namespace sorvi::db
