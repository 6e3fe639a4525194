#pragma once
// User tags: the tags rows with key "sorvi_user", source "user" and no confidence, one
// per media item and value. Two values equal but for the case of ASCII letters are one
// tag of an item. Rows with any other key belong to other parts of the system and are
// never read or changed here.
//
// Each function takes the CatalogDb's lock for its statements and returns the
// database's error as an AppError.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// Adds the value to the media item unless it has it already (ASCII case ignored).
// Returns the id of the existing (lowest id) or new row; an existing row keeps its text.
Result<std::int64_t> add_sorvi_user_tag(CatalogDb& db, std::int64_t media_item_id,
                                        std::string_view value);

// Adds the value to every listed media item that exists and lacks it (ASCII case
// ignored), in one statement: all of them or, on a failure, none. Ids repeated or
// without a row are passed over. Returns how many items got the tag.
Result<std::int64_t> add_sorvi_user_tag_to_items(CatalogDb& db,
                                                 std::span<const std::int64_t> media_item_ids,
                                                 std::string_view value);

// (row id, value) of the item's user tags, in the order they were added.
Result<std::vector<std::pair<std::int64_t, std::string>>> list_sorvi_user_tags(
    CatalogDb& db, std::int64_t media_item_id);

// Deletes the row when it is a user tag; any other id changes nothing.
Status remove_sorvi_user_tag(CatalogDb& db, std::int64_t tag_id);

// The distinct user tag values of the library (ASCII case folded), each in the letter
// case of its newest use, newest first, at most `limit` (a negative limit: all). With a
// prefix that is not blank, only values starting with it (trimmed; ASCII case ignored;
// "%", "_" and "\" match themselves).
Result<std::vector<std::string>> list_sorvi_user_tag_suggestions(CatalogDb& db,
                                                                 std::string_view prefix,
                                                                 std::int64_t limit);

}  // namespace sorvi::db
