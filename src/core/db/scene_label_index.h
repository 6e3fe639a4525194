#pragma once
// What the catalogue keeps beside each item's scene labels so that figures over the
// whole library never read every item's label list (JSON) again:
//
// - media_items.first_scene_label: the label of the first element of scene_tags when
//   that element is an object whose "label" is a text, trimmed of blanks; NULL when
//   scene_tags is missing, not JSON, or starts with anything else. Written by triggers
//   whenever scene_tags is (writers never set it), with an index of the columns that
//   moment figures read, so those are counted from the index alone.
// - scene_label_totals: per label text (as stored, untrimmed), the number of label
//   objects that carry it over all items (an item whose list holds a label twice counts
//   twice), only labels with at least one. Triggers on media_items keep it exact
//   through every insert, change of scene_tags and delete, whatever code writes.
//
// Only elements that are objects with a text "label" count in either; scene_tags that
// are not JSON count nowhere. Both are set up by the schema migration (schema.h); the
// totals are filled from the existing rows once, when the table is made.

#include <string>
#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

inline constexpr std::string_view kFirstSceneLabel = "first_scene_label";

// Adds the column, its index, the totals table and the triggers where missing, and
// fills a new column or totals table from the items (which rewrites every labelled row
// once: seconds at a million items), in one transaction. Safe to repeat: a file that
// has them is left as it is. Fails with the database's error (nothing is then left
// half made).
Status keep_scene_label_index(Connection& connection);

// The elements of a scene_tags text `tags` (an SQL expression) that count as labels, as
// "json_each(...) AS j WHERE ...": each row's j.value an object whose "label" is a text.
// A text that is no JSON has none.
std::string scene_label_elements_sql(std::string_view tags);

}  // namespace sorvi::db
