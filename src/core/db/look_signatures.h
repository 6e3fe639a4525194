#pragma once
// The looks of media items (media/look_signature.h), kept between analyses so that a
// thumbnail is read for its look once instead of at every duplicate analysis.
//
// A look is kept with the key of the source it was taken from: the item's difference
// hash, file time and thumbnail path. It counts only while the item still has that
// source; a changed file (new time, new hash) or a new thumbnail makes it stale, and
// the next analysis takes the look again. Looks go with their item when it is deleted.
//
// Table look_signatures: media_item_id (the item, primary key), source (the key, a blob
// of kLookSourceKeyBytes; earlier builds kept the source's whole text, some 160 bytes a
// look, until shorten_look_sources (stored_forms.h) keys it), signature (the look's
// stored form, a blob).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// One media item as the store of looks sees it.
struct LookSource {
  std::int64_t media_item_id = 0;
  std::optional<std::string> thumbnail_path;
  std::string source;               // what a look taken now would be taken from
  std::optional<std::string> look;  // the stored look, when it was taken from `source`
};

struct StoredLook {
  std::int64_t media_item_id = 0;
  std::string source;
  std::string look;
};

// The items of these ids that have a row, in no particular order. Takes the CatalogDb's
// lock for each chunk of ids; fails with the database's error.
Result<std::vector<LookSource>> load_look_sources(CatalogDb& db, std::span<const std::int64_t> ids);

// Those of the items of these ids that have a thumbnail but no look of their present
// source in the stored form whose first byte is `format`: the looks an analysis would
// have to take (a look kept in an earlier form is taken again). Reads no stored look
// (`look` is none in each). Takes the CatalogDb's lock for each chunk of ids; fails with
// the database's error.
Result<std::vector<LookSource>> load_looks_to_take(CatalogDb& db, std::span<const std::int64_t> ids,
                                                   std::uint8_t format);

// Stores each look over any earlier look of its item, all in one transaction: all of
// them or, when one fails, none. An id with no media row fails the whole call. Holds
// the CatalogDb's lock throughout; an empty list takes no lock.
Status store_looks(CatalogDb& db, std::span<const StoredLook> looks);

// The generation of the grouping inputs (grouping_inputs.h) just before and just after
// a store of looks, both read inside its transaction: one who knew the catalogue at
// `before` knows it at `after`, which differs by these looks alone.
struct GenerationsAround {
  std::optional<std::int64_t> before;
  std::optional<std::int64_t> after;
};

// store_looks, telling the generations around the store. An empty list stores nothing,
// takes no lock and tells none.
Result<GenerationsAround> store_looks_telling_generations(CatalogDb& db,
                                                          std::span<const StoredLook> looks);

// The same for one look, on a connection whose CatalogDb lock the caller holds.
Status store_look_on(Connection& connection, const StoredLook& look);

// The look of an item whose thumbnail file was renamed, from `old_thumbnail` to
// `new_thumbnail`, keeps counting: a look taken from the old source gets the new one.
// On a connection whose CatalogDb lock the caller holds; fails with the database's
// error.
Status follow_thumbnail_on(Connection& connection, std::int64_t media_item_id,
                           const std::optional<std::string>& phash,
                           const std::optional<std::string>& modified_at,
                           const std::optional<std::string>& old_thumbnail,
                           const std::optional<std::string>& new_thumbnail);

// The source of a look taken of an item whose row holds these columns: what
// load_look_sources compares a stored look's source with. A 64-bit hash of
// look_source_text, its bytes least significant first: a source that changes and
// keeps its key, by chance one in 2^64, keeps a stale look, as a changed thumbnail of
// the same name and time always did.
inline constexpr std::size_t kLookSourceKeyBytes = 8;
std::string look_source_key(const std::optional<std::string>& phash,
                            const std::optional<std::string>& modified_at,
                            const std::optional<std::string>& thumbnail_path);

// The key of a source given as the text earlier builds stored (look_source_text).
std::string look_source_key_of_text(std::string_view text);

// The text a source's key is made of, as earlier builds stored it whole (for making
// such catalogues).
std::string look_source_text(const std::optional<std::string>& phash,
                             const std::optional<std::string>& modified_at,
                             const std::optional<std::string>& thumbnail_path);

}  // namespace sorvi::db
