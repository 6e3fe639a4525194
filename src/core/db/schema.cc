#include "core/db/schema.h"

#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "base/json_codec.h"
#include "base/text.h"
#include "core/db/archived_media.h"
#include "core/db/capture_day.h"
#include "core/db/clip_embeddings.h"
#include "core/db_engine/data_files.h"
#include "core/db/face_conditions.h"
#include "core/db/face_embedding_stamps.h"
#include "core/db_engine/migration_step.h"
#include "core/db/catalogue_identity.h"
#include "core/db/grouping_inputs.h"
#include "core/db/retired_media_ids.h"
#include "core/db/placed_media.h"
#include "core/db/scene_label_index.h"
#include "core/db/search_index.h"
#include "records/media_item.h"

namespace sorvi::db {

namespace {

// The tables and indexes of the first catalogue shape, in creation order.
constexpr std::string_view kBatchA[] = {
    R"(CREATE TABLE IF NOT EXISTS media_items (
    id INTEGER PRIMARY KEY,
    file_path TEXT UNIQUE NOT NULL,
    file_name TEXT NOT NULL,
    file_size INTEGER,
    file_hash TEXT,
    media_type TEXT NOT NULL,
    width INTEGER,
    height INTEGER,
    captured_at TEXT,
    gps_lat REAL,
    gps_lon REAL,
    camera_make TEXT,
    camera_model TEXT,
    lens TEXT,
    iso INTEGER,
    aperture REAL,
    shutter_speed TEXT,
    focal_length REAL,
    duration_secs REAL,
    thumbnail_path TEXT,
    phash TEXT,
    blur_score REAL,
    aesthetic_score REAL,
    scene_tags TEXT,
    indoor_outdoor TEXT,
    clip_embedding BLOB,
    face_count INTEGER,
    transcript TEXT,
    indexed_at TEXT DEFAULT (datetime('now')),
    modified_at TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS scan_sessions (
    id INTEGER PRIMARY KEY,
    root_path TEXT NOT NULL,
    started_at TEXT,
    completed_at TEXT,
    total_files INTEGER,
    new_files INTEGER,
    status TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS tags (
    id INTEGER PRIMARY KEY,
    media_id INTEGER REFERENCES media_items(id),
    tag_key TEXT,
    tag_value TEXT,
    source TEXT,
    confidence REAL
))",
    R"(CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS library_roots (
    id INTEGER PRIMARY KEY,
    path TEXT UNIQUE NOT NULL,
    added_at TEXT DEFAULT (datetime('now'))
))",
    R"(CREATE TABLE IF NOT EXISTS operation_manifests (
    id TEXT PRIMARY KEY,
    created_at TEXT,
    json TEXT NOT NULL
))",
    "CREATE INDEX IF NOT EXISTS idx_media_captured ON media_items(captured_at);",
    "CREATE INDEX IF NOT EXISTS idx_media_phash ON media_items(phash);",
    "CREATE INDEX IF NOT EXISTS idx_media_hash ON media_items(file_hash);",
    "CREATE INDEX IF NOT EXISTS idx_media_camera ON media_items(camera_model);",
    "CREATE INDEX IF NOT EXISTS idx_media_io ON media_items(indoor_outdoor);",
    "CREATE INDEX IF NOT EXISTS idx_media_type ON media_items(media_type);",
    R"(CREATE TABLE IF NOT EXISTS people (
    id INTEGER PRIMARY KEY,
    display_name TEXT NOT NULL,
    created_at TEXT DEFAULT (datetime('now'))
))",
    R"(CREATE TABLE IF NOT EXISTS face_instances (
    id INTEGER PRIMARY KEY,
    media_item_id INTEGER NOT NULL REFERENCES media_items(id) ON DELETE CASCADE,
    bbox_json TEXT NOT NULL,
    embedding BLOB NOT NULL,
    person_id INTEGER REFERENCES people(id) ON DELETE SET NULL,
    match_confidence REAL,
    created_at TEXT DEFAULT (datetime('now'))
))",
    "CREATE INDEX IF NOT EXISTS idx_face_instances_media ON face_instances(media_item_id);",
    "CREATE INDEX IF NOT EXISTS idx_face_instances_person ON face_instances(person_id);",
};

