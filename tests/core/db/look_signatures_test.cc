/*
 * These tests check when a stored look of a media item still counts. A look is kept with a source
 * drawn from the item's perceptual hash, modified time and thumbnail path, and loading returns it
 * while that source still matches the row. The fixture adds photos, reads their sources and stores
 * looks against them. The tests then change the rows, fail a store halfway, watch the grouping
 * generation around a store, and turn sources kept as text into short keys. A look has to be
 * stored after its source is read and before the row changes, or it counts as stale.
 */
#include "core/db/look_signatures.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/db/catalog_fixture.h"
#include "core/db/grouping_inputs.h"
#include "core/db/stored_forms.h"

namespace sorvi::db {
namespace {

using testing::photo;

class LookSignatures : public testing::CatalogTest {
 protected:
  // Hash and modified time are the same for each photo added here, so two photos' sources differ
  // through the thumbnail path alone. Tests that build a source by hand must repeat these exact
  // values.
  std::int64_t add_photo(const std::string& path) {
    MediaItem item = photo(path);
    item.phash = "0f0f0f0f0f0f0f0f";
    item.modified_at = "2024-05-01T10:00:00+00:00";
    item.thumbnail_path = "/thumbs/" + item.file_name;
    return add(item);
  }

  // Results are keyed by id so that the tests do not depend on the order in which rows are loaded.
  // A failed load is reported and gives an empty map, after which an `.at()` on it throws.
  std::map<std::int64_t, LookSource> sources(const std::vector<std::int64_t>& ids) {
    Result<std::vector<LookSource>> loaded = load_look_sources(db_, ids);
    EXPECT_TRUE(loaded) << loaded.error().full_text();
    std::map<std::int64_t, LookSource> by_id;
    for (LookSource& source : loaded.value_or(std::vector<LookSource>{})) {
      by_id[source.media_item_id] = std::move(source);
    }
    return by_id;
  }

