#pragma once
// The library search's full-text index, and the condition that picks a search's items
// from it.
//
// Table media_search_text: one row per media item under its id, with the texts a search
// looks in: name (the file name), labels (the names of the item's scene labels, one a
// line), tags (its user tags' values, one a line) and transcript. Table media_search:
// their FTS5 index with the trigram tokenizer, reading its texts from the table above.
// Triggers on media_items and tags keep the texts current whoever writes (scans, the
// watcher, the enrichment, edits, archiving and undo), in the writer's own transaction,
// and triggers on the texts keep the index current.
//
// What a search matches: the items one of whose texts contains the search text, with
// the rules of SQL's LIKE: "%" stands for any run of characters and "_" for one, ASCII
// letters match whatever their case. A text of three or more characters without either
// is looked up in the index alone, and then any letter matches whatever its case. With
// a wildcard, the index narrows the items to those holding every run of four or more
// characters the pattern spells out, and LIKE decides among them; a pattern without such
// a run (a text of one or two characters, "IMG_12") is tested on every item's texts, a
// table a fifth of the size of the rows.

#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

// Creates the tables and their triggers where missing, and fills them once from the
// library. Safe to repeat; on a connection nobody else uses yet (the schema's
// migration).
Status keep_search_index(Connection& connection);

// Which rows a search's condition is tested on: every item of the library, whose
// matches are then best found first, as a set; or a few rows other conditions picked
// first (one month of a grid), each of which a pattern the index cannot narrow tests by
// its own texts, instead of reading every item's texts for them.
enum class SearchRows { kAll, kFew };

// The condition over media_items that holds for the items whose texts contain `text`
// (trimmed by the caller, not empty), numbering its parameters from `first_parameter`,
// and its values in parameter order. `ids_within`, when not empty, is a range of ids
// ("BETWEEN a AND b", over SQL expressions) that holds every row the condition will be
// tested on: the index then reads only that part of its matches (a month's, not the
// tenth of the library a common word matches).
struct SearchCondition {
  std::string sql;
  std::vector<SqlValue> values;
};
SearchCondition search_text_condition(std::string_view text, int first_parameter,
                                      SearchRows rows = SearchRows::kAll,
                                      std::string_view ids_within = {});

}  // namespace sorvi::db
