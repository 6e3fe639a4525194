/*
 * Exercises the store of people: adding, finding, renaming, merging and deleting them, their
 * covers and categories, and the links made by hand between people and items. Items come from the
 * fixture and people from insert_person, while faces are written as SQL because the tests need no
 * real boxes or embeddings. Most results are read back through the list of people with their
 * counts, put into one line of text by summaries. The rest are read by direct queries where the
 * difference between NULL and an empty value matters. Operations on ids that do not exist are
 * tested beside the ordinary ones.
 */
#include "core/db/people_store.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/face_previews.h"
#include "core/db/face_queries.h"
#include "core/db/media_queries.h"

namespace sorvi::db {
namespace {

using testing::photo;

class People : public testing::CatalogTest {
 protected:
  std::int64_t person(std::string_view name) { return *insert_person(db_, name); }

  // A face with a person gets a match confidence of 0.9 and a face without one gets NULL, so the
  // two columns are set or empty together. The empty box and the empty blob are there because
  // those columns may not be NULL.
  void face(std::int64_t media, std::optional<std::int64_t> person_id) {
    sql(fmt::format("INSERT INTO face_instances (media_item_id, bbox_json, embedding, person_id, "
                    "match_confidence) VALUES ({}, '[]', x'', {}, {})",
                    media, person_id ? std::to_string(*person_id) : "NULL",
                    person_id ? "0.9" : "NULL"));
  }