  // Stores a look taken from the item's current source.
  void store(std::int64_t id, std::string look) {
    // The source is read from the row just before storing, so the look is current at this point
    // whatever earlier updates did to the item.
    const StoredLook entry{id, sources({id}).at(id).source, std::move(look)};
    Status stored = store_looks(db_, std::span(&entry, 1));
    ASSERT_TRUE(stored) << stored.error().full_text();
  }
};

TEST_F(LookSignatures, ALookCountsWhileItsSourceStays) {
  const std::int64_t a = add_photo("/lib/a.jpg");
  const std::int64_t b = add_photo("/lib/b.jpg");
  // Four ids are asked for and two sources come back: `a` is named twice and 999 has no row.
  std::map<std::int64_t, LookSource> loaded = sources({a, b, a, 999});
  ASSERT_EQ(loaded.size(), 2u);  // repeated and unknown ids are left out
  EXPECT_EQ(loaded[a].thumbnail_path, "/thumbs/a.jpg");
  EXPECT_EQ(loaded[a].look, std::nullopt);
  EXPECT_NE(loaded[a].source, loaded[b].source);  // the thumbnail paths differ

  // The length is given because the bytes hold a zero: 2 + 1 + 4 = 7. Built from the literal
  // alone, the string would stop at the zero after two bytes, and the test could not tell whether
  // looks are kept as binary.
  store(a, std::string("\x01\x02\x00look", 7));
  store(a, std::string("\x01\x02\x00newer", 8));  // replaces the first
  EXPECT_EQ(sources({a}).at(a).look, std::string("\x01\x02\x00newer", 8));
  EXPECT_EQ(sources({b}).at(b).look, std::nullopt);

  // Any change to what the look was taken from makes it stale.
  for (const char* change : {"phash = 'ffff0000ffff0000'", "modified_at = '2024-06-01'",
                             "thumbnail_path = '/thumbs/other.jpg'", "thumbnail_path = NULL"}) {
    SCOPED_TRACE(change);
    // Storing again at the start of each turn makes the look current once more, so the change
    // under test is what turns it stale, not one left from the turn before.
    store(a, "look");
    sql(fmt::format("UPDATE media_items SET {} WHERE id = {}", change, a));
    EXPECT_EQ(sources({a}).at(a).look, std::nullopt);
  }

  sql(fmt::format("DELETE FROM media_items WHERE id = {}", b));
  // The one row left is that of `a`, which was stored six times and replaced each time. Its look
  // is stale by now, yet the row is still there: a stale look is held back on loading, not deleted
  // by the change.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM look_signatures"), "1");
}

TEST_F(LookSignatures, TheLooksToTakeAreThoseMissingStaleOrOfAnEarlierForm) {
  const std::int64_t current = add_photo("/lib/current.jpg");
  const std::int64_t earlier_form = add_photo("/lib/earlier.jpg");
  const std::int64_t stale = add_photo("/lib/stale.jpg");
  const std::int64_t missing = add_photo("/lib/missing.jpg");
  MediaItem no_thumbnail = photo("/lib/no-thumbnail.jpg");
  const std::int64_t unthumbnailed = add(no_thumbnail);
  // The looks of `current` and `earlier_form` differ in their first byte alone, 2 against 1. The 2
  // passed to `load_looks_to_take` is compared with that byte, so the second is due to be taken
  // again although its source still matches.
  store(current, std::string("\x02\x01look", 6));
  store(earlier_form, std::string("\x01\x01look", 6));
  store(stale, std::string("\x02\x01look", 6));
  // This look has the current form, so the changed time is its one reason to be taken again.
  sql(fmt::format("UPDATE media_items SET modified_at = '2024-06-01' WHERE id = {}", stale));

  Result<std::vector<LookSource>> to_take = load_looks_to_take(
      db_, std::vector{current, earlier_form, stale, missing, unthumbnailed}, 2);
  ASSERT_TRUE(to_take) << to_take.error().full_text();
  std::vector<std::int64_t> ids;
  for (const LookSource& source : *to_take) {
    // An old look is not handed back with the item, even where its source still matches and just
    // its form is out of date.
    EXPECT_EQ(source.look, std::nullopt);
    ids.push_back(source.media_item_id);
  }
  // The order of the result is not part of what is tested. Ids grow in the order of adding, so the
  // expected list is already ascending.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector{earlier_form, stale, missing}));
}

TEST_F(LookSignatures, StoringIsAllOrNothing) {
  const std::int64_t a = add_photo("/lib/a.jpg");
  // The first entry could be stored on its own, while the second names an item that does not
  // exist. The count of 0 below shows that the first was undone with it.
  const std::vector<StoredLook> looks = {{a, sources({a}).at(a).source, "look"},
                                         {a + 100, "no such item", "look"}};
  EXPECT_FALSE(store_looks(db_, looks));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM look_signatures"), "0");
}

// A reader that knew the catalogue before a store can tell whether the store alone
// brought it to where it is: a change by anyone else between two stores shows as a gap.
TEST_F(LookSignatures, AStoreTellsTheGenerationsAroundIt) {
  const std::int64_t a = add_photo("/lib/a.jpg");
  const std::int64_t b = add_photo("/lib/b.jpg");
  const auto now = [&] { return grouping_inputs_generation(db_).value(); };
  const auto store_telling = [&](std::int64_t id) {
    const StoredLook entry{id, sources({id}).at(id).source, "look"};
    Result<GenerationsAround> around =
        store_looks_telling_generations(db_, std::span(&entry, 1));
    EXPECT_TRUE(around) << around.error().full_text();
    return around.value_or(GenerationsAround{});
  };

  const std::optional<std::int64_t> known = now();
  ASSERT_TRUE(known);
  const GenerationsAround first = store_telling(a);
  EXPECT_EQ(first.before, known);
  EXPECT_NE(first.after, first.before);  // a kept look counts as a change
  EXPECT_EQ(first.after, now());

  // This edit goes around the store and moves the generation between the two stores. The second
  // store's `before` therefore differs from the first one's `after`, which is the gap a reader
  // looks for.
  sql(fmt::format("UPDATE media_items SET captured_at = '2024-07-01T10:00:00Z' WHERE id = {}", b));
  const GenerationsAround second = store_telling(b);
  EXPECT_NE(second.before, first.after);
  EXPECT_EQ(second.after, now());

  // With nothing to store there is no change to place, so both generations stay empty instead of
  // repeating the present one.
  const GenerationsAround none = store_looks_telling_generations(db_, {}).value();
  EXPECT_EQ(none.before, std::nullopt);
  EXPECT_EQ(none.after, std::nullopt);
}

// Earlier builds kept each look's source as its whole text, some 160 bytes a look: such
// a look counts by that text until its source is shortened to the key, and after.
TEST_F(LookSignatures, ASourceKeptAsWholeTextCountsBeforeAndAfterItIsKeyed) {
  const std::int64_t current = add_photo("/lib/current.jpg");
  const std::int64_t stale = add_photo("/lib/stale.jpg");
  const std::string phash = "0f0f0f0f0f0f0f0f", time = "2024-05-01T10:00:00+00:00";
  // `current` gets the text that its row gives now, while the text for `stale` names a 2023 time
  // against the row's 2024 one. Exactly one of the two looks should count, whichever way the
  // source is kept.
  for (const auto& [id, text] :
       {std::pair{current, look_source_text(phash, time, std::string("/thumbs/current.jpg"))},
        std::pair{stale, look_source_text(phash, "2023-01-01T00:00:00+00:00",
                                          std::string("/thumbs/stale.jpg"))}}) {
    // The rows are written by direct SQL because `store_looks` would key the source at once.
    Status stored = db_.lock()->execute(
        "INSERT INTO look_signatures (media_item_id, source, signature) VALUES (?1, ?2, ?3)", id,
        text, Blob{"look"});
    ASSERT_TRUE(stored) << stored.error().full_text();
  }
  const auto expect_counted = [&] {
    const std::map<std::int64_t, LookSource> loaded = sources({current, stale});
    EXPECT_EQ(loaded.at(current).look, "look");
    EXPECT_EQ(loaded.at(stale).look, std::nullopt);
  };
  expect_counted();

  const auto shorten = [&] {
    auto connection = db_.lock();
    Result<std::int64_t> shortened = shorten_look_sources(*connection);
    EXPECT_TRUE(shortened) << shortened.error().full_text();
    // A failure gives -1, which can match neither of the expected counts, 2 and 0.
    return shortened.value_or(-1);
  };
  // Both rows are shortened, the stale one too: keying changes how a source is kept, not whether
  // it matches.
  EXPECT_EQ(shorten(), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM look_signatures WHERE typeof(source) = 'blob' AND "
                   "length(source) = 8"),
            "2");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM look_signatures WHERE signature = CAST('look' AS BLOB)"),
            "2");
  expect_counted();
  EXPECT_EQ(shorten(), 0);  // once

