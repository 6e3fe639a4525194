/*
 * Opens catalogue files with open_database and checks what it leaves on disk: the full schema in a
 * new file, and the same shape in files of earlier forms. The migration tests follow one pattern:
 * open a file once to get the current schema, take parts away or write older ones through RawFile,
 * open it again and read the result. Several open it twice, so that a repair done again would
 * show. Other tests cover connection settings, failures, the triggers that keep scene label
 * totals, and the foreign keys between items, faces and tags.
 */
#include "core/db/schema.h"

#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/capture_day.h"
#include "core/db/open_database.h"
#include "records/media_item.h"

namespace sorvi::db {
namespace {

using testing::ScratchDir;

// Raw access to a catalogue file, below open_database.
class RawFile {
 public:
  // Opens the file by Connection::open alone, so no migration runs and the test sees and changes
  // the file just as it stands. A file that does not exist is created, with user_version 0. The
  // objects are kept in short scopes so that the connection is closed before open_database takes
  // its turn.
  explicit RawFile(const std::filesystem::path& path) : connection_(*Connection::open(path)) {}

  // The assertion ends only this helper and not the test that called it: after a failed statement
  // the test is marked as failed but runs on.
  void sql(std::string_view text) {
    Status done = connection_.exec(text);
    ASSERT_TRUE(done) << done.error().full_text();
  }

  // Gives the first column of each row as text. A NULL becomes the word NULL, so it cannot be told
  // from a text that says so; queries that need the difference use typeof or quote.
  std::vector<std::string> column(std::string_view text) {
    std::vector<std::string> values;
    Result<Statement> s = connection_.prepare(text);
    EXPECT_TRUE(s) << text;
    if (!s) return values;
    while (*s->step()) {
      switch (s->column_type(0)) {
        case Statement::Type::kNull: values.push_back("NULL"); break;
        case Statement::Type::kInteger: values.push_back(std::to_string(*s->column_int(0))); break;
        default: values.push_back(*s->column_text(0));
      }
    }
    return values;
  }

  // "no row" stands for an empty result, which keeps it apart from "NULL", a row whose value is
  // missing.
  std::string one(std::string_view text) {
    std::vector<std::string> values = column(text);
    return values.empty() ? "no row" : values.front();
  }

  int version() { return std::stoi(one("PRAGMA user_version")); }

 private:
  Connection connection_;
};

using SchemaEntry = std::tuple<std::string, std::string, std::string>;

// Lists each table, index and trigger with the table it belongs to, in order of name. The SQL text
// is left out, so two files can be equal here and still differ in columns or index keys; those are
// compared by other tests.
std::vector<SchemaEntry> schema_of(const std::filesystem::path& file) {
  std::vector<SchemaEntry> entries;
  Connection c = *Connection::open(file);
  Result<Statement> s = c.prepare("SELECT type, name, tbl_name FROM sqlite_master ORDER BY name");
  while (*s->step()) entries.emplace_back(*s->column_text(0), *s->column_text(1), *s->column_text(2));
  return entries;
}

// The first shape of media_items: before face counts, transcripts, places and flags.
constexpr std::string_view kFirstMediaItemsShape =
    R"(CREATE TABLE media_items (id INTEGER PRIMARY KEY, file_path TEXT UNIQUE NOT NULL,
        file_name TEXT NOT NULL, file_size INTEGER, file_hash TEXT, media_type TEXT NOT NULL,
        width INTEGER, height INTEGER, captured_at TEXT, gps_lat REAL, gps_lon REAL,
        camera_make TEXT, camera_model TEXT, lens TEXT, iso INTEGER, aperture REAL,
        shutter_speed TEXT, focal_length REAL, duration_secs REAL, thumbnail_path TEXT,
        phash TEXT, blur_score REAL, aesthetic_score REAL, scene_tags TEXT, indoor_outdoor TEXT,
        clip_embedding BLOB, indexed_at TEXT DEFAULT (datetime('now')), modified_at TEXT))";