  // Gives "name:count " for each person in the list's own order, so one comparison checks names,
  // counts and order at once. Each entry ends in a space, the last one too, which the expected
  // texts must include. The result is kept in a variable because, before C++23, a loop over a
  // dereferenced temporary would read a list already destroyed.
  std::string summaries() {
    std::string text;
    const Result<std::vector<PersonSummary>> people = list_people_with_counts(db_);
    for (const PersonSummary& p : *people) {
      text += fmt::format("{}:{} ", p.display_name, p.face_count);
    }
    return text;
  }
};

TEST_F(People, CountsEachMediaItemOnceWhicheverWayItShowsThePerson) {
  const std::int64_t m1 = add(photo("/1.jpg")), m2 = add(photo("/2.jpg"));
  const std::int64_t dave = person("Dave"), bob = person("bob"), carl = person("Carl");
  person("carl");
  // Bob is in m1 three times, by two faces and a link, and in m2 by a link alone. Counting items
  // and not rows gives 2.
  face(m1, bob);
  face(m1, bob);
  ASSERT_TRUE(add_media_person_link(db_, m1, bob));
  ASSERT_TRUE(add_media_person_link(db_, m2, bob));
  face(m2, carl);
  face(m1, std::nullopt);
  ASSERT_TRUE(set_person_social_category(db_, dave, "family"));
  // The list is ordered by name without regard to case, so bob comes first and Dave last, whatever
  // their counts.
  EXPECT_EQ(summaries().substr(0, 6), "bob:2 ");
  // Carl and carl are two people: the face in m2 belongs to the first, and the other must not
  // share it.
  EXPECT_NE(summaries().find("Carl:1"), std::string::npos);
  EXPECT_TRUE(summaries().ends_with("Dave:0 "));
  EXPECT_EQ(list_people_with_counts(db_)->back().social_category, "family");
}

// The people overview counts each person's items from the faces it reads anyway: the
// same people, in the same order, with the same counts as the list's own statement.
TEST_F(People, CountsFromTheFacesReadAreTheListsCounts) {
  const std::int64_t m1 = add(photo("/1.jpg")), m2 = add(photo("/2.jpg")),
                     m3 = add(photo("/3.jpg"));
  const std::int64_t dave = person("Dave"), bob = person("bob"), carl = person("Carl"),
                     eve = person("eve");
  person("carl");
  face(m1, bob);
  face(m1, bob);
  face(m3, bob);
  ASSERT_TRUE(add_media_person_link(db_, m1, bob));
  ASSERT_TRUE(add_media_person_link(db_, m2, bob));
  face(m2, carl);
  face(m3, carl);
  // Carl's face in m3 is moved outside its picture, so m3 no longer counts for him and his count
  // is 1, not 2. Both ways of counting must leave such a face out.
  sql(fmt::format("UPDATE face_instances SET outside_picture = 1 WHERE person_id = {} AND "
                  "media_item_id = {}", carl, m3));
  ASSERT_TRUE(add_media_person_link(db_, m3, eve));
  face(m1, std::nullopt);
  (void)dave;

  // The callback drops the unassigned faces, since only the media gathered for named people is
  // wanted here. It is handed to the second form of list_people_with_counts in place of that
  // function's own count.
  Result<PeopleFaces> faces =
      largest_faces_and_unassigned(db_, -1, 0.5, [](const UnassignedFaceView&) {});
  ASSERT_TRUE(faces) << faces.error().full_text();
  const Result<std::vector<PersonSummary>> counted = list_people_with_counts(db_, faces->media);
  const Result<std::vector<PersonSummary>> listed = list_people_with_counts(db_);
  ASSERT_TRUE(counted && listed);
  ASSERT_EQ(counted->size(), listed->size());
  // Entries are compared by position, which is sound only because the sizes were asserted equal
  // just above. A difference in order therefore fails as well.
  for (std::size_t k = 0; k < listed->size(); ++k) {
    SCOPED_TRACE((*listed)[k].display_name);
    EXPECT_EQ((*counted)[k].id, (*listed)[k].id);
    EXPECT_EQ((*counted)[k].display_name, (*listed)[k].display_name);
    EXPECT_EQ((*counted)[k].face_count, (*listed)[k].face_count);
    EXPECT_EQ((*counted)[k].social_category, (*listed)[k].social_category);
  }
  // Bob has m1, m2 and m3; Carl has m2; eve has m3 by a link alone. Eve with 1 comes after Dave
  // with 0, which shows that the order is by name and not by count.
  EXPECT_EQ(summaries(), "bob:3 Carl:1 carl:0 Dave:0 eve:1 ");
}

// The people list, asked for at every screen's start, read one face row with its
// embedding per face to learn which item the face is in: a second at a million items.
TEST_F(People, TheListCountsFromAnIndexNotFromTheFaceRows) {
  auto connection = db_.lock();
  // The statement examined is the one the list itself runs, taken from people_with_counts_sql, so
  // the plan cannot drift away from the query in use.
  Result<Statement> plan =
      connection->prepare(fmt::format("EXPLAIN QUERY PLAN {}", people_with_counts_sql()));
  ASSERT_TRUE(plan) << plan.error().full_text();
  // EXPLAIN QUERY PLAN returns one row for each step of the plan, and the readable description is
  // its fourth column, index 3. The lines are joined so that a failure prints the whole plan.
  std::string steps;
  while (*plan->step()) steps += *plan->column_text(3) + "\n";
  // SQLite writes COVERING INDEX when the index holds every column the step needs, so that the
  // table's own rows, with their embeddings, are not read.
  EXPECT_NE(steps.find("SEARCH face_instances USING COVERING INDEX"), std::string::npos) << steps;
}

TEST_F(People, FindingByNameFoldsAsciiCaseOnly) {
  const std::int64_t anna = person("anna");
  person("ANNA");
  const std::int64_t eva = person("Éva");
  // "Anna" matches both anna and ANNA once ASCII case is folded, and the one added first is
  // returned. É and é lie outside ASCII, so "éva" does not find "Éva".
  EXPECT_EQ(*find_person_by_name(db_, "Anna"), anna);
  EXPECT_EQ(*find_person_by_name(db_, "Éva"), eva);
  EXPECT_EQ(*find_person_by_name(db_, "éva"), std::nullopt);
  EXPECT_EQ(*find_person_by_name(db_, "nobody"), std::nullopt);
}

TEST_F(People, MergeMovesFacesAndLinksAndKeepsTheKeptPersonsDetails) {
  const std::int64_t m1 = add(photo("/1.jpg")), m2 = add(photo("/2.jpg"));
  const std::int64_t keep = person("Ann"), remove = person("Anne");
  // The removed person is given a cover and a category while the kept one has neither. After the
  // merge both must still be empty: nothing is inherited, not even into an empty field.
  ASSERT_TRUE(set_person_cover(db_, remove, m2));
  ASSERT_TRUE(set_person_social_category(db_, remove, "friends"));
  face(m1, remove);
  ASSERT_TRUE(add_media_person_link(db_, m1, keep));
  ASSERT_TRUE(add_media_person_link(db_, m1, remove));
  ASSERT_TRUE(add_media_person_link(db_, m2, remove));
  // An old time on every link tells links that were kept from links the merge writes. Ann's own
  // link to m1 keeps the old time and reads 1, while the link to m2, which she gains, has a new
  // time and reads 0.
  sql("UPDATE media_people SET created_at = '2000-01-01 00:00:00'");

  ASSERT_TRUE(merge_people(db_, keep, remove));
  EXPECT_EQ(scalar(fmt::format("SELECT COUNT(*) FROM people WHERE id = {}", remove)), "0");
  // The face changes hands with its confidence: 0.9 stays as it was matched.
  EXPECT_EQ(scalar("SELECT person_id || '/' || match_confidence FROM face_instances"),
            fmt::format("{}/0.9", keep));
  EXPECT_EQ(scalar(fmt::format(
                "SELECT group_concat(media_item_id || ':' || (created_at = '2000-01-01 00:00:00'))"
                " FROM (SELECT * FROM media_people WHERE person_id = {} ORDER BY media_item_id)",
                keep)),
            fmt::format("{}:1,{}:0", m1, m2));
  EXPECT_EQ(*get_person_cover(db_, keep), std::nullopt);
  EXPECT_EQ(list_people_with_counts(db_)->front().social_category, std::nullopt);
  // Item m1 now shows Ann by a face and by a link and counts once; m2 adds the second.
  EXPECT_EQ(summaries(), "Ann:2 ");

  EXPECT_TRUE(merge_people(db_, 404, 404));  // the same id: nothing to do
}

TEST_F(People, MergeIntoAMissingPersonFailsWhereItWouldPointAtIt) {
  const std::int64_t m = add(photo("/1.jpg"));
  const std::int64_t with_face = person("A"), without = person("B");
  face(m, with_face);
  // Moving A's face would make it point at person 404, which the foreign key refuses. The merge
  // then leaves everything as it was: A is still there with her one face, as the last line of the
  // test shows.
  Status refused = merge_people(db_, 404, with_face);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().plain_text(), "FOREIGN KEY constraint failed");
  EXPECT_TRUE(merge_people(db_, 404, without));  // nothing pointed anywhere: B just goes
  EXPECT_EQ(summaries(), "A:1 ");
}

TEST_F(People, DeletingAPersonUnassignsFacesAndDropsLinks) {
  const std::int64_t m = add(photo("/1.jpg"));
  const std::int64_t p = person("Ann");
  face(m, p);
  ASSERT_TRUE(add_media_person_link(db_, m, p));
  ASSERT_TRUE(delete_person(db_, p));
  // Deleting an id that is not there is a success, not an error.
  ASSERT_TRUE(delete_person(db_, 404));
  // The face row outlives the person, and its confidence is cleared along with the person's id,
  // since a confidence without a match would mean nothing.
  EXPECT_EQ(scalar("SELECT typeof(person_id) || typeof(match_confidence) FROM face_instances"),
            "nullnull");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_people"), "0");
  EXPECT_EQ(summaries(), "");
}

TEST_F(People, CoversCategoriesAndNames) {
  const std::int64_t m = add(photo("/1.jpg"));
  const std::int64_t p = person("Ann");
  EXPECT_EQ(*get_person_cover(db_, p), std::nullopt);
  // A missing person reads the same as a person without a cover, so a caller cannot tell the two
  // apart from this answer.
  EXPECT_EQ(*get_person_cover(db_, 404), std::nullopt);
  ASSERT_TRUE(set_person_cover(db_, p, m));
  ASSERT_TRUE(delete_media_by_path(db_, {"/1.jpg"}, face_preview_dir(dir_.path() / "thumbs")));
  EXPECT_EQ(*get_person_cover(db_, p), m);  // outlives its media item
  ASSERT_TRUE(set_person_cover(db_, p, std::nullopt));
  // typeof gives 'null' only for a real NULL, so an empty text or a zero written in its place
  // would fail here.
  EXPECT_EQ(scalar("SELECT typeof(cover_media_item_id) FROM people"), "null");
  ASSERT_TRUE(set_person_social_category(db_, p, "other"));
  ASSERT_TRUE(set_person_social_category(db_, p, std::nullopt));
  EXPECT_EQ(scalar("SELECT typeof(social_category) FROM people"), "null");
  ASSERT_TRUE(rename_person(db_, p, "Annie"));
  // Renaming an id that is not there succeeds and adds nobody: the summary below holds Annie
  // alone.
  ASSERT_TRUE(rename_person(db_, 404, "Nobody"));
  EXPECT_EQ(summaries(), "Annie:0 ");
}

TEST_F(People, ManualLinks) {
  const std::int64_t m = add(photo("/1.jpg"));
  const std::int64_t bert = person("Bert"), anna = person("anna");
  ASSERT_TRUE(add_media_person_link(db_, m, bert));
  // Linking the same pair again succeeds without adding a second link. Were there two, the list
  // would name Bert twice.
  ASSERT_TRUE(add_media_person_link(db_, m, bert));
  ASSERT_TRUE(add_media_person_link(db_, m, anna));
  ASSERT_TRUE(remove_media_person_link(db_, m, 404));
  std::vector<std::string> names;
  const Result<std::vector<ManualPersonLink>> links = list_manual_people_for_media(db_, m);
  for (const ManualPersonLink& link : *links) {
    names.push_back(link.display_name);
  }
  // By bytes "Bert" would come before "anna", as capitals sort ahead of small letters, so this
  // order shows that case is ignored.
  EXPECT_EQ(names, (std::vector<std::string>{"anna", "Bert"}));
  // Each pair has one real id and one unknown id, so the item's side and the person's side of the
  // link are both checked by the foreign key.
  for (auto [media, who] : {std::pair<std::int64_t, std::int64_t>{404, bert}, {m, 404}}) {
    Status refused = add_media_person_link(db_, media, who);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().plain_text(), "FOREIGN KEY constraint failed");
  }
  ASSERT_TRUE(remove_media_person_link(db_, m, bert));
  EXPECT_EQ(list_manual_people_for_media(db_, m)->size(), 1u);
}

