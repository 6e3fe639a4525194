#include "core/db/scene_label_index.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "core/db_engine/migration_step.h"

namespace sorvi::db {

namespace {

std::string add_labels(std::string_view tags) {
  // The WHERE of the SELECT also keeps SQLite from reading ON CONFLICT as a join's ON.
  return fmt::format(
      "INSERT INTO scene_label_totals (label, objects) "
      "SELECT json_extract(j.value, '$.label'), COUNT(*) FROM {} GROUP BY 1 "
      "ON CONFLICT (label) DO UPDATE SET objects = objects + excluded.objects;",
      scene_label_elements_sql(tags));
}

std::string remove_labels(std::string_view tags) {
  const std::string labels =
      fmt::format("SELECT json_extract(j.value, '$.label') FROM {}", scene_label_elements_sql(tags));
  return fmt::format(
      "UPDATE scene_label_totals SET objects = objects - (SELECT COUNT(*) FROM {} AND "
      "json_extract(j.value, '$.label') = scene_label_totals.label) WHERE label IN ({});"
      "DELETE FROM scene_label_totals WHERE objects <= 0 AND label IN ({});",
      scene_label_elements_sql(tags), labels, labels);
}

// The first label of a scene_tags text `tags`. A nested CASE, for the same reason as
// above: json_type() of a text that is no JSON fails, and a failing trigger would
// refuse the row's write.
std::string first_label(std::string_view tags) {
  return fmt::format(
      "NULLIF(trim(CASE WHEN json_valid({0}) THEN CASE WHEN json_type({0}, '$[0].label') = "
      "'text' THEN json_extract({0}, '$[0].label') END END), '')",
      tags);
}

std::string set_first_label(std::string_view row) {
  return fmt::format("UPDATE media_items SET first_scene_label = {} WHERE id = {}.id;",
                     first_label(fmt::format("{}.scene_tags", row)), row);
}

// A column of its own, not one SQLite generates: an index that holds a generated column
// never spares the row look-ups, and the moments are counted from the index alone.
constexpr std::string_view kFirstLabelColumn =
    "ALTER TABLE media_items ADD COLUMN first_scene_label TEXT";

// Moments are counted per first label, with their places, and listed newest first from
// this index alone; the capture kind and media type are the usual conditions of the
// screens' filters.
constexpr std::string_view kFirstLabelIndex =
    "CREATE INDEX IF NOT EXISTS idx_media_first_scene_label ON media_items(first_scene_label, "
    "captured_at, capture_kind, media_type, face_count, place_city, place_country) "
    "WHERE first_scene_label IS NOT NULL";

constexpr std::string_view kTotalsTable =
    "CREATE TABLE scene_label_totals (label TEXT PRIMARY KEY, objects INTEGER NOT NULL) "
    "WITHOUT ROWID";

Result<bool> exists(Connection& connection, std::string_view sql, std::string_view name) {
  Result<Statement> statement = connection.query(sql, name);
  if (!statement) return fail(std::move(statement.error()));
  return statement->step();
}

}  // namespace

// SQLite does not promise to test the conditions of a WHERE in order, so the label's
// type is asked for only inside a CASE once the element is known to be an object:
// json_type() of a plain string element's unquoted value would fail the whole statement
// as malformed JSON, and so would json_each() of a text that is no JSON at all.
std::string scene_label_elements_sql(std::string_view tags) {
  return fmt::format(
      "json_each(CASE WHEN json_valid({0}) THEN {0} END) AS j "
      "WHERE CASE WHEN j.type = 'object' THEN json_type(j.value, '$.label') END = 'text'",
      tags);
}

Status keep_scene_label_index(Connection& connection) {
  Result<bool> has_column = false;
  Result<bool> has_totals = false;
  return migration_step(
      connection,
      [&](Connection& c) -> Result<bool> {
        has_column = exists(c, "SELECT 1 FROM pragma_table_info('media_items') WHERE name = ?1",
                            kFirstSceneLabel);
        if (!has_column) return fail(std::move(has_column.error()));
        has_totals = exists(c, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1",
                            "scene_label_totals");
        if (!has_totals) return fail(std::move(has_totals.error()));
        return !*has_column || !*has_totals;
      },
      [&](Connection& c) -> Status {
        if (!*has_column) {
          const std::string statements = fmt::format(
              "{};UPDATE media_items SET first_scene_label = {} WHERE scene_tags IS NOT NULL;{}",
              kFirstLabelColumn, first_label("scene_tags"), kFirstLabelIndex);
          if (Status added = c.exec(statements); !added) return added;
        }
        if (!*has_totals) {
          const std::string statements = fmt::format(
              "{0};"
              "INSERT INTO scene_label_totals (label, objects) "
              "SELECT json_extract(j.value, '$.label'), COUNT(*) FROM media_items AS m, {1} "
              "AND m.scene_tags IS NOT NULL GROUP BY 1;",
              kTotalsTable, scene_label_elements_sql("m.scene_tags"));
          if (Status made = c.exec(statements); !made) return made;
        }
        const std::string triggers = fmt::format(
            "CREATE TRIGGER IF NOT EXISTS scene_labels_added AFTER INSERT ON media_items "
            "WHEN NEW.scene_tags IS NOT NULL BEGIN {0} {1} END;"
            "CREATE TRIGGER IF NOT EXISTS scene_labels_removed AFTER DELETE ON media_items "
            "WHEN OLD.scene_tags IS NOT NULL BEGIN {2} END;"
            "CREATE TRIGGER IF NOT EXISTS scene_labels_changed AFTER UPDATE OF scene_tags ON "
            "media_items WHEN OLD.scene_tags IS NOT NEW.scene_tags BEGIN {2} {0} {3} END;",
            add_labels("NEW.scene_tags"), set_first_label("NEW"),
            remove_labels("OLD.scene_tags"), set_first_label("NEW"));
        return c.exec(triggers);
      });
}

}  // namespace sorvi::db