  // A look stored now is keyed at once, and its key follows a renamed thumbnail.
  store(stale, "newer");
  EXPECT_EQ(scalar(fmt::format("SELECT length(source) FROM look_signatures WHERE media_item_id = {}",
                               stale)),
            "8");
  {
    // The source key is moved from the old thumbnail path to the new one, and the update below
    // then gives the row that same path. With the update alone the look would turn stale, as a
    // changed path does in the first test.
    auto connection = db_.lock();
    ASSERT_TRUE(follow_thumbnail_on(*connection, stale, phash, time,
                                    std::string("/thumbs/stale.jpg"),
                                    std::string("/thumbs/moved.jpg")));
  }
  sql(fmt::format("UPDATE media_items SET thumbnail_path = '/thumbs/moved.jpg' WHERE id = {}",
                  stale));
  EXPECT_EQ(sources({stale}).at(stale).look, "newer");
}

TEST_F(LookSignatures, LongListsOfIdsAreReadInChunks) {
  // The recursive query adds 1200 rows to an empty table, so their ids run from 1 to 1200 and can
  // be listed below without being read back.
  sql("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 1200) "
      "INSERT INTO media_items (file_path, file_name, media_type) "
      "SELECT '/lib/' || n || '.jpg', n || '.jpg', 'photo' FROM k");
  std::vector<std::int64_t> ids;
  for (std::int64_t id = 1; id <= 1200; ++id) ids.push_back(id);
  // The look sits on the last id, so a final chunk that was dropped or cut short would show.
  store(ids.back(), "last");
  const std::map<std::int64_t, LookSource> loaded = sources(ids);
  EXPECT_EQ(loaded.size(), ids.size());
  EXPECT_EQ(loaded.at(ids.back()).look, "last");
}

}  // namespace
}  // namespace sorvi::db