struct ColumnAddition {
  std::string_view table;
  std::string_view column;
  std::string_view declaration;
};

// Columns that came after the first shape; each is added only where missing.
constexpr ColumnAddition kColumnAdditions[] = {
    {"media_items", "face_count", "INTEGER"},
    {"media_items", "transcript", "TEXT"},
    {"media_items", "place_country", "TEXT"},
    {"media_items", "place_city", "TEXT"},
    {"face_instances", "face_preview_path", "TEXT"},
    {"face_instances", "source_frame_secs", "REAL"},
    {"people", "cover_media_item_id", "INTEGER"},
    {"people", "social_category", "TEXT"},
    {"media_items", "is_protected", "INTEGER NOT NULL DEFAULT 0"},
    {"media_items", "curation_label", "TEXT"},
    {"media_items", "cleanup_reviewed_at", "INTEGER"},
    {"operation_manifests", "is_undone", "INTEGER NOT NULL DEFAULT 0"},
    {"media_items", "highlight_score", "REAL"},
    {"media_items", "is_duplicate_extra", "INTEGER NOT NULL DEFAULT 0"},
    {"media_items", "capture_kind", "TEXT NOT NULL DEFAULT 'camera'"},
};

// The newer tables; after the additions, as the last indexes use added columns.
constexpr std::string_view kBatchB[] = {
    R"(CREATE TABLE IF NOT EXISTS export_presets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    pattern TEXT NOT NULL,
    criteria_json TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS cleanup_progress (
    category TEXT PRIMARY KEY,
    reviewed_count INTEGER NOT NULL DEFAULT 0,
    archived_count INTEGER NOT NULL DEFAULT 0,
    last_at INTEGER
))",
    R"(CREATE TABLE IF NOT EXISTS recipe_runs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    recipe_id TEXT NOT NULL,
    started_at INTEGER NOT NULL,
    finished_at INTEGER,
    ok INTEGER NOT NULL DEFAULT 0,
    detail TEXT,
    affected_count INTEGER NOT NULL DEFAULT 0
))",
    R"(CREATE TABLE IF NOT EXISTS place_geocode_cache (
    place_key TEXT PRIMARY KEY,
    lat REAL NOT NULL,
    lon REAL NOT NULL,
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
))",
    R"(CREATE TABLE IF NOT EXISTS reverse_geocode_cache (
    coord_key TEXT PRIMARY KEY,
    country TEXT NOT NULL DEFAULT '',
    city TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
))",
    R"(CREATE TABLE IF NOT EXISTS memory_bucket_covers (
    bucket_id TEXT PRIMARY KEY,
    cover_media_id INTEGER REFERENCES media_items(id) ON DELETE SET NULL
))",
    R"(CREATE TABLE IF NOT EXISTS media_people (
    media_item_id INTEGER NOT NULL REFERENCES media_items(id) ON DELETE CASCADE,
    person_id INTEGER NOT NULL REFERENCES people(id) ON DELETE CASCADE,
    created_at TEXT DEFAULT (datetime('now')),
    PRIMARY KEY (media_item_id, person_id)
))",
    "CREATE INDEX IF NOT EXISTS idx_media_people_person ON media_people(person_id);",
    "CREATE INDEX IF NOT EXISTS idx_media_capture_kind ON media_items(capture_kind);",
    "CREATE INDEX IF NOT EXISTS idx_media_place_country ON media_items(place_country);",
    "CREATE INDEX IF NOT EXISTS idx_media_place_city ON media_items(place_city);",
    // Indexes that keep the library's queries quick at 100,000 items. Tags are deleted
    // and listed per media item and filtered by user tag value.
    "CREATE INDEX IF NOT EXISTS idx_tags_media ON tags(media_id);",
    "CREATE INDEX IF NOT EXISTS idx_tags_key_value ON tags(tag_key, tag_value);",
};