TEST(Schema, FreshFileHasEveryTableAndIndexAtVersion3) {
  ScratchDir dir;
  // Neither folder exists yet, so opening has to create the whole path above the file.
  const std::filesystem::path file = dir.path() / "nested" / "folder" / "sorvi.db";
  ASSERT_TRUE(open_database(file));
  // In byte order of name, as the query sorts, so a new table, index or trigger must be entered in
  // its place and not at the end. SQLite makes some of these itself: an autoindex for a unique or
  // primary key, sqlite_sequence for AUTOINCREMENT, and the config, data, docsize and idx tables
  // behind the full-text table media_search.
  const std::vector<SchemaEntry> expected = {
      {"table", "archived_face_instances", "archived_face_instances"},
      {"table", "archived_media_items", "archived_media_items"},
      {"table", "archived_media_people", "archived_media_people"},
      {"table", "archived_memory_covers", "archived_memory_covers"},
      {"table", "archived_tags", "archived_tags"},
      {"table", "catalogue_identity", "catalogue_identity"},
      {"table", "cleanup_progress", "cleanup_progress"},
      {"trigger", "clip_vector_added", "media_items"},
      {"trigger", "clip_vector_changed", "media_items"},
      {"table", "clip_vector_changes", "clip_vector_changes"},
      {"trigger", "clip_vector_changes_pruned", "clip_vector_changes"},
      {"trigger", "clip_vector_removed", "media_items"},
      {"table", "export_presets", "export_presets"},
      {"trigger", "face_embedding_restamped", "face_instances"},
      {"trigger", "face_embedding_stamped", "face_instances"},
      {"table", "face_instances", "face_instances"},
      {"trigger", "faces_follow_picture_size", "media_items"},
      {"trigger", "grouping_input_added", "media_items"},
      {"trigger", "grouping_input_changed", "media_items"},
      {"trigger", "grouping_input_removed", "media_items"},
      {"table", "grouping_inputs", "grouping_inputs"},
      {"trigger", "grouping_look_added", "look_signatures"},
      {"trigger", "grouping_look_changed", "look_signatures"},
      {"trigger", "grouping_look_removed", "look_signatures"},
      {"index", "idx_archived_face_instances", "archived_face_instances"},
      {"index", "idx_archived_face_instances_id", "archived_face_instances"},
      {"index", "idx_archived_media_items", "archived_media_items"},
      {"index", "idx_archived_media_items_id", "archived_media_items"},
      {"index", "idx_archived_media_items_path", "archived_media_items"},
      {"index", "idx_archived_media_people", "archived_media_people"},
      {"index", "idx_archived_memory_covers", "archived_memory_covers"},
      {"index", "idx_archived_tags", "archived_tags"},
      {"index", "idx_face_instances_media", "face_instances"},
      {"index", "idx_face_instances_person", "face_instances"},
      {"index", "idx_face_instances_person_media", "face_instances"},
      {"index", "idx_face_instances_placed", "face_instances"},
      {"index", "idx_face_instances_tiles", "face_instances"},
      {"index", "idx_face_instances_waiting", "face_instances"},
      {"index", "idx_media_blur_unversioned", "media_items"},
      {"index", "idx_media_camera", "media_items"},
      {"index", "idx_media_capture_day", "media_items"},
      {"index", "idx_media_capture_kind", "media_items"},
      {"index", "idx_media_captured", "media_items"},
      {"index", "idx_media_dated_by_file", "media_items"},
      {"index", "idx_media_first_scene_label", "media_items"},
      {"index", "idx_media_folder_rows", "media_items"},
      {"index", "idx_media_hash", "media_items"},
      {"index", "idx_media_id_month", "media_items"},
      {"index", "idx_media_io", "media_items"},
      {"index", "idx_media_month", "media_items"},
      {"index", "idx_media_newest", "media_items"},
      {"index", "idx_media_people_person", "media_people"},
      {"index", "idx_media_phash", "media_items"},
      {"index", "idx_media_photo_blur", "media_items"},
      {"index", "idx_media_place_city", "media_items"},
      {"index", "idx_media_place_city_nocase", "media_items"},
      {"index", "idx_media_place_country", "media_items"},
      {"index", "idx_media_place_country_nocase", "media_items"},
      {"index", "idx_media_placed", "media_items"},
      {"index", "idx_media_read_failure", "media_items"},
      {"index", "idx_media_scene_tags_capitals", "media_items"},
      {"index", "idx_media_thumbnail_whole", "media_items"},
      {"index", "idx_media_type", "media_items"},
      {"index", "idx_media_video_sizes", "media_items"},
      {"index", "idx_media_with_faces", "media_items"},
      {"index", "idx_tags_key_value", "tags"},
      {"index", "idx_tags_media", "tags"},
      {"table", "library_roots", "library_roots"},
      {"table", "look_signatures", "look_signatures"},
      {"table", "media_id_high_water", "media_id_high_water"},
      {"trigger", "media_id_retired", "media_items"},
      {"table", "media_items", "media_items"},
      {"table", "media_people", "media_people"},
      {"table", "media_search", "media_search"},
      {"trigger", "media_search_added", "media_items"},
      {"trigger", "media_search_changed", "media_items"},
      {"table", "media_search_config", "media_search_config"},
      {"table", "media_search_data", "media_search_data"},
      {"table", "media_search_docsize", "media_search_docsize"},
      {"table", "media_search_idx", "media_search_idx"},
      {"trigger", "media_search_removed", "media_items"},
      {"trigger", "media_search_tag_added", "tags"},
      {"trigger", "media_search_tag_changed", "tags"},
      {"trigger", "media_search_tag_removed", "tags"},
      {"table", "media_search_text", "media_search_text"},
      {"trigger", "media_search_text_added", "media_search_text"},
      {"trigger", "media_search_text_changed", "media_search_text"},
      {"trigger", "media_search_text_removed", "media_search_text"},
      {"table", "memory_bucket_covers", "memory_bucket_covers"},
      {"table", "operation_manifests", "operation_manifests"},
      {"table", "people", "people"},
      {"table", "place_geocode_cache", "place_geocode_cache"},
      {"table", "recipe_runs", "recipe_runs"},
      {"table", "reverse_geocode_cache", "reverse_geocode_cache"},
      {"table", "scan_sessions", "scan_sessions"},
      {"table", "scene_label_totals", "scene_label_totals"},
      {"trigger", "scene_labels_added", "media_items"},
      {"trigger", "scene_labels_changed", "media_items"},
      {"trigger", "scene_labels_removed", "media_items"},
      {"table", "settings", "settings"},
      {"index", "sqlite_autoindex_cleanup_progress_1", "cleanup_progress"},
      {"index", "sqlite_autoindex_library_roots_1", "library_roots"},
      {"index", "sqlite_autoindex_media_items_1", "media_items"},
      {"index", "sqlite_autoindex_media_people_1", "media_people"},
      {"index", "sqlite_autoindex_memory_bucket_covers_1", "memory_bucket_covers"},
      {"index", "sqlite_autoindex_operation_manifests_1", "operation_manifests"},
      {"index", "sqlite_autoindex_place_geocode_cache_1", "place_geocode_cache"},
      {"index", "sqlite_autoindex_reverse_geocode_cache_1", "reverse_geocode_cache"},
      {"index", "sqlite_autoindex_settings_1", "settings"},
      {"table", "sqlite_sequence", "sqlite_sequence"},
      {"table", "tags", "tags"}
  };
  EXPECT_EQ(schema_of(file), expected);

  RawFile raw(file);
  EXPECT_EQ(raw.version(), 3);
  // Each text gives the columns in table order as name, type, NOT NULL and DEFAULT, for example
  // "is_undone INTEGER NOT NULL DEFAULT 0". Keys and unique constraints do not show here:
  // file_path reads only "TEXT NOT NULL", and its uniqueness appears as an autoindex in the list
  // above. A column added by a migration stands at the end of its table, so the order matters too.
  const std::vector<std::pair<std::string, std::string>> columns = {
      {"cleanup_progress",
       "category TEXT, reviewed_count INTEGER NOT NULL DEFAULT 0, archived_count INTEGER NOT NULL DEFAULT 0, last_at INTEGER"},
      {"export_presets",
       "id INTEGER, name TEXT NOT NULL, pattern TEXT NOT NULL, criteria_json TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL"},
      {"face_instances",
       "id INTEGER, media_item_id INTEGER NOT NULL, bbox_json TEXT NOT NULL, embedding BLOB NOT NULL, person_id INTEGER, match_confidence REAL, created_at TEXT DEFAULT datetime('now'), face_preview_path TEXT, source_frame_secs REAL, picture_key TEXT, detection_score REAL, outside_picture INTEGER NOT NULL DEFAULT 0, embedding_stamp INTEGER"},
      {"library_roots",
       "id INTEGER, path TEXT NOT NULL, added_at TEXT DEFAULT datetime('now')"},
      {"look_signatures",
       "media_item_id INTEGER, source TEXT NOT NULL, signature BLOB NOT NULL"},
      {"media_items",
       "id INTEGER, file_path TEXT NOT NULL, file_name TEXT NOT NULL, file_size INTEGER, file_hash TEXT, media_type TEXT NOT NULL, width INTEGER, height INTEGER, captured_at TEXT, gps_lat REAL, gps_lon REAL, camera_make TEXT, camera_model TEXT, lens TEXT, iso INTEGER, aperture REAL, shutter_speed TEXT, focal_length REAL, duration_secs REAL, thumbnail_path TEXT, phash TEXT, blur_score REAL, aesthetic_score REAL, scene_tags TEXT, indoor_outdoor TEXT, clip_embedding BLOB, face_count INTEGER, transcript TEXT, indexed_at TEXT DEFAULT datetime('now'), modified_at TEXT, place_country TEXT, place_city TEXT, is_protected INTEGER NOT NULL DEFAULT 0, curation_label TEXT, cleanup_reviewed_at INTEGER, highlight_score REAL, is_duplicate_extra INTEGER NOT NULL DEFAULT 0, capture_kind TEXT NOT NULL DEFAULT 'camera', blur_score_version INTEGER, video_time_version INTEGER, file_device INTEGER, capture_kind_by_hand INTEGER NOT NULL DEFAULT 0, dated_by_file_time INTEGER NOT NULL DEFAULT 0, software TEXT, first_scene_label TEXT, faces_picture_key TEXT, read_failure TEXT, thumbnail_size INTEGER"},
      {"media_people",
       "media_item_id INTEGER NOT NULL, person_id INTEGER NOT NULL, created_at TEXT DEFAULT datetime('now')"},
      {"memory_bucket_covers",
       "bucket_id TEXT, cover_media_id INTEGER"},
      {"operation_manifests",
       "id TEXT, created_at TEXT, json TEXT NOT NULL, is_undone INTEGER NOT NULL DEFAULT 0"},
      {"people",
       "id INTEGER, display_name TEXT NOT NULL, created_at TEXT DEFAULT datetime('now'), cover_media_item_id INTEGER, social_category TEXT"},
      {"place_geocode_cache",
       "place_key TEXT, lat REAL NOT NULL, lon REAL NOT NULL, updated_at TEXT NOT NULL DEFAULT datetime('now')"},
      {"recipe_runs",
       "id INTEGER, recipe_id TEXT NOT NULL, started_at INTEGER NOT NULL, finished_at INTEGER, ok INTEGER NOT NULL DEFAULT 0, detail TEXT, affected_count INTEGER NOT NULL DEFAULT 0"},
      {"reverse_geocode_cache",
       "coord_key TEXT, country TEXT NOT NULL DEFAULT '', city TEXT NOT NULL DEFAULT '', updated_at TEXT NOT NULL DEFAULT datetime('now')"},
      {"scan_sessions",
       "id INTEGER, root_path TEXT NOT NULL, started_at TEXT, completed_at TEXT, total_files INTEGER, new_files INTEGER, status TEXT"},
      {"settings",
       "key TEXT, value TEXT NOT NULL"},
      {"tags",
       "id INTEGER, media_id INTEGER, tag_key TEXT, tag_value TEXT, source TEXT, confidence REAL"},
  };
  for (const auto& [table, declared] : columns) {
    EXPECT_EQ(raw.one(fmt::format(
                  "SELECT group_concat(name || ' ' || type || (CASE WHEN \"notnull\" THEN ' NOT NULL' "
                  "ELSE '' END) || (CASE WHEN dflt_value IS NOT NULL THEN ' DEFAULT ' || dflt_value "
                  "ELSE '' END), ', ') FROM pragma_table_info('{}')",
                  table)),
              declared)
        << table;
  }
}

