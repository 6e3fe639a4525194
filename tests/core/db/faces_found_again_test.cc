// Faces found again: which new faces of a picture are the faces stored for it before,
// in the same picture and in one edited since: cropped, resized, turned or mirrored.

#include "core/db/faces_found_again.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sorvi::db {
namespace {

using Match = std::vector<std::optional<std::size_t>>;

// Unit embeddings: a person's own direction, and one half-way between two people.
const std::vector<float> kAnn{1, 0, 0};
const std::vector<float> kBo{0, 1, 0};
const std::vector<float> kStranger{0, 0, 1};
const std::vector<float> kAnnEdited{0.96f, 0.28f, 0};  // 0.96 alike Ann's

EarlierFace same_picture(FaceBox box, std::vector<float> look) {
  return {.box = box, .embedding = std::move(look)};
}

EarlierFace changed_picture(FaceBox box, std::vector<float> look, PictureSize before) {
  return {.box = box, .embedding = std::move(look), .picture_changed = true, .earlier_size = before};
}

TEST(FacesFoundAgain, WhichNewFaceIsWhichEarlierOne) {
  const struct {
    const char* name;
    std::vector<EarlierFace> earlier;
    std::vector<FoundFace> found;
    std::optional<PictureSize> size;
    Match match;
  } cases[] = {
      {"same picture: by place alone, whatever the look",
       {same_picture({100, 100, 50, 50}, kAnn), same_picture({400, 100, 50, 50}, kBo)},
       {{{402, 101, 50, 50}, kStranger}, {{101, 99, 50, 50}, kAnn}},
       PictureSize{640, 480},
       {1, 0}},
      {"same picture: too little overlap",
       {same_picture({100, 100, 50, 50}, kAnn)},
       {{{140, 100, 50, 50}, kAnn}},
       PictureSize{640, 480},
       {std::nullopt}},
      {"4 pixels cropped off the left",
       {changed_picture({100, 100, 50, 50}, kAnn, {640, 480}),
        changed_picture({400, 100, 50, 50}, kBo, {640, 480})},
       {{{96, 100, 50, 50}, kAnnEdited}, {{396, 100, 50, 50}, kBo}},
       PictureSize{636, 480},
       {0, 1}},
      {"halved in size",
       {changed_picture({100, 100, 60, 60}, kAnn, {1280, 960}),
        changed_picture({800, 400, 60, 60}, kBo, {1280, 960})},
       {{{400, 200, 30, 30}, kBo}, {{50, 50, 30, 30}, kAnn}},
       PictureSize{640, 480},
       {1, 0}},
      // Two people cropped to the one on the right: Bo is now at the left edge.
      {"cropped to one of two",
       {changed_picture({100, 100, 50, 50}, kAnn, {640, 480}),
        changed_picture({400, 100, 50, 50}, kBo, {640, 480})},
       {{{50, 80, 50, 50}, kBo}},
       PictureSize{240, 300},
       {1}},
      {"a stranger where Ann stood keeps no name",
       {changed_picture({100, 100, 50, 50}, kAnn, {640, 480})},
       {{{100, 100, 50, 50}, kStranger}},
       PictureSize{636, 480},
       {std::nullopt}},
      {"each earlier face is found once, the closest place first",
       {changed_picture({100, 100, 50, 50}, kAnn, {640, 480})},
       {{{110, 100, 50, 50}, kAnn}, {{100, 100, 50, 50}, kAnn}},
       PictureSize{640, 480},
       {std::nullopt, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FacesFoundAgain again = faces_found_again(c.earlier, c.found, c.size);
    EXPECT_EQ(again.earlier_of, c.match);
  }
}

// A photo of Ann and Bo turned or mirrored outside Sorvi: only the edit that lays the
// picture the new way explains both faces; without it one name would go to one face at
// best, and none to the other.
TEST(FacesFoundAgain, TurnsAndMirrorsAreAmongTheEdits) {
  const std::vector<EarlierFace> earlier{changed_picture({100, 100, 50, 50}, kAnn, {640, 480}),
                                         changed_picture({400, 300, 50, 50}, kBo, {640, 480})};
  const struct {
    const char* name;
    FaceBox ann, bo;
    PictureSize size;
  } cases[] = {
      {"a quarter turn clockwise", {330, 100, 50, 50}, {130, 400, 50, 50}, {480, 640}},
      {"a quarter turn counter-clockwise", {100, 490, 50, 50}, {300, 190, 50, 50}, {480, 640}},
      {"mirrored", {490, 100, 50, 50}, {190, 300, 50, 50}, {640, 480}},
      {"upside down", {490, 330, 50, 50}, {190, 130, 50, 50}, {640, 480}},
      {"a quarter turn and halved", {165, 50, 25, 25}, {65, 200, 25, 25}, {240, 320}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Found in the other order, as a detector may list them.
    const std::vector<FoundFace> found{{c.bo, kBo}, {c.ann, kAnn}};
    EXPECT_EQ(faces_found_again(earlier, found, c.size).earlier_of, (Match{1, 0}));
  }
  EXPECT_EQ(oriented_box({100, 100, 50, 50}, Orientation::kQuarterTurn, {640, 480}),
            (FaceBox{330, 100, 50, 50}));
  EXPECT_EQ(oriented_box({100, 100, 50, 60}, Orientation::kTransposed, {640, 480}),
            (FaceBox{100, 100, 60, 50}));
}

TEST(FacesFoundAgain, BoxOverlap) {
  EXPECT_DOUBLE_EQ(box_overlap({0, 0, 10, 10}, {0, 0, 10, 10}), 1.0);
  EXPECT_DOUBLE_EQ(box_overlap({0, 0, 10, 10}, {5, 0, 10, 10}), 50.0 / 150.0);
  EXPECT_DOUBLE_EQ(box_overlap({0, 0, 10, 10}, {20, 20, 10, 10}), 0.0);
  EXPECT_DOUBLE_EQ(box_overlap({0, 0, 0, 0}, {0, 0, 0, 0}), 0.0);
}

}  // namespace
}  // namespace sorvi::db
