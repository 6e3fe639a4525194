#include "core/db/search_index.h"

#include <optional>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/db_engine/catalog_transaction.h"
#include "core/db_engine/migration_step.h"
#include "core/db_engine/text_functions.h"
#include "core/db/scene_label_index.h"

namespace sorvi::db {

namespace {

// The texts, one row per media item under its id; and their index, which reads its
// texts from that table. The trigram tokenizer indexes every run of three characters,
// so that any text of three or more is found inside a word; letters fold to one case.
constexpr std::string_view kTextTable =
    "CREATE TABLE media_search_text (id INTEGER PRIMARY KEY, name TEXT, labels TEXT, tags TEXT, "
    "transcript TEXT)";
constexpr std::string_view kIndexTable =
    "CREATE VIRTUAL TABLE media_search USING fts5(name, labels, tags, transcript, "
    "content = 'media_search_text', content_rowid = 'id', tokenize = 'trigram case_sensitive 0')";

// The shortest text the index finds by itself; and the shortest run of a pattern with
// wildcards worth narrowing by: a run of three characters ("IMG", "jpg") is as likely as
// not in most items, and testing the candidates one by one then costs more than testing
// every item's texts in order.
constexpr std::size_t kIndexedLength = 3;
constexpr std::size_t kNarrowingLength = 4;

// The label names of a scene_tags text `tags`, one a line: those the library counts as
// its labels (scene_label_index.h).
std::string labels_of(std::string_view tags) {
  return fmt::format("(SELECT group_concat(json_extract(j.value, '$.label'), char(10)) FROM {})",
                     scene_label_elements_sql(tags));
}

// The user tags' values of the item `id`, one a line.
std::string tags_of(std::string_view id) {
  return fmt::format(
      "(SELECT group_concat(tag_value, char(10)) FROM tags WHERE media_id = {} AND tag_key = "
      "'sorvi_user')",
      id);
}

std::string texts_of(std::string_view row) {
  return fmt::format("{0}.id, {0}.file_name, {1}, {2}, {0}.transcript", row,
                     labels_of(fmt::format("{}.scene_tags", row)), tags_of(fmt::format("{}.id", row)));
}

// An upsert, not a replace: a row replaced would leave its words in the index, since the
// index follows the texts by their update and delete triggers.
std::string write_texts(std::string_view row) {
  return fmt::format(
      "INSERT INTO media_search_text (id, name, labels, tags, transcript) SELECT {} WHERE 1 "
      "ON CONFLICT (id) DO UPDATE SET name = excluded.name, labels = excluded.labels, "
      "tags = excluded.tags, transcript = excluded.transcript;",
      texts_of(row));
}

std::string retag(std::string_view id) {
  return fmt::format("UPDATE media_search_text SET tags = {} WHERE id = {};", tags_of(id), id);
}

// The index follows its texts; the texts follow the library's rows and user tags.
std::string triggers() {
  constexpr std::string_view kIndexed = "rowid, name, labels, tags, transcript";
  const std::string add = fmt::format(
      "INSERT INTO media_search ({}) VALUES (NEW.id, NEW.name, NEW.labels, NEW.tags, "
      "NEW.transcript);",
      kIndexed);
  const std::string remove = fmt::format(
      "INSERT INTO media_search (media_search, {}) VALUES ('delete', OLD.id, OLD.name, "
      "OLD.labels, OLD.tags, OLD.transcript);",
      kIndexed);
  constexpr std::string_view kUserTag = "'sorvi_user'";
  return fmt::format(
      "CREATE TRIGGER IF NOT EXISTS media_search_text_added AFTER INSERT ON media_search_text "
      "BEGIN {0} END;"
      "CREATE TRIGGER IF NOT EXISTS media_search_text_removed AFTER DELETE ON media_search_text "
      "BEGIN {1} END;"
      "CREATE TRIGGER IF NOT EXISTS media_search_text_changed AFTER UPDATE ON media_search_text "
      "BEGIN {1} {0} END;"
      "CREATE TRIGGER IF NOT EXISTS media_search_added AFTER INSERT ON media_items BEGIN {2} END;"
      "CREATE TRIGGER IF NOT EXISTS media_search_removed AFTER DELETE ON media_items BEGIN "
      "DELETE FROM media_search_text WHERE id = OLD.id; END;"
      "CREATE TRIGGER IF NOT EXISTS media_search_changed AFTER UPDATE OF id, file_name, "
      "scene_tags, transcript ON media_items BEGIN DELETE FROM media_search_text WHERE id = "
      "OLD.id AND OLD.id != NEW.id; {2} END;"
      "CREATE TRIGGER IF NOT EXISTS media_search_tag_added AFTER INSERT ON tags WHEN NEW.tag_key = "
      "{3} BEGIN {4} END;"
      "CREATE TRIGGER IF NOT EXISTS media_search_tag_removed AFTER DELETE ON tags WHEN OLD.tag_key "
      "= {3} BEGIN {5} END;"
      "CREATE TRIGGER IF NOT EXISTS media_search_tag_changed AFTER UPDATE ON tags WHEN OLD.tag_key "
      "= {3} OR NEW.tag_key = {3} BEGIN {5} {4} END;",
      add, remove, write_texts("NEW"), kUserTag, retag("NEW.media_id"), retag("OLD.media_id"));
}

// The runs of characters a LIKE pattern spells out between its wildcards.
std::vector<std::string_view> literal_runs(std::string_view pattern) {
  std::vector<std::string_view> runs;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= pattern.size(); ++i) {
    if (i == pattern.size() || pattern[i] == '%' || pattern[i] == '_') {
      if (i > start) runs.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  return runs;
}

std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

// An FTS5 string: the text in double quotes, its own double quotes doubled. Whatever it
// holds, it is one phrase, which the trigram tokenizer matches as a run of characters.
std::string phrase(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

Status keep_search_index(Connection& connection) {
  Result<std::int64_t> tables = 0;
  Status made = migration_step(
      connection,
      [&](Connection& c) -> Result<bool> {
        Result<Statement> present = c.prepare(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
            "('media_items', 'tags', 'media_search_text', 'media_search')");
        if (!present) return fail(std::move(present.error()));
        Result<bool> stepped = present->step();
        if (!stepped) return fail(std::move(stepped.error()));
        tables = present->column_int(0);
        if (!tables) return fail(std::move(tables.error()));
        // A file whose tables a newer build made has them all; one without the
        // library's own tables has nothing to search.
        return *tables >= 2 && *tables < 4;
      },
      [&](Connection& c) -> Status {
        // The tables, their triggers and their rows come in one transaction: an open
        // interrupted part-way leaves none of them, and the next one makes them whole.
        // What an index of another shape left is made anew.
        std::string statements;
        for (const char* trigger :
             {"media_search_added", "media_search_removed", "media_search_changed",
              "media_search_tag_added", "media_search_tag_removed", "media_search_tag_changed"}) {
          statements += fmt::format("DROP TRIGGER IF EXISTS {};", trigger);
        }
        statements += fmt::format(
            "DROP TABLE IF EXISTS media_search;DROP TABLE IF EXISTS media_search_text;{};{};"
            "INSERT INTO media_search_text (id, name, labels, tags, transcript) SELECT {} FROM "
            "media_items AS m;INSERT INTO media_search (media_search) VALUES ('rebuild');{}",
            kTextTable, kIndexTable, texts_of("m"), triggers());
        return c.exec(statements);
      });
  if (!made) return made;
  if (*tables == 4) return connection.exec(triggers());
  return {};
}

SearchCondition search_text_condition(std::string_view text, int first_parameter,
                                      SearchRows rows, std::string_view ids_within) {
  const bool wildcards = text.find_first_of("%_") != std::string_view::npos;
  const int n = first_parameter;
  const std::string within = ids_within.empty() ? "" : fmt::format(" AND rowid {}", ids_within);
  if (!wildcards && characters(text) >= kIndexedLength) {
    return {fmt::format("id IN (SELECT rowid FROM media_search WHERE media_search MATCH ?{}{})", n,
                        within),
            {phrase(text)}};
  }
  std::vector<std::string> narrowing;
  for (std::string_view run : literal_runs(text)) {
    if (characters(run) >= kNarrowingLength) narrowing.push_back(phrase(run));
  }
  const std::string like = fmt::format("{}(?{}, name, labels, tags, transcript)",
                                       kTextsLikeFunction, narrowing.empty() ? n : n + 1);
  const std::string pattern = fmt::format("%{}%", text);
  if (narrowing.empty() && rows == SearchRows::kFew) {
    // Looked up by the row's id: the texts of a month's few thousand rows, not of all.
    return {fmt::format(
                "EXISTS (SELECT 1 FROM media_search_text AS t WHERE t.id = media_items.id AND {})",
                like),
            {pattern}};
  }
  if (narrowing.empty()) {
    return {fmt::format("id IN (SELECT id FROM media_search_text WHERE {})", like), {pattern}};
  }
  return {fmt::format("id IN (SELECT rowid FROM media_search WHERE media_search MATCH ?{}{} AND {})",
                      n, within, like),
          {fmt::format("{}", fmt::join(narrowing, " AND ")), pattern}};
}

}  // namespace sorvi::db
