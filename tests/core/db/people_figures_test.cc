/*
 * Counts faces through people_figures and compares the three totals with rows the tests write by
 * hand. Items go in through the fixture, while people, links and faces go in as plain SQL, so each
 * test decides exactly which columns a face has. The figures helper reads the totals anew at each
 * call, so a check made after a change sees that change. The first two tests settle what is
 * counted and what the filter touches, and the last follows one item's faces through a chain of
 * updates.
 */
#include "core/db/people_figures.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "catalog_fixture.h"

namespace sorvi::db {
namespace {

using testing::CatalogTest;
using testing::photo;

class PeopleFiguresTest : public CatalogTest {
 protected:
  // A failed count is reported as a test failure and then answered with empty figures, so the
  // caller can go on comparing without opening an error. The text after << is evaluated only when
  // the check fails, so error() is not asked of a success.
  PeopleFigures figures(const MediaFilter& filter = {}) {
    Result<PeopleFigures> counted = people_figures(db_, filter);
    EXPECT_TRUE(counted) << counted.error().full_text();
    return counted ? *counted : PeopleFigures{};
  }
};

// A person linked to a photo by hand, with no face ever found, showed as a face found.
TEST_F(PeopleFiguresTest, CountsDetectedFacesNotPeopleLinkedByHand) {
  const std::int64_t linked = add(photo("/lib/linked.jpg"));
  sql("INSERT INTO people (id, display_name) VALUES (1, 'Mia')");
  sql(fmt::format("INSERT INTO media_people (media_item_id, person_id) VALUES ({}, 1)", linked));
  EXPECT_EQ(figures().face_count, 0);
  EXPECT_EQ(figures().unnamed_face_count, 0);
  EXPECT_EQ(figures().photos_with_faces, 0);
}

TEST_F(PeopleFiguresTest, CountsFacesOfTheLibraryAndItemsWithFacesOfTheFilter) {
  MediaItem one = photo("/lib/one.jpg");
  one.face_count = 2;
  MediaItem shot = photo("/lib/screen.png");
  shot.face_count = 1;
  shot.capture_kind = "screenshot";
  MediaItem none = photo("/lib/none.jpg");
  none.face_count = 0;
  const std::int64_t a = add(one);
  const std::int64_t b = add(shot);
  add(none);
  sql("INSERT INTO people (id, display_name) VALUES (1, 'Mia')");
  // Item a holds two faces, one of them named, and item b holds one without a name. That makes 3
  // faces, 2 of them unnamed, in 2 items.
  sql(fmt::format("INSERT INTO face_instances (media_item_id, bbox_json, embedding, person_id) VALUES "
                  "({0}, '[1,1,2,2]', zeroblob(8), 1), ({0}, '[3,3,2,2]', zeroblob(8), NULL), "
                  "({1}, '[1,1,2,2]', zeroblob(8), NULL)",
                  a, b));
  // Excluding screenshots takes b out of photos_with_faces, which falls from 2 to 1. The two face
  // totals stay at 3 and 2, because they are of the whole library whatever the filter says.
  MediaFilter personal;
  personal.exclude_capture_kinds = {"screenshot"};
  EXPECT_EQ(figures(personal).face_count, 3);
  EXPECT_EQ(figures(personal).unnamed_face_count, 2);
  EXPECT_EQ(figures(personal).photos_with_faces, 1);
  EXPECT_EQ(figures().photos_with_faces, 2);
}

// Faces waiting for a name are counted from an index of their own: it must follow
// every change of who a face is, where it lies and how sure the detector was.
TEST_F(PeopleFiguresTest, CountsOnlyPlacedSureFacesOfNobodyAsWaiting) {
  const std::int64_t item = add(photo("/lib/group.jpg"));
  sql("INSERT INTO people (id, display_name) VALUES (1, 'Mia')");
  sql(fmt::format(
      "INSERT INTO face_instances (id, media_item_id, bbox_json, embedding, person_id, "
      "detection_score, outside_picture) VALUES "
      "(1, {0}, '[1,1,2,2]', zeroblob(8), 1, 0.9, 0), "        // named
      "(2, {0}, '[1,1,2,2]', zeroblob(8), NULL, 0.9, 0), "     // waiting
      "(3, {0}, '[1,1,2,2]', zeroblob(8), NULL, NULL, 0), "    // found before scores: sure
      "(4, {0}, '[1,1,2,2]', zeroblob(8), NULL, 0.2, 0), "     // unsure
      "(5, {0}, '[1,1,2,2]', zeroblob(8), NULL, 0.9, 1)",      // outside the picture
      item));
  // Each step's statement runs on what the steps before it left, so their order matters; waiting
  // is the total expected after it.
  struct Step {
    const char* what;
    const char* sql;
    std::int64_t waiting;
  };
  // The waiting faces go {2, 3}, {3}, {1, 3}, {1}, {1, 5}, {1}. Face 4, with its score of 0.2, is
  // never among them.
  const Step steps[] = {
      {"as found", "", 2},
      {"one named", "UPDATE face_instances SET person_id = 1 WHERE id = 2", 1},
      {"a name taken back", "UPDATE face_instances SET person_id = NULL WHERE id = 1", 2},
      {"one cropped out", "UPDATE face_instances SET outside_picture = 1 WHERE id = 3", 1},
      {"one back in the picture", "UPDATE face_instances SET outside_picture = 0 WHERE id = 5", 2},
      {"one deleted", "DELETE FROM face_instances WHERE id = 5", 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (*step.sql) sql(step.sql);
    EXPECT_EQ(figures().unnamed_face_count, step.waiting);
  }
}

}  // namespace
}  // namespace sorvi::db