TEST(Schema, ConnectionSettingsAreOnForEveryOpen) {
  ScratchDir dir;
  Result<CatalogDb> db = open_database(dir.path() / "sorvi.db");
  ASSERT_TRUE(db);
  // All but the journal mode belong to a connection and not to the file, so they are read from the
  // catalogue's own connection; a RawFile would show SQLite's defaults.
  auto connection = db->lock();
  const auto pragma = [&](std::string_view name) {
    Result<Statement> s = connection->prepare(fmt::format("PRAGMA {}", name));
    (void)s->step();
    // journal_mode answers with a text and the other three with integers, so the value is read by
    // its type.
    return s->column_type(0) == Statement::Type::kText ? *s->column_text(0)
                                                        : std::to_string(*s->column_int(0));
  };
  EXPECT_EQ(pragma("journal_mode"), "wal");
  EXPECT_EQ(pragma("foreign_keys"), "1");
  EXPECT_EQ(pragma("synchronous"), "2");  // FULL: what undo needs survives a power cut
  // A negative cache_size is in KiB and not in pages: 32768 KiB are 32 MiB.
  EXPECT_EQ(pragma("cache_size"), "-32768");  // a page of the library stays in memory
}

TEST(Schema, OpenFailures) {
  // A bare file name has no folder part, and it is refused instead of being taken as relative to
  // the working directory.
  Result<CatalogDb> no_parent = open_database("sorvi.db");
  ASSERT_FALSE(no_parent);
  EXPECT_EQ(no_parent.error().plain_text(), "db path has no parent");

  ScratchDir dir;
  testing::write_file(dir.path() / "file", "x");
  // The folder to create would stand where a plain file is, so the operating system refuses, and
  // its error is passed on in the message.
  Result<CatalogDb> parent_is_a_file = open_database(dir.path() / "file" / "sorvi.db");
  ASSERT_FALSE(parent_is_a_file);
  EXPECT_NE(parent_is_a_file.error().plain_text().find("os error"), std::string::npos);

  // 4096 bytes without SQLite's header are not read as an empty database. SQLite's own message
  // reaches the caller.
  testing::write_file(dir.path() / "garbage.db", std::string(4096, 'x'));
  Result<CatalogDb> not_a_database = open_database(dir.path() / "garbage.db");
  ASSERT_FALSE(not_a_database);
  EXPECT_EQ(not_a_database.error().plain_text(), "file is not a database");
}

TEST(Schema, OpeningTwiceChangesNothingAndDeletedFilesStartAfresh) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  ASSERT_TRUE(open_database(file));
  // Taken after the first open, this list is what the second open, and later the new file, must
  // match exactly.
  const std::vector<SchemaEntry> first = schema_of(file);
  ASSERT_TRUE(open_database(file));
  EXPECT_EQ(schema_of(file), first);

  // SQLite's -wal and -shm files belong to the database beside them, so they go with it. Removing
  // one that is not there returns false and does not throw.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::remove(file.string() + suffix);
  }
  ASSERT_TRUE(open_database(file));
  EXPECT_EQ(schema_of(file), first);
}

