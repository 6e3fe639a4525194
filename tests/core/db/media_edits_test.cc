// Hand edits of one media item, and the people who share media with a person.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/media_edits.h"
#include "core/db/media_filter_sql.h"
#include "core/db/media_queries.h"
#include "core/db/people_cooccurrence.h"
#include "core/db/people_store.h"

namespace sorvi::db {
namespace {

using testing::photo;

class MediaEdits : public testing::CatalogTest {
 protected:
  // Returns one cell as text, with SQL NULL as "NULL". The column name is pasted into the
  // statement, since a name cannot be bound as a parameter.
  std::string column(std::string_view name, std::int64_t id) {
    return scalar(fmt::format("SELECT {} FROM media_items WHERE id = {}", name, id));
  }
};

TEST_F(MediaEdits, LabelAndProtection) {
  const std::int64_t id = add(photo("/a.jpg"));
  ASSERT_TRUE(update_curation_label(db_, id, "favorite"));
  EXPECT_EQ(column("curation_label", id), "favorite");
  // Passing no label clears the column to NULL instead of storing an empty text.
  ASSERT_TRUE(update_curation_label(db_, id, std::nullopt));
  EXPECT_EQ(column("curation_label", id), "NULL");
  ASSERT_TRUE(update_protected(db_, id, true));
  EXPECT_EQ(column("is_protected", id), "1");
  ASSERT_TRUE(update_protected(db_, id, false));
  EXPECT_EQ(column("is_protected", id), "0");
  // An unknown id changes nothing and is no error.
  EXPECT_TRUE(update_curation_label(db_, 404, "x"));
  EXPECT_TRUE(update_protected(db_, 404, true));
}

TEST_F(MediaEdits, SceneLabelsAreTrimmedDeduplicatedAndCapped) {
  struct Case {
    const char* name;
    std::vector<std::string> labels;
    const char* expected;
  };
  std::vector<std::string> thirty;
  // The labels run from l0 to l29, and the expected JSON built below stops at l23: the cap keeps
  // the first 24 in the order given.
  for (int k = 0; k < 30; ++k) thirty.push_back(fmt::format("l{}", k));
  std::string first_24 = "[";
  for (int k = 0; k < 24; ++k) {
    // The doubled braces are fmt's escape for literal ones, and the comma goes before each entry
    // but the first (k = 0).
    first_24 += fmt::format(R"({}{{"label":"l{}","score":0.95}})", k ? "," : "", k);
  }
  first_24 += "]";
  // Repeats are found after trimming and lower-casing, so " Beach" and "beach" become one label.
  // Lower-casing is not case folding: "Straße" gives "straße" and "STRASSE" gives "strasse", which
  // stay two labels.
  const Case cases[] = {
      {"blanks, repeats in another case, all lower-cased", {" Beach", "beach", "", "Sunset "},
       R"([{"label":"beach","score":0.95},{"label":"sunset","score":0.95}])"},
      {"full Unicode lower-casing", {"ÉTÉ", "été", "Straße", "STRASSE"},
       R"([{"label":"été","score":0.95},{"label":"straße","score":0.95},)"
       R"({"label":"strasse","score":0.95}])"},
      {"nothing", {}, "[]"},
      {"thirty distinct labels keep the first 24", thirty, first_24.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hand_set_scene_tags_json(normalize_scene_labels(c.labels)), c.expected);
  }
}

TEST_F(MediaEdits, SceneTagsAndCaptureKindStampTheRow) {
  MediaItem item = photo("/a.jpg");
  // An old time is set so that the stamp made by the edit is sure to differ from it.
  item.modified_at = "2020-01-01T00:00:00+00:00";
  const std::int64_t id = add(item);
  const std::vector<std::string> labels{" Beach", "beach", "", "Sunset "};
  const Result<MediaItem> updated = update_scene_tags(db_, id, labels);
  ASSERT_TRUE(updated) << updated.error().full_text();
  EXPECT_EQ(updated->scene_tags,
            R"([{"label":"beach","score":0.95},{"label":"sunset","score":0.95}])");
  EXPECT_NE(updated->modified_at, item.modified_at);

  // Hand-set tags carry a score the smart-label filter accepts, under the lower-case
  // label the analysis would give (typed "Beach" once stayed "Beach" and was not found).
  MediaFilter filter;
  filter.smart_label = "beach";
  EXPECT_EQ(testing::ids_of(list_media_filtered(db_, 0, 10, "captured_at", false, filter)),
            (testing::Ids{id}));

  // The tag edit has just stamped the row, and a second stamp could fall within the same second.
  // The marker text 'then' lets the next check see that the capture kind edit stamps the row by
  // itself.
  sql(fmt::format("UPDATE media_items SET modified_at = 'then' WHERE id = {}", id));
  ASSERT_TRUE(update_capture_kind(db_, id, "document"));
  EXPECT_EQ(column("capture_kind", id), "document");
  EXPECT_NE(column("modified_at", id), "then");

  // Unlike the label and protection edits, these two report an unknown id as an error.
  const Status unknown_kind = update_capture_kind(db_, 404, "document");
  ASSERT_FALSE(unknown_kind);
  EXPECT_EQ(unknown_kind.error().full_text(), "media id not found");
  const Result<MediaItem> unknown_tags = update_scene_tags(db_, 404, labels);
  ASSERT_FALSE(unknown_tags);
  EXPECT_EQ(unknown_tags.error().full_text(), "media id not found");
}

TEST_F(MediaEdits, CoOccurringPeopleCountSharedMediaOnce) {
  const std::int64_t ann = *insert_person(db_, "Ann"), bob = *insert_person(db_, "Bob"),
                     cy = *insert_person(db_, "Cy");
  // Adds one detected face to a media item. Without a person the column is NULL, which stands for
  // a face nobody has been named for.
  auto face = [&](std::int64_t media, std::optional<std::int64_t> person) {
    sql(fmt::format("INSERT INTO face_instances (media_item_id, bbox_json, embedding, person_id) "
                    "VALUES ({}, '[]', x'', {})",
                    media, person ? std::to_string(*person) : "NULL"));
  };
  // Photo 1 shows Ann, Bob three times and an unnamed face; photo 2 shows Ann, Bob and Cy; photo 3
  // shows Cy, with Ann linked by hand. By faces, Ann thus shares two photos with Bob and one with
  // Cy. If the hand link counted, Cy would reach two as well.
  const std::int64_t m1 = add(photo("/1.jpg")), m2 = add(photo("/2.jpg")),
                     m3 = add(photo("/3.jpg"));
  face(m1, ann);
  for (int k = 0; k < 3; ++k) face(m1, bob);  // three faces of Bob in one photo count once
  face(m1, std::nullopt);
  face(m2, ann);
  face(m2, bob);
  face(m2, cy);
  face(m3, cy);  // without Ann
  add_media_person_link(db_, m3, ann);  // a hand link does not count

  auto shared = [&](std::int64_t limit) {
    std::vector<std::string> out;
    const Result<std::vector<CoOccurringPerson>> people = co_occurring_people(db_, ann, limit);
    EXPECT_TRUE(people) << people.error().full_text();
    for (const CoOccurringPerson& p : people.value_or(std::vector<CoOccurringPerson>{})) {
      // Id, name and count go into one text, so a single comparison also checks the order of the
      // list.
      out.push_back(fmt::format("{}:{}:{}", p.person_id, p.display_name, p.shared_media_count));
    }
    return out;
  };
  // Bob comes before Cy because he shares more media. Ann herself, the unnamed face and the hand
  // link add nothing.
  EXPECT_EQ(shared(12), (std::vector<std::string>{fmt::format("{}:Bob:2", bob),
                                                  fmt::format("{}:Cy:1", cy)}));
  // A limit below 1 is raised to 1, so 0 and -3 still give the top person. A limit of 500 gives
  // the two people there are.
  EXPECT_EQ(shared(0).size(), 1u);
  EXPECT_EQ(shared(-3).size(), 1u);
  EXPECT_EQ(shared(500).size(), 2u);
}

}  // namespace
}  // namespace sorvi::db