// Indexes that serve the library filter and whose definition has grown since the
// first builds: a catalogue whose index of that name has another definition gets it
// rebuilt when it is opened.
struct FilterIndex {
  std::string_view name;
  std::string_view table;  // not created while the table is missing
  std::string definition;  // what follows "CREATE INDEX name "
};

std::vector<FilterIndex> filter_indexes() {
  return {
      // Newest-first pages read this order directly, backwards, and stop after their page
      // instead of sorting the whole library. The scene labels ride along so that a label
      // filter is tested on the index alone, without a row lookup per item it rejects.
      // The key grows as a scan adds rows in date order, so each new entry lands at the
      // end and its pages fill up; keyed newest first, each went to the front, and every
      // page split left two half-empty pages behind (a tenth of a gigabyte at a million
      // items).
      {"idx_media_newest", "media_items",
       "ON media_items((captured_at IS NULL) DESC, captured_at, id DESC, scene_tags)"},
      // A capture-day range is read from this index alone: a page of a year holds the
      // columns the newest-first order and the usual conditions (media type, excluded
      // capture kinds) need, and the columns the day is made of, so the year's rows are
      // ranked without reading one of them (media_queries.cc); whether the capture time
      // is only the file's rides along for the calendar without the file-time fallback.
      {"idx_media_capture_day", "media_items",
       fmt::format("ON media_items({}, media_type, capture_kind, captured_at, modified_at, "
                   "dated_by_file_time)",
                   kCaptureDaySql)},
      // The library grid's months: their counts are read from this index alone (the
      // columns of the usual conditions ride along), and one month's page is found
      // without reading the rest of the library.
      {"idx_media_month", "media_items",
       fmt::format("ON media_items({}, captured_at, capture_kind, media_type)", kCaptureMonthSql)},
      // A place compared without case, its rows newest first: a page of one country or
      // city is read in order, backwards, and ends after its last row. Keyed by growing
      // time for the reason of idx_media_newest.
      {"idx_media_place_country_nocase", "media_items",
       "ON media_items(place_country COLLATE NOCASE, (captured_at IS NULL) DESC, captured_at, "
       "id DESC) WHERE place_country IS NOT NULL"},
      {"idx_media_place_city_nocase", "media_items",
       "ON media_items(place_city COLLATE NOCASE, (captured_at IS NULL) DESC, captured_at, "
       "id DESC) WHERE place_city IS NOT NULL"},
  };
}

// Names of indexes that earlier builds made and the current ones replace.
constexpr std::string_view kSupersededIndexes[] = {
    // The capture day over the bare time text, which refused any row whose time is the
    // text "now" (capture_day.h).
    "idx_media_day",
};

// Indexes that keep the figures of the whole library quick at a million items, made
// for every file that lacks them: the blurry photos are counted from a range of
// scores, the items with faces from their own short index, the folder groups from
// their paths, and everything about places
// (the home screen's ranking, the memories' places, counter and map, the trips) is read
// from the placed items' index (placed_media.h).
std::vector<std::string> figure_indexes() {
  return {
      "CREATE INDEX IF NOT EXISTS idx_media_photo_blur ON media_items(blur_score) "
      "WHERE media_type = 'photo'",
      "CREATE INDEX IF NOT EXISTS idx_media_with_faces ON media_items(capture_kind, media_type) "
      "WHERE face_count > 0",
      // The folders view counts its groups from the paths, capture kinds and types and
      // ranks their first items by capture time, a tenth of the size of the rows, in path
      // order, so a group's rows come together (media_folder_groups.cc).
      "CREATE INDEX IF NOT EXISTS idx_media_folder_rows ON media_items(file_path, capture_kind, "
      "media_type, captured_at)",
      // A search's matches are counted by month from their ids alone: each id is looked
      // up here, a twelfth of the size of the rows, not in the row itself (grid_queries.cc).
      "CREATE INDEX IF NOT EXISTS idx_media_id_month ON media_items(id, captured_at, media_type)",
      fmt::format("CREATE INDEX IF NOT EXISTS idx_media_placed ON media_items(place_city, "
                  "place_country, gps_lat, gps_lon, capture_kind, media_type, captured_at, "
                  "face_count) WHERE {}",
                  kPlacedMediaSql),
  };
}