// Every open wrote (an update of blur scores that found none to withdraw), so that
// `sorvi invoke` beside the running application waited for the write lock, and the
// application's own writes could be refused while it held it.
TEST(Schema, OpeningACurrentCatalogueWritesNothing) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  {
    Result<CatalogDb> created = open_database(file);
    ASSERT_TRUE(created);
    // Declared after the database, the lock is released first when the block ends, and then the
    // catalogue is closed. The open tested below therefore starts with none of this block's
    // connections left.
    auto connection = created->lock();
    // Each score carries the current version, so the next open finds none to withdraw.
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(connection->exec(fmt::format(
          "INSERT INTO media_items (file_path, file_name, media_type, blur_score, "
          "blur_score_version) VALUES ('/p/{0}.jpg', '{0}.jpg', 'photo', 1, {1})",
          i, kBlurScoreVersion)));
    }
    // The planner's statistics are written here, so their absence gives the next open no reason to
    // write.
    ASSERT_TRUE(connection->exec("ANALYZE"));
  }
  // Another connection holds the write lock: an open that wanted it would wait and fail.
  RawFile writer(file);
  // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
  // write. In WAL mode others can still read, so an open that only reads gets through.
  writer.sql("BEGIN IMMEDIATE");
  Result<CatalogDb> opened = open_database(file);
  EXPECT_TRUE(opened) << opened.error().full_text();
  writer.sql("COMMIT");
}

TEST(Schema, OlderTableShapesGainTheNewerColumnsWithTheirDefaults) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  {
    RawFile raw(file);
    raw.sql(kFirstMediaItemsShape);
    // Both older tables get a row before the migration, since defaults for new columns show only
    // on rows that were already there. This operation_manifests has no is_undone column yet.
    raw.sql(R"(INSERT INTO media_items (file_path, file_name, media_type) VALUES ('/p/a.jpg', 'a.jpg', 'photo');
      CREATE TABLE operation_manifests (id TEXT PRIMARY KEY, created_at TEXT, json TEXT NOT NULL);
      INSERT INTO operation_manifests VALUES ('m1', '2024-01-01 00:00:00', '[]');)");
  }
  ASSERT_TRUE(open_database(file));
  RawFile raw(file);
  EXPECT_EQ(raw.version(), 3);
  // One NULL among the joined columns would make the whole text NULL, so this also proves that
  // capture_kind and the two flags were filled in. place_country has no default and is checked by
  // its type, as are face_count and transcript below.
  EXPECT_EQ(raw.one("SELECT capture_kind || ',' || is_protected || ',' || is_duplicate_extra || ',' || "
                    "typeof(place_country) FROM media_items"),
            "camera,0,0,null");
  EXPECT_EQ(raw.one("SELECT typeof(face_count) || typeof(transcript) FROM media_items"), "nullnull");
  EXPECT_EQ(raw.one("SELECT is_undone FROM operation_manifests"), "0");
  // The index names a column the first shape did not have, so it can be made only after the column
  // is added.
  EXPECT_EQ(raw.one("SELECT name FROM sqlite_master WHERE name = 'idx_media_capture_kind'"),
            "idx_media_capture_kind");
}

// Regression: the capture day's index used date() over the bare time text, which
// SQLite refuses for the text "now": a version-0 file holding such a row could not be
// opened, and no such row could be written into a current one.
TEST(Schema, TimeTextsOfNowBlockNeitherTheMigrationNorLaterWrites) {
  // The capture time stands without quotes of its own, so a call can pass a quoted text or a bare
  // NULL. The modified time is "now" in every row.
  constexpr std::string_view kInsertNow =
      "INSERT INTO media_items (file_path, file_name, media_type, captured_at, modified_at) "
      "VALUES ('/p/{0}.jpg', '{0}.jpg', 'photo', {1}, 'now')";
  ScratchDir dir;
  const std::filesystem::path legacy = dir.path() / "legacy.db";
  {
    RawFile raw(legacy);
    raw.sql(kFirstMediaItemsShape);
    // Row a has the word itself as capture time, with a capital, so matching small letters alone
    // would miss it. Row b has no capture time and falls back on its modified time, which is "now"
    // as well.
    raw.sql(fmt::format(kInsertNow, "a", "'Now'"));
    raw.sql(fmt::format(kInsertNow, "b", "NULL"));
  }
  Result<CatalogDb> opened = open_database(legacy);
  ASSERT_TRUE(opened) << opened.error().full_text();
  EXPECT_EQ(RawFile(legacy).version(), 3);
  EXPECT_EQ(RawFile(legacy).one("SELECT COUNT(*) FROM media_items"), "2");

  // A current file made by an earlier build keeps that index until it is opened again.
  const std::filesystem::path earlier = dir.path() / "earlier.db";
  ASSERT_TRUE(open_database(earlier));
  {
    // The former index can be created here because the table is still empty: date() is not
    // evaluated until there is a row.
    RawFile raw(earlier);
    raw.sql("DROP INDEX idx_media_capture_day");
    raw.sql("CREATE INDEX idx_media_day ON media_items(date(COALESCE(NULLIF(TRIM(captured_at), "
            "''), modified_at)))");
  }
  ASSERT_TRUE(open_database(earlier));
  RawFile raw(earlier);
  // The pattern fits the old name idx_media_day as well as the new one, so getting a single name
  // back proves that the old index was dropped and the current one put in its place.
  EXPECT_EQ(raw.one("SELECT group_concat(name) FROM sqlite_master WHERE name LIKE '%day'"),
            "idx_media_capture_day");
  // This is the write the old index would refuse, as SQLite allows no date('now') in an index. The
  // helper asserts that it goes through.
  raw.sql(fmt::format(kInsertNow, "c", "'now'"));
}

