// Faces found again: which new faces of a picture are the faces stored for it before,
// in the same picture and in one edited since, and where the earlier boxes go.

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

TEST(FacesFoundAgain, EarlierBoxesAreCarriedByTheEditThatExplainsTheFaces) {
  using Boxes = std::vector<std::optional<FaceBox>>;
  const struct {
    const char* name;
    std::vector<EarlierFace> earlier;
    std::vector<FoundFace> found;
    std::optional<PictureSize> size;
    Boxes carried;
  } cases[] = {
      // Bo found 350 pixels left and 20 up: Ann, not found, goes the same way, out of
      // the picture.
      {"cropped to one of two",
       {changed_picture({100, 100, 50, 50}, kAnn, {640, 480}),
        changed_picture({400, 100, 50, 50}, kBo, {640, 480})},
       {{{50, 80, 50, 50}, kBo}},
       PictureSize{240, 300},
       {FaceBox{-250, 80, 50, 50}, FaceBox{50, 80, 50, 50}}},
      {"nobody found, proportions kept: a resize",
       {changed_picture({100, 100, 60, 60}, kAnn, {1280, 960})},
       {},
       PictureSize{640, 480},
       {FaceBox{50, 50, 30, 30}}},
      {"nobody found, proportions changed: a crop, the box stays",
       {changed_picture({100, 100, 60, 60}, kAnn, {1280, 960})},
       {},
       PictureSize{640, 640},
       {FaceBox{100, 100, 60, 60}}},
      {"the same picture: boxes stay",
       {same_picture({100, 100, 60, 60}, kAnn)},
       {{{500, 100, 60, 60}, kBo}},
       PictureSize{640, 480},
       {FaceBox{100, 100, 60, 60}}},
      {"an unreadable box stays unreadable",
       {{.embedding = kAnn, .picture_changed = true, .earlier_size = PictureSize{640, 480}}},
       {},
       PictureSize{320, 240},
       {std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FacesFoundAgain again = faces_found_again(c.earlier, c.found, c.size);
    ASSERT_EQ(again.carried_boxes.size(), c.carried.size());
    for (std::size_t i = 0; i < c.carried.size(); ++i) {
      ASSERT_EQ(again.carried_boxes[i].has_value(), c.carried[i].has_value()) << i;
      if (!c.carried[i]) continue;
      for (int k = 0; k < 4; ++k) EXPECT_NEAR((*again.carried_boxes[i])[k], (*c.carried[i])[k], 1e-9);
    }
  }
}

TEST(FacesFoundAgain, BoxOverlap) {
  EXPECT_DOUBLE_EQ(box_overlap({0, 0, 10, 10}, {0, 0, 10, 10}), 1.0);
  EXPECT_DOUBLE_EQ(box_overlap({0, 0, 10, 10}, {5, 0, 10, 10}), 50.0 / 150.0);
  EXPECT_DOUBLE_EQ(box_overlap({0, 0, 10, 10}, {20, 20, 10, 10}), 0.0);
  EXPECT_DOUBLE_EQ(box_overlap({0, 0, 0, 0}, {0, 0, 0, 0}), 0.0);
}

}  // namespace
}  // namespace sorvi::db