// Version 3: the looks that near-duplicate grouping takes of thumbnails, kept between
// analyses (look_signatures.h).
constexpr std::string_view kLookSignatures = R"(CREATE TABLE IF NOT EXISTS look_signatures (
    media_item_id INTEGER PRIMARY KEY REFERENCES media_items(id) ON DELETE CASCADE,
    source TEXT NOT NULL,
    signature BLOB NOT NULL
))";

Status run_all(Connection& connection, std::span<const std::string_view> statements) {
  for (std::string_view sql : statements) {
    if (Status done = connection.exec(sql); !done) return done;
  }
  return {};
}

Result<int> read_user_version(Connection& connection) {
  Result<Statement> statement = connection.prepare("PRAGMA user_version");
  if (!statement) return fail(std::move(statement.error()));
  Result<bool> row = statement->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return 0;
  Result<std::int64_t> version = statement->column_int(0);
  if (!version) return fail(std::move(version.error()));
  // The pragma holds a signed 32-bit value.
  return static_cast<int>(*version);
}

// The text SQLite keeps in sqlite_master for a table or index; none when there is no
// such object.
Result<std::optional<std::string>> stored_definition(Connection& connection,
                                                     std::string_view type,
                                                     std::string_view name) {
  Result<Statement> select =
      connection.query("SELECT sql FROM sqlite_master WHERE type = ?1 AND name = ?2", type, name);
  if (!select) return fail(std::move(select.error()));
  Result<bool> found = select->step();
  if (!found) return fail(std::move(found.error()));
  if (!*found) return std::optional<std::string>();
  Result<std::string> sql = select->column_text(0);
  if (!sql) return fail(std::move(sql.error()));
  return std::optional<std::string>(std::move(*sql));
}

// Drops the superseded indexes and makes each filter index match its definition. An
// index is rebuilt only when its stored text differs, so an open of a current file
// changes nothing; a rebuilt index gets its planner statistics at once, so the first
// queries already know what it is worth.
Status keep_filter_indexes_current(Connection& connection) {
  for (std::string_view name : kSupersededIndexes) {
    if (Status dropped = connection.exec(fmt::format("DROP INDEX IF EXISTS {}", name)); !dropped) {
      return dropped;
    }
  }
  for (const FilterIndex& index : filter_indexes()) {
    const std::string wanted = fmt::format("CREATE INDEX {} {}", index.name, index.definition);
    bool existed = false;  // as the last look found it
    bool rebuilt = false;
    Status kept = migration_step(
        connection,
        [&](Connection& c) -> Result<bool> {
          Result<std::optional<std::string>> table = stored_definition(c, "table", index.table);
          if (!table) return fail(std::move(table.error()));
          if (!*table) return false;
          Result<std::optional<std::string>> stored = stored_definition(c, "index", index.name);
          if (!stored) return fail(std::move(stored.error()));
          existed = stored->has_value();
          return *stored != wanted;
        },
        [&](Connection& c) -> Status {
          if (existed) {
            if (Status dropped = c.exec(fmt::format("DROP INDEX {}", index.name)); !dropped) {
              return dropped;
            }
          }
          rebuilt = existed;
          return c.exec(wanted);
        });
    if (!kept) return kept;
    // Statistics only steer plans: a failure leaves the planner's guesses, never a
    // failed open.
    if (rebuilt) (void)connection.exec(fmt::format("ANALYZE {}", index.name));
  }
  return {};
}

Status create_version_1(Connection& connection) {
  if (Status done = run_all(connection, kBatchA); !done) return done;
  for (const ColumnAddition& addition : kColumnAdditions) {
    Status added =
        add_column_if_missing(connection, addition.table, addition.column, addition.declaration);
    if (!added) return added;
  }
  if (Status done = run_all(connection, kBatchB); !done) return done;
  return connection.exec("PRAGMA user_version = 1");
}