// Regression: catalogues made by earlier builds kept the filter's indexes in their first
// form, with which a page of a year or a country sorted every matching row whole, or
// keyed newest first, which a scan's rows in date order left half empty.
TEST(Schema, FilterIndexesOfEarlierBuildsAreRebuiltOnOpen) {
  ScratchDir dir;
  const std::filesystem::path current = dir.path() / "current.db";
  const std::filesystem::path earlier = dir.path() / "earlier.db";
  ASSERT_TRUE(open_database(current));
  ASSERT_TRUE(open_database(earlier));
  // Compares the stored SQL of five indexes, joined in order of name, because the older forms bear
  // the same names and only their keys differ.
  const std::string filter_indexes =
      "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master WHERE name IN "
      "('idx_media_capture_day', 'idx_media_place_country_nocase', "
      "'idx_media_place_city_nocase', 'idx_media_month', 'idx_media_newest') ORDER BY name)";
  {
    RawFile raw(earlier);
    // A build before the month index had none.
    raw.sql(R"(DROP INDEX idx_media_capture_day;
      DROP INDEX idx_media_month;
      DROP INDEX idx_media_place_country_nocase;
      DROP INDEX idx_media_place_city_nocase;
      DROP INDEX idx_media_newest;
      CREATE INDEX idx_media_newest ON media_items((captured_at IS NULL), captured_at DESC, id, scene_tags);
      CREATE INDEX idx_media_capture_day ON media_items(date(CASE WHEN lower(COALESCE(NULLIF(TRIM(captured_at), ''), modified_at)) = 'now' THEN NULL ELSE COALESCE(NULLIF(TRIM(captured_at), ''), modified_at) END));
      CREATE INDEX idx_media_place_country_nocase ON media_items(place_country COLLATE NOCASE) WHERE place_country IS NOT NULL;
      CREATE INDEX idx_media_place_city_nocase ON media_items(place_city COLLATE NOCASE) WHERE place_city IS NOT NULL;
      INSERT INTO media_items (file_path, file_name, media_type, captured_at, place_country)
        VALUES ('/p/a.jpg', 'a.jpg', 'photo', '2019-05-01', 'Peru');)");
    // Guards the test itself: if the setup did not really leave other index definitions, the
    // equality after the open would prove nothing.
    ASSERT_NE(raw.one(filter_indexes), RawFile(current).one(filter_indexes));
  }
  ASSERT_TRUE(open_database(earlier));
  RawFile raw(earlier);
  EXPECT_EQ(raw.one(filter_indexes), RawFile(current).one(filter_indexes));
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM media_items"), "1");
  // The planner knows the rebuilt indexes at once.
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM sqlite_stat1 WHERE idx IN ('idx_media_capture_day', "
                    "'idx_media_place_country_nocase', 'idx_media_newest')"),
            "3");
}

// Regression: the newest-first indexes were keyed newest first, so each row a scan adds
// in date order went to their front, and every page split there left half a page empty
// for good: a tenth of a gigabyte at a million items.
TEST(Schema, TimeOrderedIndexesStayPackedAsAScanAddsRowsInDateOrder) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  ASSERT_TRUE(open_database(file));
  RawFile raw(file);
  // One transaction holds all 20,000 inserts; otherwise each would be committed on its own. How
  // the index pages split depends on the order of the rows, which stays the same.
  raw.sql("BEGIN");
  // One statement a row, as a scan writes them.
  for (int i = 0; i < 20000; ++i) {
    // Each row is 600 seconds later than the one before, so the 20,000 rows rise steadily over
    // about 139 days. Every third row has a scene label and every fourth a place, one of seven,
    // used as both country and city. Row 8, for instance, has no label, as 8 % 3 is 2, and lies in
    // 'Place 1', as 8 % 7 is 1.
    raw.sql(fmt::format(
        "INSERT INTO media_items (file_path, file_name, media_type, captured_at, scene_tags, "
        "place_country, place_city) VALUES ('/p/{0}.jpg', '{0}.jpg', 'photo', "
        "strftime('%Y-%m-%dT%H:%M:%S+00:00', {1}, 'unixepoch'), {2}, {3}, {3})",
        i, 1100000000 + i * 600, i % 3 ? "NULL" : "'[{\"label\":\"beach\",\"score\":0.4}]'",
        i % 4 ? "NULL" : fmt::format("'Place {}'", i % 7)));
  }
  raw.sql("COMMIT");
  for (const char* index : {"idx_media_newest", "idx_media_place_country_nocase",
                            "idx_media_place_city_nocase"}) {
    SCOPED_TRACE(index);
    // dbstat has a row for each page, so this is the share of an index's bytes that are empty. The
    // factor 1.0 makes it a division of reals; between integers it would come out as 0 and the
    // check would always pass.
    const double unused = std::stod(raw.one(fmt::format(
        "SELECT printf('%.4f', 1.0 * SUM(unused) / SUM(pgsize)) FROM dbstat WHERE name = '{}'",
        index)));
    // Pages left half empty by splits at the front would bring the share near 0.5, while rows
    // added at the end leave full pages behind. The limit of 0.25 lies between the two.
    EXPECT_LT(unused, 0.25);
  }
}

