#pragma once
// People and the manual links between people and media items. A media item shows a
// person through one of its faces assigned to the person, or through a manual link the
// user made (for people whose faces were not found). Names are stored as given: the
// commands trim them and keep them unique (ignoring ASCII case) by looking them up
// first.
//
// Each function takes the CatalogDb's lock for its statements and returns the
// database's error as an AppError. A function of several statements runs them in one
// transaction: a failing one leaves everything as it was. An update or delete of an id
// that names no row changes nothing and succeeds.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/people_records.h"

namespace sorvi::db {

// Every person by name (ASCII case ignored), with the number of distinct media items
// that hold a face of the person or a manual link to the person.
Result<std::vector<PersonSummary>> list_people_with_counts(CatalogDb& db);
// Its statement, for the benchmarks that run it beside the sqlite3 shell.
std::string_view people_with_counts_sql();
// The same, the media items of each person's placed faces given (ascending, each once,
// as read in the same read: PeopleFaces::media, face_queries.h); only the people and
// their manual links are read.
Result<std::vector<PersonSummary>> list_people_with_counts(
    CatalogDb& db, const std::map<std::int64_t, std::vector<std::int64_t>>& face_media);

// The lowest id whose name equals `name` with ASCII case ignored, or none.
Result<std::optional<std::int64_t>> find_person_by_name(CatalogDb& db, std::string_view name);

// Adds a person; returns the new id.
Result<std::int64_t> insert_person(CatalogDb& db, std::string_view display_name);

// Moves the faces and manual links of `remove_id` to `keep_id` (a link the kept person
// already has stays as it is), then deletes `remove_id`, all or nothing. The kept
// person's name, cover and category stay. Equal ids do nothing. A keep id that names no
// person fails with the foreign-key error at the first face or link it would receive,
// and nothing changes.
Status merge_people(CatalogDb& db, std::int64_t keep_id, std::int64_t remove_id);

// Deletes the person: its faces stay, unassigned and without confidence; its manual
// links go.
Status delete_person(CatalogDb& db, std::int64_t person_id);

// The stored cover media item, or none (no person, or no cover). The cover may name a
// media item deleted since.
Result<std::optional<std::int64_t>> get_person_cover(CatalogDb& db, std::int64_t person_id);

Status set_person_cover(CatalogDb& db, std::int64_t person_id,
                        std::optional<std::int64_t> media_item_id);
Status rename_person(CatalogDb& db, std::int64_t person_id, std::string_view name);
Status set_person_social_category(CatalogDb& db, std::int64_t person_id,
                                  std::optional<std::string_view> category);

// Links the person to the media item; an existing link stays. A media item or person
// that does not exist fails with the foreign-key error.
Status add_media_person_link(CatalogDb& db, std::int64_t media_item_id, std::int64_t person_id);
Status remove_media_person_link(CatalogDb& db, std::int64_t media_item_id, std::int64_t person_id);

// The media item's manual links by person name (ASCII case ignored).
Result<std::vector<ManualPersonLink>> list_manual_people_for_media(CatalogDb& db,
                                                                   std::int64_t media_item_id);

// For each listed media item holding at least one face assigned to a person: the
// distinct names of those people, sorted by their lower-case forms and joined with
// ", ". Manual links are not counted. Any number of ids; an empty list reads nothing.
Result<std::map<std::int64_t, std::string>> person_names_by_media(
    CatalogDb& db, const std::vector<std::int64_t>& media_item_ids);

}  // namespace sorvi::db