// Safe to repeat: the column and the index are made once, and a withdrawn score is
// never unmarked again.
Status withdraw_unversioned_blur_scores(Connection& connection) {
  Status added = add_column_if_missing(connection, "media_items", "blur_score_version", "INTEGER");
  if (!added) return added;
  Status indexed = connection.exec(
      "CREATE INDEX IF NOT EXISTS idx_media_blur_unversioned ON media_items(id) "
      "WHERE blur_score IS NOT NULL AND blur_score_version IS NULL");
  if (!indexed) return indexed;
  // Scores of measure 2 are on the current scale: they count until the next scan measures
  // them again (row_freshness.h). A measure on another scale withdraws them here.
  static_assert(kBlurScoreVersion == 3, "a new measure decides what becomes of earlier scores");
  constexpr std::string_view kUnversioned =
      "blur_score IS NOT NULL AND blur_score_version IS NULL";
  // Looked for first: an update takes the write lock even when it changes no row, and
  // an open that finds nothing to change must write nothing. Both read the partial
  // index by name: left to itself the planner may read every row of the library to find
  // none, at every open, where the index, empty once the scores are withdrawn, answers
  // at once.
  Result<Statement> any = connection.prepare(fmt::format(
      "SELECT 1 FROM media_items INDEXED BY idx_media_blur_unversioned WHERE {} LIMIT 1",
      kUnversioned));
  if (!any) return fail(std::move(any.error()));
  Result<bool> found = any->step();
  if (!found) return fail(std::move(found.error()));
  if (!*found) return {};
  any->reset();
  return connection.exec(fmt::format(
      "UPDATE media_items SET blur_score = NULL, blur_score_version = 1 WHERE id IN (SELECT id "
      "FROM media_items INDEXED BY idx_media_blur_unversioned WHERE {})",
      kUnversioned));
}
// Safe to repeat. The column comes without a value for every row, so each video
// catalogued before is marked as dated without its recording time, and is read again
// by the next scan (row_freshness.h).
Status mark_videos_without_recording_time(Connection& connection) {
  return add_column_if_missing(connection, "media_items", "video_time_version", "INTEGER");
}

// Safe to repeat. Faces found before the column came have none: they count as found in
// the picture their item shows now.
Status record_pictures_of_faces(Connection& connection) {
  // The look is over before the step begins: a statement left stepping would hold a
  // read open, and a write begun on top of it cannot wait for another opener's.
  Result<bool> exists = has_schema_object(connection, "table", "face_instances");
  if (!exists) return fail(std::move(exists.error()));
  // A file whose tables a newer build made has it; one without the table has no faces.
  if (!*exists) return {};
  return add_column_if_missing(connection, "face_instances", "picture_key", "TEXT");
}

// Safe to repeat. The column comes without a value for every row: a scan records the
// device of each file it finds (file_devices.h).
Status add_file_devices(Connection& connection) {
  return add_column_if_missing(connection, "media_items", "file_device", "INTEGER");
}

// Safe to repeat. Whether a row's capture time is only its file's time (media_store.h).
// Rows catalogued before the column came are marked by what indexing leaves in that
// case, the capture time equal to the file time byte for byte (both are the same text
// of the same second); the column and its marks come in one transaction. A partial
// index finds the marked rows, so counting them reads only them.
Status mark_rows_dated_by_file_time(Connection& connection) {
  const std::string marks[] = {
      "UPDATE media_items SET dated_by_file_time = 1 WHERE captured_at = modified_at"};
  Status added = add_column_if_missing(connection, "media_items", "dated_by_file_time",
                                       "INTEGER NOT NULL DEFAULT 0", marks);
  if (!added) return added;
  return connection.exec(
      "CREATE INDEX IF NOT EXISTS idx_media_dated_by_file ON media_items(id) "
      "WHERE dated_by_file_time = 1");
}

// Safe to repeat. The software a photo's EXIF names (media_store.h), which tells an
// editor's file from a camera's. Rows catalogued before have none until their file is
// indexed again: the analysis then knows of no editor, as before the column came.
Status add_edit_software(Connection& connection) {
  return add_column_if_missing(connection, "media_items", "software", "TEXT");
}