TEST(Schema, VersionDecidesWhatRuns) {
  // tables_created is judged by the settings table alone and looks_created by look_signatures;
  // neither is in the file before the open.
  struct Case {
    const char* name;
    int version_before;
    int version_after;
    bool tables_created;
    bool looks_created;
  };
  // A version of 1 or more is taken at its word: the settings table is missing from those files,
  // and the open does not put it back. Versions 1 and 2 gain only the looks. A file at version 4
  // is opened and keeps its number, so an older build does not mark a newer catalogue down.
  const Case cases[] = {
      {"negative is treated as new", -3, 3, true, true},
      {"version 1 moves to 3 with only the table of looks", 1, 3, false, true},
      {"version 2 gains the table of looks", 2, 3, false, true},
      {"current version is left alone", 3, 3, false, false},
      {"newer version is left alone", 4, 4, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::filesystem::path file = dir.path() / "sorvi.db";
    {
      RawFile raw(file);
      // What every file that was ever opened holds: the first shape of the library's
      // table and the columns its first version added, which its indexes name.
      if (c.version_before > 0) {
        // Some work is done at every open whatever the version, so even a file marked as current
        // needs the library's table with the columns that work names. The file with the negative
        // version stays empty, as a new one would be.
        raw.sql(kFirstMediaItemsShape);
        raw.sql("ALTER TABLE media_items ADD COLUMN place_country TEXT");
        raw.sql("ALTER TABLE media_items ADD COLUMN place_city TEXT");
        raw.sql("ALTER TABLE media_items ADD COLUMN capture_kind TEXT NOT NULL DEFAULT 'camera'");
        raw.sql("ALTER TABLE media_items ADD COLUMN face_count INTEGER");
      }
      // Set last, as raw statements do not touch the version themselves; until this line it is 0.
      raw.sql(fmt::format("PRAGMA user_version = {}", c.version_before));
    }
    ASSERT_TRUE(open_database(file));
    RawFile raw(file);
    EXPECT_EQ(raw.version(), c.version_after);
    EXPECT_EQ(raw.one("SELECT COUNT(*) FROM sqlite_master WHERE name = 'settings'"),
              c.tables_created ? "1" : "0");
    EXPECT_EQ(raw.one("SELECT COUNT(*) FROM sqlite_master WHERE name = 'look_signatures'"),
              c.looks_created ? "1" : "0");
  }
}

// Regression: scores of the first sharpness measure, on another scale, stayed beside the
// scores of the current one and were counted in the same verdicts.
TEST(Schema, BlurScoresWithoutTheirMeasuresVersionAreWithdrawnAtEveryOpen) {
  // The score is put in as bare SQL, a number or NULL. The fixed phash is there to show that
  // withdrawing a score leaves the item's other measures alone.
  constexpr std::string_view kInsert =
      "INSERT INTO media_items (file_path, file_name, media_type, blur_score, phash) "
      "VALUES ('/p/{0}', '{0}', '{1}', {2}, 'ff00ff00ff00ff00')";
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  ASSERT_TRUE(open_database(file));
  {
    // A catalogue of a build before the versions.
    RawFile raw(file);
    // SQLite refuses to drop a column that an index still names, so the index has to go before the
    // column.
    raw.sql("DROP INDEX idx_media_blur_unversioned");
    raw.sql("ALTER TABLE media_items DROP COLUMN blur_score_version");
    raw.sql(fmt::format(kInsert, "a.jpg", "photo", "12.5"));
    raw.sql(fmt::format(kInsert, "b.mp4", "video", "NULL"));
  }
  ASSERT_TRUE(open_database(file));
  // Opens the file anew for each reading, so nothing is held while open_database runs. quote()
  // turns a NULL into the word NULL; joined as it is, it would make the whole line NULL.
  const auto scores = [&] {
    return RawFile(file).column(
        "SELECT file_name || ' ' || quote(blur_score) || ' ' || quote(blur_score_version) || "
        "' ' || phash FROM media_items ORDER BY file_path");
  };
  // The photo's 12.5 had no version, so it is emptied and marked with version 1. The video had no
  // score to withdraw, and its version stays NULL.
  EXPECT_EQ(scores(), (std::vector<std::string>{"a.jpg NULL 1 ff00ff00ff00ff00",
                                                "b.mp4 NULL NULL ff00ff00ff00ff00"}));

  // A score of the current measure stays; one written again by a build before the
  // versions is withdrawn by the next open.
  {
    RawFile raw(file);
    raw.sql(fmt::format("UPDATE media_items SET blur_score = 7.5, blur_score_version = {} "
                        "WHERE file_name = 'a.jpg'",
                        kBlurScoreVersion));
    // The insert names no version, just as a build that does not know the column would write it.
    // After the next open c.jpg has lost its 0.5, while the 7.5 of a.jpg, with the current version
    // beside it, is untouched.
    raw.sql(fmt::format(kInsert, "c.jpg", "photo", "0.5"));
  }
  ASSERT_TRUE(open_database(file));
  EXPECT_EQ(scores(), (std::vector<std::string>{fmt::format("a.jpg 7.5 {} ff00ff00ff00ff00",
                                                            kBlurScoreVersion),
                                                "b.mp4 NULL NULL ff00ff00ff00ff00",
                                                "c.jpg NULL 1 ff00ff00ff00ff00"}));
}

// A catalogue of a build that did not read recording times has its videos marked as not
// yet read when it is opened, so that the next scan dates them.
TEST(Schema, VideosOfAFileWithoutTimeVersionsAreLeftWithoutOne) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  ASSERT_TRUE(open_database(file));
  {
    RawFile raw(file);
    // Without the column the file looks like one of the earlier build. The next open adds it again
    // and must leave it NULL for the video: a version filled in there would claim that its
    // recording time had been read.
    raw.sql("ALTER TABLE media_items DROP COLUMN video_time_version");
    raw.sql(
        "INSERT INTO media_items (file_path, file_name, media_type) "
        "VALUES ('/p/a.mov', 'a.mov', 'video')");
  }
  ASSERT_TRUE(open_database(file));
  EXPECT_EQ(RawFile(file).one("SELECT quote(video_time_version) FROM media_items"), "NULL");
}

// A catalogue of a build that did not keep capture kinds chosen by hand: rows a hand edit
// stamped since their last indexing count as chosen, so that the next indexing of a
// changed file keeps their kind.
TEST(Schema, RowsEditedByHandBeforeTheChoiceWasKeptCountAsChosen) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  ASSERT_TRUE(open_database(file));
  {
    RawFile raw(file);
    raw.sql("ALTER TABLE media_items DROP COLUMN capture_kind_by_hand");
    // Both rows have the same kind and the same moment and differ only in how the time is written.
    // A hand edit leaves the form of SQLite's datetime(), with a space, and indexing leaves a "T"
    // and an offset; that form is all the migration has to go by.
    constexpr std::string_view kInsert =
        "INSERT INTO media_items (file_path, file_name, media_type, capture_kind, modified_at) "
        "VALUES ('/p/{0}', '{0}', 'photo', 'document', '{1}')";
    raw.sql(fmt::format(kInsert, "edited.jpg", "2024-05-01 10:20:30"));
    raw.sql(fmt::format(kInsert, "indexed.jpg", "2024-05-01T10:20:30+00:00"));
  }
  ASSERT_TRUE(open_database(file));
  // The second open finds the column already there and must not change the marks set by the first.
  ASSERT_TRUE(open_database(file));
  EXPECT_EQ(RawFile(file).one("SELECT group_concat(file_name || '=' || capture_kind_by_hand) "
                              "FROM (SELECT * FROM media_items ORDER BY id)"),
            "edited.jpg=1,indexed.jpg=0");
}

// A catalogue of a build that did not place faces in their pictures: a face an edit
// left outside its photo (a crop the scan took in) is placed outside on the first open,
// and its photo no longer counts it.
TEST(Schema, FacesOutsideTheirPicturesOfAnEarlierBuildsFileArePlacedOnOpen) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  ASSERT_TRUE(open_database(file));
  {
    RawFile raw(file);
    // SQLite will not drop a column while a trigger or an index names it, so these go first. The
    // open has to restore them all along with the columns.
    raw.sql("DROP TRIGGER faces_follow_picture_size");
    raw.sql("DROP INDEX idx_face_instances_placed");
    raw.sql("DROP INDEX idx_face_instances_person_media");
    raw.sql("DROP INDEX idx_face_instances_waiting");
    raw.sql("DROP INDEX idx_face_instances_tiles");
    raw.sql("ALTER TABLE face_instances DROP COLUMN outside_picture");
    raw.sql("ALTER TABLE face_instances DROP COLUMN detection_score");
    // Item 1 is 240 by 300 and says it has three faces. Item 2 has no size, so nothing can be said
    // about where its face lies.
    raw.sql(
        "INSERT INTO media_items (id, file_path, file_name, media_type, width, height, "
        "face_count) VALUES (1, '/p/a.jpg', 'a.jpg', 'photo', 240, 300, 3), "
        "(2, '/p/b.jpg', 'b.jpg', 'photo', NULL, NULL, 1)");
    // Face 2 starts at 400, beyond both sides of item 1. Face 3 has a box that cannot be read, and
    // face 4 has the same box as face 2 but in the picture without a size.
    raw.sql(
        "INSERT INTO face_instances (id, media_item_id, bbox_json, embedding) VALUES "
        "(1, 1, '[50.0,80.0,50.0,50.0]', x''), (2, 1, '[400.0,100.0,50.0,50.0]', x''), "
        "(3, 1, 'not a box', x''), (4, 2, '[400.0,100.0,50.0,50.0]', x'')");
  }
  ASSERT_TRUE(open_database(file));
  ASSERT_TRUE(open_database(file));
  RawFile raw(file);
  // Only face 2 is placed outside. Where the box or the picture's size is unknown, the face stays
  // in, so missing data hides nobody.
  EXPECT_EQ(raw.one("SELECT group_concat(id || '=' || outside_picture) FROM (SELECT * FROM "
                    "face_instances ORDER BY id)"),
            "1=0,2=1,3=0,4=0");
  // Item 1 goes from 3 faces to 2, and item 2 keeps its 1. After two opens it is still 2, so the
  // face was not subtracted a second time.
  EXPECT_EQ(raw.one("SELECT group_concat(face_count) FROM (SELECT * FROM media_items ORDER BY id)"),
            "2,1");
}