TEST_F(People, NamesOfMediaComeFromAssignedFacesOnly) {
  const std::int64_t m1 = add(photo("/1.jpg")), m2 = add(photo("/2.jpg")),
                     m3 = add(photo("/3.jpg"));
  const std::int64_t alice = person("Alice"), bob = person("bob"), big_bob = person("Bob"),
                     zoe = person("Zoë");
  // Alice has two faces in m1 and must be named once. Names are ordered without regard to case,
  // with Bob ahead of bob although bob was added first.
  face(m1, zoe);
  face(m1, bob);
  face(m1, alice);
  face(m1, alice);
  face(m1, big_bob);
  face(m2, std::nullopt);
  ASSERT_TRUE(add_media_person_link(db_, m3, alice));
  std::vector<std::int64_t> ids = {m3, m2, m1, 404};
  // With these there are 40,004 ids, more than the 32,766 parameters SQLite binds in one statement
  // by default, so one parameter for each id would not do.
  for (std::int64_t extra = 100000; extra < 140000; ++extra) ids.push_back(extra);
  Result<std::map<std::int64_t, std::string>> names = person_names_by_media(db_, ids);
  ASSERT_TRUE(names) << names.error().full_text();
  // m2 has only an unnamed face and m3 only a link by hand; neither they nor the unknown ids get
  // an entry, not even an empty one.
  EXPECT_EQ(*names, (std::map<std::int64_t, std::string>{{m1, "Alice, Bob, bob, Zoë"}}));
  EXPECT_TRUE(person_names_by_media(db_, {})->empty());
}

}  // namespace
}  // namespace sorvi::db