// Safe to repeat. A capture kind the user chose stays through every later indexing and
// analysis of the file (media_store.h). Rows edited by hand before the column came, whose
// modified_at is still the stamp a hand edit leaves (row_freshness.h), count as chosen:
// their kind is the user's, or one the user saw while editing the row and left as it
// was. The column and its marks come in one transaction, so the marking is never
// skipped by an open that finds the column already there.
Status keep_hand_set_capture_kinds(Connection& connection) {
  const std::string marks[] = {
      "UPDATE media_items SET capture_kind_by_hand = 1 WHERE modified_at GLOB "
      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'"};
  return add_column_if_missing(connection, "media_items", "capture_kind_by_hand",
                               "INTEGER NOT NULL DEFAULT 0", marks);
}

// Safe to repeat. Every screen's start lists the people with the number of items each
// is found in: from this index alone, instead of one face row (with its embedding,
// kilobytes) per face to learn its item (people_store.h). The index holds the column of
// its own condition too: SQLite reads a column the query tests from the row unless the
// index holds it, even where the index's condition already settles the test.
Status index_people_by_their_items(Connection& connection) {
  Result<bool> placed = has_column(connection, "face_instances", "outside_picture");
  if (!placed) return fail(std::move(placed.error()));
  if (!*placed) return {};
  return connection.exec(fmt::format(
      "CREATE INDEX IF NOT EXISTS idx_face_instances_person_media ON face_instances(person_id, "
      "media_item_id, outside_picture) WHERE {}",
      kPlacedFaceSql));
}

// Safe to repeat. The people screen counts the placed faces that wait for a name from
// this index alone (people_figures.cc), instead of one face row (with its embedding,
// kilobytes) per face to learn its detection score. It holds the columns of its own
// condition for the reason above; it is read only where a query names it, so the
// queries that walk those faces in id order keep their own index.
Status index_faces_waiting_for_names(Connection& connection) {
  Result<bool> placed = has_column(connection, "face_instances", "outside_picture");
  if (!placed) return fail(std::move(placed.error()));
  Result<bool> scored = has_column(connection, "face_instances", "detection_score");
  if (!scored) return fail(std::move(scored.error()));
  if (!*placed || !*scored) return {};
  return connection.exec(fmt::format(
      "CREATE INDEX IF NOT EXISTS {} ON face_instances(detection_score, person_id, "
      "outside_picture) WHERE person_id IS NULL AND {}",
      kWaitingFacesIndex, kPlacedFaceSql));
}

// Safe to repeat. The clean-up's large videos, which every start of the interface
// counts, from the videos' sizes alone instead of every video's row
// (cleanup_totals.cc). A file whose table lacks a column the index names is left
// without it.
Status index_video_sizes(Connection& connection) {
  for (const std::string_view column : {"file_size", "duration_secs", "is_protected"}) {
    Result<bool> present = has_column(connection, "media_items", column);
    if (!present) return fail(std::move(present.error()));
    if (!*present) return {};
  }
  return connection.exec(
      "CREATE INDEX IF NOT EXISTS idx_media_video_sizes ON media_items(file_size, duration_secs, "
      "is_protected, media_type) WHERE media_type = 'video'");
}

// Safe to repeat. Why a file could not be read (read_failures.h); rows catalogued
// before the column came have none until they are indexed again. The partial index
// holds only the failures, so listing them reads nothing else.
Status add_read_failures(Connection& connection) {
  Status added = add_column_if_missing(connection, "media_items", "read_failure", "TEXT");
  if (!added) return added;
  return connection.exec(
      "CREATE INDEX IF NOT EXISTS idx_media_read_failure ON media_items(file_path) "
      "WHERE read_failure IS NOT NULL");
}

// Safe to repeat. Thumbnails are recorded relative to the data folder (data_files.h);
// rows written before record the whole path, under whatever folder the data folder was
// then. Each such path whose file lies in a folder named "thumbs", the only place
// indexing writes them, becomes "thumbs/<name>" here, once: a data folder moved or
// restored elsewhere then finds them in its own "thumbs". Any other whole path is read
// as it stands. A partial index holds the whole paths, so an open that finds none reads
// nothing and writes nothing.
Status record_thumbnails_in_data_folder(Connection& connection) {
  Status indexed = connection.exec(
      "CREATE INDEX IF NOT EXISTS idx_media_thumbnail_whole ON media_items(id) "
      "WHERE substr(thumbnail_path, 1, 1) = '/'");
  if (!indexed) return indexed;
  Result<Statement> whole = connection.prepare(
      "SELECT id, thumbnail_path FROM media_items INDEXED BY idx_media_thumbnail_whole "
      "WHERE substr(thumbnail_path, 1, 1) = '/'");
  if (!whole) return fail(std::move(whole.error()));
  std::vector<std::pair<std::int64_t, std::string>> moved;
  for (;;) {
    Result<bool> row = whole->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    Result<std::int64_t> id = whole->column_int(0);
    Result<std::string> path = whole->column_text(1);
    if (!id) return fail(std::move(id.error()));
    if (!path) return fail(std::move(path.error()));
    if (std::optional<std::string> relative = thumbnail_in_data_folder(*path)) {
      moved.emplace_back(*id, std::move(*relative));
    }
  }
  whole->reset();
  if (moved.empty()) return {};
  Result<Transaction> transaction = Transaction::begin(connection);
  if (!transaction) return fail(std::move(transaction.error()));
  for (const auto& [id, relative] : moved) {
    Status written =
        connection.execute("UPDATE media_items SET thumbnail_path = ?2 WHERE id = ?1", id, relative);
    if (!written) return written;
  }
  return transaction->commit();
}

// The label list with each label lower-cased (full Unicode) and repeats dropped, the
// first kept; none when the text is no JSON array (left as it is).
std::optional<std::string> lower_cased_labels(std::string_view scene_tags) {
  Result<Json> parsed = parse_json_text(scene_tags);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  Json kept = Json::array();
  std::unordered_set<std::string> seen;
  for (Json element : *parsed) {
    if (element.is_object() && element.contains("label") && element["label"].is_string()) {
      std::string lowered = to_lower(element["label"].get<std::string>());
      if (!seen.insert(lowered).second) continue;
      element["label"] = std::move(lowered);
    }
    kept.push_back(std::move(element));
  }
  return kept.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Safe to repeat. Scene labels are lower case, as the analysis gives them and as the
// scene filter compares them (media_edits.h); labels set by hand before that kept the
// case they were typed in ("Beach"), which no filter found. Those are lower-cased here,
// once. A partial index holds the rows whose labels have capitals, so an open that
// finds none reads nothing more and writes nothing.
Status lower_case_scene_labels(Connection& connection) {
  constexpr std::string_view kCapitals = "scene_tags GLOB '*[A-Z]*'";
  Status indexed = connection.exec(fmt::format(
      "CREATE INDEX IF NOT EXISTS idx_media_scene_tags_capitals ON media_items(id) WHERE {}",
      kCapitals));
  if (!indexed) return indexed;
  Result<Statement> rows = connection.prepare(fmt::format(
      "SELECT id, scene_tags FROM media_items INDEXED BY idx_media_scene_tags_capitals WHERE {}",
      kCapitals));
  if (!rows) return fail(std::move(rows.error()));
  std::vector<std::pair<std::int64_t, std::string>> lowered;
  for (;;) {
    Result<bool> row = rows->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    Result<std::int64_t> id = rows->column_int(0);
    Result<std::string> tags = rows->column_text(1);
    if (!id) return fail(std::move(id.error()));
    if (!tags) return fail(std::move(tags.error()));
    std::optional<std::string> kept = lower_cased_labels(*tags);
    if (kept && *kept != *tags) lowered.emplace_back(*id, std::move(*kept));
  }
  rows->reset();
  if (lowered.empty()) return {};
  Result<Transaction> transaction = Transaction::begin(connection);
  if (!transaction) return fail(std::move(transaction.error()));
  for (const auto& [id, tags] : lowered) {
    Status written =
        connection.execute("UPDATE media_items SET scene_tags = ?2 WHERE id = ?1", id, tags);
    if (!written) return written;
  }
  return transaction->commit();
}

// Safe to repeat. The size of a row's thumbnail file as it was written or last found
// whole, by which a scan tells a thumbnail whole without reading it. Rows catalogued
// before have none until a scan measures their thumbnails, once.
Status add_thumbnail_sizes(Connection& connection) {
  return add_column_if_missing(connection, "media_items", "thumbnail_size", "INTEGER");
}

}  // namespace

Status migrate_schema(Connection& connection) {
  Result<int> version = read_user_version(connection);
  if (!version) return fail(std::move(version.error()));
  if (*version <= 0) {
    if (Status created = create_version_1(connection); !created) return created;
    *version = 1;
  }
  // A version-1 file needs nothing but its new version number.
  if (*version == 1) {
    if (Status done = connection.exec("PRAGMA user_version = 2"); !done) return done;
    *version = 2;
  }
  if (*version == 2) {
    if (Status done = connection.exec(kLookSignatures); !done) return done;
    if (Status done = connection.exec("PRAGMA user_version = 3"); !done) return done;
    *version = 3;
  }
  if (*version != kSchemaVersion) return {};
  for (const std::string& index : figure_indexes()) {
    if (Status made = connection.exec(index); !made) return made;
  }
  // Before the tables of rows set aside, which take the library's columns as they are
  // then: blur_score_version, video_time_version, file_device, capture_kind_by_hand,
  // dated_by_file_time, faces_picture_key, software and the faces' picture_key,
  // detection_score and outside_picture among them.
  if (Status withdrawn = withdraw_unversioned_blur_scores(connection); !withdrawn) {
    return withdrawn;
  }
  if (Status marked = mark_videos_without_recording_time(connection); !marked) return marked;
  if (Status recorded = record_pictures_of_faces(connection); !recorded) return recorded;
  if (Status placed = keep_faces_placed(connection); !placed) return placed;
  if (Status added = add_file_devices(connection); !added) return added;
  if (Status kept = keep_hand_set_capture_kinds(connection); !kept) return kept;
  if (Status marked = mark_rows_dated_by_file_time(connection); !marked) return marked;
  if (Status added = add_edit_software(connection); !added) return added;
  // After the columns above: the filter's indexes hold some of them.
  if (Status kept = keep_filter_indexes_current(connection); !kept) return kept;
  if (Status retired = create_retired_media_ids(connection); !retired) return retired;
  if (Status logged = create_clip_vector_changes(connection); !logged) return logged;
  if (Status kept = keep_scene_label_index(connection); !kept) return kept;
  if (Status recorded = record_pictures_looked_at_for_faces(connection); !recorded) {
    return recorded;
  }
  if (Status added = add_read_failures(connection); !added) return added;
  if (Status recorded = record_thumbnails_in_data_folder(connection); !recorded) return recorded;
  if (Status lowered = lower_case_scene_labels(connection); !lowered) return lowered;
  // After the scene labels are lower-cased: the search's texts are filled from them.
  if (Status indexed = index_people_by_their_items(connection); !indexed) return indexed;
  if (Status indexed = index_faces_waiting_for_names(connection); !indexed) return indexed;
  if (Status stamped = stamp_face_embeddings(connection); !stamped) return stamped;
  if (Status indexed = index_video_sizes(connection); !indexed) return indexed;
  if (Status kept = keep_search_index(connection); !kept) return kept;
  if (Status added = add_thumbnail_sizes(connection); !added) return added;
  // After every column its triggers name.
  if (Status counted = count_grouping_input_changes(connection); !counted) return counted;
  if (Status drawn = draw_catalogue_identity(connection); !drawn) return drawn;
  // Also when the file is current: it may come from a build without them, and a column
  // added to the library above needs its place among the rows set aside.
  return create_archived_media_tables(connection);
}

}  // namespace sorvi::db