// A catalogue of a build that did not tell a capture time read from the metadata from
// the file's own time: rows whose capture time is the file time, text for text, are
// those indexing dated by the file.
TEST(Schema, RowsCataloguedBeforeTheMarkAreDatedByTheirFileWhereTheTimesAgree) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  ASSERT_TRUE(open_database(file));
  {
    RawFile raw(file);
    // Such a build's capture-day index did not hold the column either: the open that
    // adds the column brings the index up to date after it.
    raw.sql("DROP INDEX idx_media_dated_by_file");
    raw.sql("DROP INDEX idx_media_capture_day");
    // Nor the trigger that names the column.
    raw.sql("DROP TRIGGER grouping_input_changed");
    raw.sql("ALTER TABLE media_items DROP COLUMN dated_by_file_time");
    // The earlier index has the same name but not the new column, so a check by name alone would
    // leave it as it is. kCaptureDaySql supplies the day expression, so only the columns after it
    // differ.
    raw.sql(fmt::format("CREATE INDEX idx_media_capture_day ON media_items({}, media_type, "
                        "capture_kind, captured_at, modified_at)",
                        kCaptureDaySql));
    // The modified time is the same for all three rows and the capture time is bare SQL, so a row
    // can be given NULL.
    constexpr std::string_view kInsert =
        "INSERT INTO media_items (file_path, file_name, media_type, captured_at, modified_at) "
        "VALUES ('/p/{0}', '{0}', 'photo', {1}, '2024-05-01T10:20:30+00:00')";
    raw.sql(fmt::format(kInsert, "copied.jpg", "'2024-05-01T10:20:30+00:00'"));
    raw.sql(fmt::format(kInsert, "camera.jpg", "'2019-07-14T18:03:00+00:00'"));
    raw.sql(fmt::format(kInsert, "undated.jpg", "NULL"));
  }
  ASSERT_TRUE(open_database(file));
  ASSERT_TRUE(open_database(file));
  // copied.jpg has the two times equal to the letter and is marked. camera.jpg has an earlier
  // capture time, and undated.jpg has none to compare; both stay 0.
  EXPECT_EQ(RawFile(file).one("SELECT group_concat(file_name || '=' || dated_by_file_time) "
                              "FROM (SELECT * FROM media_items ORDER BY id)"),
            "copied.jpg=1,camera.jpg=0,undated.jpg=0");
}

TEST(Schema, MigrationThatFailedHalfWayCompletesOnTheNextOpen) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  // A stray media_people without person_id makes batch B fail at its index.
  RawFile(file).sql("CREATE TABLE media_people (media_item_id INTEGER)");
  // The stray table already has the name, so the migration keeps it, and the index on person_id
  // then finds no such column.
  Result<CatalogDb> failed = open_database(file);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().plain_text(), "no such column: person_id");
  {
    RawFile raw(file);
    // The version is still 0 although much has been created, so the next open starts again from
    // the beginning. Each step must therefore bear finding its own work already done.
    EXPECT_EQ(raw.version(), 0);
    // What ran before the failure stays: batch A, the additions, batch B's first tables.
    EXPECT_EQ(raw.one("SELECT COUNT(*) FROM pragma_table_info('media_items') WHERE name = 'capture_kind'"), "1");
    EXPECT_EQ(raw.one("SELECT COUNT(*) FROM sqlite_master WHERE name = 'memory_bucket_covers'"), "1");
    // Removes only the obstacle and leaves the rest half migrated, which is the state the next
    // open has to finish from.
    raw.sql("DROP TABLE media_people");
  }
  ASSERT_TRUE(open_database(file));
  EXPECT_EQ(RawFile(file).version(), 3);
  ScratchDir fresh;
  ASSERT_TRUE(open_database(fresh.path() / "sorvi.db"));
  // Finishing in two goes must lead to the same tables, indexes and triggers as one undisturbed
  // open of a new file.
  EXPECT_EQ(schema_of(file), schema_of(fresh.path() / "sorvi.db"));
}

// The labels as the straightforward statement reads them from every item's list.
constexpr std::string_view kLabelsRead =
    "SELECT label || '=' || n FROM (SELECT json_extract(j.value, '$.label') AS label, COUNT(*) "
    "AS n FROM media_items, json_each(CASE WHEN json_valid(scene_tags) THEN scene_tags END) AS j "
    "WHERE CASE WHEN j.type = 'object' THEN json_type(j.value, '$.label') END = 'text' "
    "GROUP BY label) ORDER BY 1";
// Written in the same "label=count" form and order as the query above, so the two can be compared
// line by line. Both count label objects and not items: a label given twice in one item's list
// counts 2.
constexpr std::string_view kLabelsKept =
    "SELECT label || '=' || objects FROM scene_label_totals ORDER BY 1";

TEST(Schema, SceneLabelTotalsFollowEveryWriteOfTheLabels) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  ASSERT_TRUE(open_database(file));
  RawFile raw(file);
  // The tags are put in as bare SQL, so a caller writes the quotes itself or passes NULL.
  const auto add = [&](int id, std::string_view tags) {
    raw.sql(fmt::format("INSERT INTO media_items (id, file_path, file_name, media_type, scene_tags) "
                        "VALUES ({0}, '/p/{0}.jpg', '{0}.jpg', 'photo', {1})",
                        id, tags));
  };
  // The first row names beach twice, so it alone gives beach=2 and sea=1. The second row's " sea "
  // keeps its blanks in the totals and is a label apart from "sea".
  add(1, R"('[{"label":"beach","score":0.9},{"label":"sea","score":0.2},{"label":"beach","score":0.1}]')");
  add(2, R"('[{"label":" sea ","score":0.5}]')");
  add(3, "'not json'");                                 // counts nowhere, and is still written
  add(4, R"('["beach", 5, {"score":1}, {"label":7}]')");  // no label objects
  add(5, "NULL");
  add(6, R"('[{"label":"dog","score":0.4}]')");
  struct Step {
    const char* name;
    std::string sql;
  };
  // The steps build on one another, so their order matters. Writing the same labels again must not
  // count them twice. Items 3 and 5 go from no usable labels to one, item 6 goes the other way,
  // and item 1 leaves with its labels and returns with another.
  const Step steps[] = {
      {"inserted", ""},
      {"labels changed", R"(UPDATE media_items SET scene_tags = '[{"label":"dog"},{"label":"cat"}]' WHERE id = 1)"},
      {"the same labels written again", "UPDATE media_items SET scene_tags = scene_tags"},
      {"labels set on an item without", R"(UPDATE media_items SET scene_tags = '[{"label":"cat"}]' WHERE id IN (3, 5))"},
      {"labels removed", "UPDATE media_items SET scene_tags = NULL WHERE id = 6"},
      {"an item deleted", "DELETE FROM media_items WHERE id = 1"},
      {"an item put back", R"(INSERT INTO media_items (id, file_path, file_name, media_type, scene_tags) VALUES (1, '/p/1.jpg', '1.jpg', 'photo', '[{"label":"dog"}]'))"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (!step.sql.empty()) raw.sql(step.sql);
    // After each step the totals kept by the triggers must equal a fresh count over all items. A
    // label that nobody has any more must be gone from the totals, since the fresh count has no
    // line for it.
    EXPECT_EQ(raw.column(kLabelsKept), raw.column(kLabelsRead));
  }
  // The first label is trimmed here, unlike in the totals, so item 2 reads "sea". Item 4's list
  // has no object with a text label, and item 6 lost its labels, so both are NULL and shown as
  // "-".
  EXPECT_EQ(raw.column("SELECT id || ':' || COALESCE(first_scene_label, '-') FROM media_items ORDER BY id"),
            (std::vector<std::string>{"1:dog", "2:sea", "3:cat", "4:-", "5:cat", "6:-"}));
}

TEST(Schema, SceneLabelTotalsOfAnEarlierBuildsFileAreCountedOnOpen) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  ASSERT_TRUE(open_database(file));
  {
    // A catalogue of a build before the totals, with labelled items.
    RawFile raw(file);
    // The triggers go with the table, so the rows inserted next are counted by nobody, as in a
    // file from before the totals.
    raw.sql("DROP TRIGGER scene_labels_added; DROP TRIGGER scene_labels_changed; "
            "DROP TRIGGER scene_labels_removed; DROP TABLE scene_label_totals");
    raw.sql(R"(INSERT INTO media_items (file_path, file_name, media_type, scene_tags) VALUES
               ('/a', 'a', 'photo', '[{"label":"beach"},{"label":"sea"}]'),
               ('/b', 'b', 'photo', '[{"label":"beach"}]'))");
  }
  ASSERT_TRUE(open_database(file));
  RawFile raw(file);
  EXPECT_EQ(raw.column(kLabelsKept), (std::vector<std::string>{"beach=2", "sea=1"}));
  // Shows that the triggers are back as well as the table: beach goes from 2 to 1, and sea loses
  // its row instead of staying at 0.
  raw.sql("DELETE FROM media_items WHERE file_path = '/a'");
  EXPECT_EQ(raw.column(kLabelsKept), (std::vector<std::string>{"beach=1"}));
}

TEST(Schema, AddColumnIfMissing) {
  Connection c = *Connection::open(":memory:");
  ASSERT_TRUE(c.exec("CREATE TABLE t (a TEXT)"));
  // The column is TEXT and is asked for as INTEGER, yet the call succeeds: only the name is
  // compared, and an existing column is not altered. The second call for "b" below shows the same.
  EXPECT_TRUE(add_column_if_missing(c, "t", "a", "INTEGER"));  // present: nothing happens
  EXPECT_TRUE(add_column_if_missing(c, "t", "b", "INTEGER NOT NULL DEFAULT 4"));
  EXPECT_TRUE(add_column_if_missing(c, "t", "b", "INTEGER"));
  // The search for an existing column minds case, but SQLite's column names do not. "B" is
  // therefore taken as missing, and the ALTER TABLE that follows is refused as a duplicate of "b".
  Status other_case = add_column_if_missing(c, "t", "B", "TEXT");
  ASSERT_FALSE(other_case);
  EXPECT_EQ(other_case.error().plain_text(), "duplicate column name: B");
  // A table that does not exist has no columns, so the column counts as missing and the error
  // comes from the attempt to add it.
  Status no_table = add_column_if_missing(c, "missing", "x", "TEXT");
  ASSERT_FALSE(no_table);
  EXPECT_EQ(no_table.error().plain_text(), "no such table: missing");
}

TEST(Schema, MediaRowsGoWithTheirFacesButNotWhileTagsPointAtThem) {
  ScratchDir dir;
  Result<CatalogDb> db = open_database(dir.path() / "sorvi.db");
  ASSERT_TRUE(db);
  auto c = db->lock();
  // Item 1 is pointed at only by a face and item 2 only by a tag, so each deletion below tests one
  // foreign key on its own.
  ASSERT_TRUE(c->exec(R"(INSERT INTO media_items (id, file_path, file_name, media_type)
      VALUES (1, '/a', 'a', 'photo'), (2, '/b', 'b', 'photo');
    INSERT INTO face_instances (media_item_id, bbox_json, embedding) VALUES (1, '[]', x'');
    INSERT INTO tags (media_id, tag_key, tag_value) VALUES (2, 'sorvi_user', 'x');)"));
  EXPECT_TRUE(c->exec("DELETE FROM media_items WHERE id = 1"));
  // A tag holds its item back where a face goes along with it. Code that deletes items has to
  // remove their tags first, or the whole statement is refused.
  Status refused = c->exec("DELETE FROM media_items WHERE id = 2");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().plain_text(), "FOREIGN KEY constraint failed");
  Result<Statement> faces = c->query("SELECT COUNT(*) FROM face_instances");
  ASSERT_TRUE(*faces->step());
  EXPECT_EQ(*faces->column_int(0), 0);
}

}  // namespace
}  // namespace sorvi::db
