#include "core/analysis/grouping.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <random>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/time_text.h"
#include "core/analysis/edit_software.h"
#include "core/analysis/phash_text.h"
#include "core/analysis/quality.h"
#include "core/analysis/analysis_rows.h"
#include "core/analysis/random_looks.h"
#include "core/media/look_comparison.h"
#include "core/media/look_signature.h"

namespace sorvi::analysis {
namespace {

using testing::GroupIds;
using testing::ids_of;
using testing::KindLooks;
using testing::photo_row;
using testing::with_detail;

TEST(QualityScore, AddsResolutionSharpnessAndFaces) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> width, height;
    std::optional<double> blur;
    std::optional<std::int32_t> faces;
    double expected;
  };
  const Case cases[] = {
      {"nothing known", {}, {}, {}, {}, 0.0},
      {"one megapixel", 1000, 1000, {}, {}, 17.5},
      {"two megapixels reach the cap", 2000, 1000, {}, {}, 35.0},
      {"twelve megapixels score the same", 4000, 3000, {}, {}, 35.0},
      {"a side of 0 counts as nothing", 0, 3000, {}, {}, 0.0},
      {"a negative side counts as nothing", -4000, 3000, {}, {}, 0.0},
      {"a missing side counts as nothing", 4000, {}, {}, {}, 0.0},
      {"sharpness is half the blur score", {}, {}, 40.0, {}, 20.0},
      {"full sharpness", {}, {}, 100.0, {}, 50.0},
      {"two faces", {}, {}, {}, 2, 3.0},
      {"twelve faces count as ten", {}, {}, {}, 12, 15.0},
      {"negative faces count as none", {}, {}, {}, -3, 0.0},
      {"a 12-megapixel photo, blur 40, two faces", 4000, 3000, 40.0, 2, 58.0},
      {"everything at its cap", 4000, 3000, 100.0, 10, 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(quality_score(testing::scored_row(c.width, c.height, c.blur, c.faces)),
                     c.expected);
  }
}

TEST(PickBest, TiesGoToTheLaterMember) {
  auto rows_with_blur = [](std::vector<std::optional<double>> blurs) {
    std::vector<MediaRow> rows;
    for (std::size_t k = 0; k < blurs.size(); ++k) {
      rows.push_back(photo_row(static_cast<std::int64_t>(k + 1)));
      rows.back().blur_score = blurs[k];
    }
    return rows;
  };
  struct Case {
    const char* name;
    std::vector<std::optional<double>> blurs;
    std::size_t best;
  };
  const Case cases[] = {
      {"two equal members: the second", {10.0, 10.0}, 1},
      {"nothing known about three: the last", {{}, {}, {}}, 2},
      {"the sharpest", {10.0, 30.0, 20.0}, 1},
      {"a tie at the top goes to the later", {30.0, 30.0, 10.0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MediaRow> rows = rows_with_blur(c.blurs);
    std::vector<std::size_t> members(rows.size());
    for (std::size_t k = 0; k < members.size(); ++k) members[k] = k;
    EXPECT_EQ(pick_best(rows, members), c.best);
  }
  EXPECT_EQ(pick_best({}, {}), std::nullopt);
}

// Regression: resolution counted only up to 2 megapixels, so of a 1920x1080 copy and
// its 3840x2160 original the sharper-scored copy was kept, and "Keep recommended" would
// have archived the 8.5 MB original.
TEST(PickBest, KeepsTheCopyWithTheMostOfThePicture) {
  struct Copy {
    std::int32_t width;
    std::int32_t height;
    std::optional<std::int64_t> bytes;
    std::optional<double> blur;
    std::optional<std::int32_t> faces = std::nullopt;
  };
  struct Case {
    const char* name;
    std::vector<Copy> copies;
    std::size_t kept;
  };
  const Case cases[] = {
      {"the 4K original over its full-HD copy, though the copy scores sharper",
       {{1920, 1080, 1'200'000, 70.0}, {3840, 2160, 8'500'000, 40.0}},
       1},
      {"more pixels even against far less compression",
       {{4000, 3000, 2'000'000, 20.0}, {2000, 1500, 3'000'000, 90.0}},
       0},
      {"one pixel more", {{4000, 3000, 4'000'000, 50.0}, {3999, 3000, 5'000'000, 50.0}}, 0},
      {"same size: the less compressed",
       {{3000, 2000, 2'400'000, 60.0},
        {3000, 2000, 6'000'000, 40.0},
        {3000, 2000, 3'100'000, 80.0}},
       1},
      {"same size, about the same bytes: the sharper",
       {{3000, 2000, 6'000'000, 35.0}, {3000, 2000, 5'700'000, 55.0}},
       1},
      {"same size, a size unknown: the sharper",
       {{3000, 2000, std::nullopt, 60.0}, {3000, 2000, 9'000'000, 30.0}},
       0},
      {"same everything: more faces found",
       {{3000, 2000, 6'000'000, 50.0, 3}, {3000, 2000, 6'000'000, 50.0, 1}},
       0},
      {"a copy of unknown dimensions loses to any known one",
       {{640, 480, 100'000, 10.0}, {0, 0, 9'000'000, 90.0}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MediaRow> rows;
    for (const Copy& copy : c.copies) {
      MediaRow row = testing::scored_row(copy.width, copy.height, copy.blur, copy.faces);
      row.file_size = copy.bytes;
      rows.push_back(row);
    }
    std::vector<std::size_t> members(rows.size());
    for (std::size_t k = 0; k < members.size(); ++k) members[k] = k;
    EXPECT_EQ(pick_best(rows, members), c.kept);
    // The order the group lists its members in does not change the choice.
    std::reverse(members.begin(), members.end());
    EXPECT_EQ(pick_best(rows, members), c.kept);
  }
}

// A row whose file lies at `path` and was last written at `modified_at`.
MediaRow file_row(std::int64_t id, const std::string& path,
                  std::optional<std::string> modified_at = "2019-07-14T10:00:00+00:00") {
  MediaItem item;
  item.id = id;
  item.media_type = "photo";
  item.file_path = path;
  item.modified_at = std::move(modified_at);
  return media_row_of(item);
}

// Regression: of a photo in its dated event folder and its copy in a backup folder, or
// of "IMG_7 (1).JPG" and "IMG_7.JPG", the copy was often the one kept (ties went to the
// later member), and "Keep recommended" archived the original.
TEST(PickOriginal, KeepsTheFileAUserWouldCallTheOriginal) {
  struct File {
    std::string path;
    std::optional<std::string> modified_at = "2019-07-14T10:00:00+00:00";
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    std::size_t kept;
  };
  const Case cases[] = {
      {"not the copy in a backup folder",
       {{"/photos/2019-07 Lake trip/IMG_7.JPG"}, {"/photos/Backup/Old laptop 2016/IMG_7.JPG"}},
       0},
      {"not the name numbered as a second copy",
       {{"/photos/2019/IMG_7 (1).JPG"}, {"/photos/2019/IMG_7.JPG"}},
       1},
      {"not a copy by name, in any letter case",
       {{"/photos/IMG_7 - Copy.JPG"}, {"/photos/Kopie von IMG_7.JPG"}, {"/photos/IMG_7.JPG"}},
       2},
      {"a marked copy loses even when it is older",
       {{"/photos/backups/IMG_7.JPG", "2010-01-01T00:00:00+00:00"}, {"/photos/IMG_7.JPG"}},
       1},
      {"then the earliest file time",
       {{"/a/IMG_7.JPG", "2021-03-01T00:00:00+00:00"},
        {"/b/IMG_7.JPG", "2019-07-14T10:00:00+00:00"}},
       1},
      {"a file time that cannot be read counts as the latest",
       {{"/a/IMG_7.JPG", std::nullopt}, {"/b/IMG_7.JPG"}},
       1},
      {"then the shortest path",
       {{"/photos/2019/Lake/IMG_7.JPG"}, {"/photos/IMG_7.JPG"}, {"/photos/2019/IMG_7.JPG"}},
       1},
      {"words that only look like copy words mark nothing",
       {{"/photos/Copyright free/IMG_7.JPG"}, {"/photos/Holiday (2019)/IMG_7 copy.JPG"}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MediaRow> rows;
    for (const File& file : c.files) {
      rows.push_back(file_row(static_cast<std::int64_t>(rows.size() + 1), file.path,
                              file.modified_at));
    }
    std::vector<std::size_t> members(rows.size());
    for (std::size_t k = 0; k < members.size(); ++k) members[k] = k;
    EXPECT_EQ(pick_original(rows, members), c.kept);
    std::reverse(members.begin(), members.end());
    EXPECT_EQ(pick_original(rows, members), c.kept);
    // Copies of one content read the same in every other respect, so the original is
    // also the best copy.
    EXPECT_EQ(pick_best(rows, members), c.kept);
  }
}

// Regression: a copy sent through a messenger, its metadata stripped and its pixels
// enlarged, was the best version of the camera's original.
TEST(PickBest, ACopyThatLostItsCaptureTimeIsNotTheBest) {
  std::vector<MediaRow> rows = {testing::scored_row(1280, 960, 17.0, {}),
                                testing::scored_row(1000, 750, 33.0, {})};
  rows[0].shot_time_known = false;
  const std::vector<std::size_t> members = {0, 1};
  EXPECT_EQ(pick_best(rows, members), 1u);
  rows[0].shot_time_known = true;  // with its metadata, the larger copy is the best
  EXPECT_EQ(pick_best(rows, members), 0u);
}

// Regression: among copies of one size, a greyscale copy a little smaller than its colour
// original (within the compression tolerance) and scored a hair sharper was the best
// version, and "Keep recommended" archived the colour original.
TEST(PickBest, ACopyThatLostItsColourIsNeverTheBest) {
  std::vector<MediaRow> rows = {testing::scored_row(4000, 3000, 41.00, {}),
                                testing::scored_row(4000, 3000, 41.02, {}),
                                testing::scored_row(2000, 1500, 30.0, {})};
  rows[0].file_size = 5'000'000;
  rows[1].file_size = 4'600'000;  // 8 % smaller: the same compression
  rows[2].file_size = 1'500'000;
  const std::vector<std::size_t> members = {0, 1, 2};
  // Without the look, the sharper one wins.
  EXPECT_EQ(pick_best(rows, members), 1u);
  const auto grey = [](std::size_t at) { return at == 1; };
  EXPECT_EQ(pick_best(rows, members, grey), 0u);
  // Not even more pixels make up for the lost colour.
  const auto large_grey = [](std::size_t at) { return at != 2; };
  EXPECT_EQ(pick_best(rows, members, large_grey), 2u);
}

// What tells a file from another of the same picture.
struct FileFacts {
  std::string path = "/photos/Camera/IMG_0412.JPG";
  bool camera = true;        // a camera model and the camera's capture time kept
  bool editor = false;       // its EXIF names an editing program
  std::int32_t width = 4000;
  std::int32_t height = 3000;
  std::int64_t file_time = 1'686'400'000;  // Unix seconds
  std::int64_t bytes = 5'000'000;
  double blur = 40;
};

MediaRow row_of(std::int64_t id, const FileFacts& facts) {
  MediaItem item;
  item.id = id;
  item.media_type = "photo";
  item.file_path = facts.path;
  item.width = facts.width;
  item.height = facts.height;
  item.file_size = facts.bytes;
  item.blur_score = facts.blur;
  item.modified_at = rfc3339_utc(facts.file_time);
  if (facts.camera) {
    item.camera_make = "Canon";
    item.camera_model = "Canon EOS 80D";
    item.captured_at = "2023-06-10T10:00:00+00:00";
  } else {
    item.captured_at = item.modified_at;
  }
  return media_row_of(item, facts.editor ? std::optional<std::string>("Adobe Photoshop 25.0")
                                         : std::optional<std::string>("Firmware Version 1.0.3"));
}

// Regression: a saturated or black-and-white edit made with the camera's EXIF, a re-save
// at a higher quality or an editor's export was recommended over the camera's file, and
// "Keep recommended" offered the original for archiving.
TEST(PickOriginal, KeepsTheFileTheCameraWroteOverItsEditsAndCopies) {
  const FileFacts original;
  const auto later = [](FileFacts facts, std::int64_t days = 30) {
    facts.file_time += days * 86'400;
    return facts;
  };
  struct Case {
    const char* name;
    FileFacts other;
    bool other_grey = false;
  };
  const Case cases[] = {
      {"a saturated edit with the camera's EXIF, more bytes and a later file time",
       [&] { FileFacts f = later(original); f.path = "/photos/Camera/IMG_0412 sat.jpg"; f.bytes = 6'500'000; return f; }()},
      {"a re-save at a higher quality, in another folder",
       [&] { FileFacts f = later(original); f.path = "/photos/Shared/IMG_0412.jpg"; f.bytes = 9'000'000; f.blur = 41; return f; }()},
      {"an editor's export, even dated before the original",
       [&] { FileFacts f = later(original, -400); f.editor = true; f.bytes = 8'000'000; return f; }()},
      {"a phone's edited version",
       [&] { FileFacts f = later(original); f.path = "/photos/Camera/IMG_E0412.JPG"; f.bytes = 7'000'000; return f; }()},
      {"a black-and-white edit",
       [&] { FileFacts f = later(original); f.path = "/photos/IMG_0412_bw.jpg"; f.bytes = 6'000'000; return f; }(),
       true},
      {"a cropped edit", [&] { FileFacts f = later(original); f.width = 3600; f.height = 2700; return f; }()},
      {"a copy a messenger stripped and enlarged",
       [&] { FileFacts f = later(original); f.camera = false; f.width = 4800; f.height = 3600; return f; }()},
      {"a half-size copy", [&] { FileFacts f = later(original); f.width = 2000; f.height = 1500; f.blur = 60; return f; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MediaRow> rows = {row_of(1, original), row_of(2, c.other)};
    const ColourlessTest grey = [&](std::size_t at) { return c.other_grey && at == 1; };
    for (const std::vector<std::size_t>& members :
         {std::vector<std::size_t>{0, 1}, std::vector<std::size_t>{1, 0}}) {
      EXPECT_EQ(pick_original(rows, members, grey), 0u);
      // Both files show one picture: the keeper is the original, however the group came.
      const std::vector<std::size_t> one_picture = {7, 7};
      EXPECT_EQ(pick_keeper(rows, members, one_picture, grey), 0u);
    }
  }
}

// Of a burst's shots the best picture is kept; a shot's edit never takes its place, and
// a shot's copies and edits are one picture with it.
TEST(PickKeeper, KeepsTheBestShotAndOfEachShotItsOriginal) {
  FileFacts first;
  first.path = "/photos/Camera/IMG_0510.JPG";
  FileFacts second = first;
  second.path = "/photos/Camera/IMG_0511.JPG";
  second.file_time += 1;
  second.blur = 55;  // the sharper shot
  FileFacts second_edit = second;
  second_edit.path = "/photos/Exports/IMG_0511.jpg";
  second_edit.file_time += 30 * 86'400;
  second_edit.bytes = 7'000'000;
  second_edit.blur = 58;
  FileFacts first_resave = first;
  first_resave.path = "/photos/Shared/IMG_0510.jpg";
  first_resave.file_time += 40 * 86'400;
  first_resave.bytes = 9'000'000;
  first_resave.blur = 70;
  const std::vector<MediaRow> rows = {row_of(1, first), row_of(2, second), row_of(3, second_edit),
                                      row_of(4, first_resave)};
  struct Case {
    const char* name;
    std::vector<std::size_t> picture_of;  // of rows 0..3
    std::size_t kept;
  };
  const Case cases[] = {
      {"each shot with its copies: the sharper shot's original", {0, 1, 1, 0}, 1},
      // An edit not known for a copy of its shot is a picture of its own, and loses to the
      // camera's shots by its folder's name.
      {"the edit not known for its shot's copy", {0, 1, 2, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::size_t> members = {0, 1, 2, 3};
    EXPECT_EQ(pick_keeper(rows, members, c.picture_of, {}), c.kept);
    std::vector<std::size_t> reversed(members.rbegin(), members.rend());
    std::vector<std::size_t> pictures(c.picture_of.rbegin(), c.picture_of.rend());
    EXPECT_EQ(pick_keeper(rows, reversed, pictures, {}), c.kept);
  }
}

TEST(EditSoftware, NamesOfEditorsMarkAnEditFirmwareDoesNot) {
  for (const char* editor :
       {"Adobe Photoshop Lightroom Classic 13.0 (Windows)", "GIMP 2.10.34", "Snapseed 2.0",
        "darktable 4.6.1", "Picasa", "Microsoft Photo Editor", "ImageMagick 6.9.11"}) {
    EXPECT_TRUE(software_marks_edit(editor)) << editor;
  }
  for (const char* camera : {"Firmware Version 1.0.3", "17.1.2", "HDR+ 1.0.520421025zd",
                             "G991BXXU5CVF3", "ILCE-7M3 v3.01", "Ver.1.00", ""}) {
    EXPECT_FALSE(software_marks_edit(camera)) << camera;
  }
}

TEST(PhashText, ReadsByTheRuleOfEachGrouping) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> near;
    std::optional<std::uint64_t> burst;
  };
  const Case cases[] = {
      {"00000000000000ff", 0xff, 0xff},
      {"ABCDEF0123456789", 0xabcdef0123456789, 0xabcdef0123456789},
      {"ffffffffffffffff", 0xffffffffffffffff, 0xffffffffffffffff},
      {"+00000000000000f", 0xf, 0xf},
      {" 00000000000000ff", 0xff, {}},
      {"00000000000000ff\t", 0xff, {}},
      {"00000000000000f", {}, 0xf},
      {"ff", {}, 0xff},
      {"+ff", {}, 0xff},
      {"000000000000000000000000ff", {}, 0xff},
      {"000000000000000ff", {}, 0xff},
      {"1ffffffffffffffff", {}, {}},
      {"", {}, {}},
      {"+", {}, {}},
      {"++00000000000000f", {}, {}},
      {"-000000000000001", {}, {}},
      {"0x00000000000000f", {}, {}},
      {"g000000000000000", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_near_hash(c.text), c.near);
    EXPECT_EQ(read_burst_hash(c.text), c.burst);
  }
}

TEST(ExactDuplicateGroups, ShareTheHashTextByteForByte) {
  std::vector<MediaRow> rows;
  for (std::optional<std::string> hash :
       {std::optional<std::string>("aa"), std::optional<std::string>("AA"),
        std::optional<std::string>("bb"), std::optional<std::string>(),
        std::optional<std::string>("aa"), std::optional<std::string>("bb"),
        std::optional<std::string>("aa "), std::optional<std::string>()}) {
    rows.push_back(photo_row(static_cast<std::int64_t>(rows.size() + 1)));
    rows.back().file_hash = hash;
  }
  rows[4].blur_score = 50;  // the sharper copy is the best
  EXPECT_EQ(ids_of(rows, exact_duplicate_groups(rows)),
            (std::vector<GroupIds>{{{1, 5}, 5}, {{3, 6}, 6}}));
}

// The groups of a grouping that cannot fail with the looks given.
std::vector<GroupIds> near_groups(const std::vector<MediaRow>& rows, std::uint32_t threshold,
                                  SecondLook&& looks = KindLooks()) {
  Result<std::vector<RowGroup>> groups = near_duplicate_groups(rows, threshold, looks);
  EXPECT_TRUE(groups) << groups.error().full_text();
  return ids_of(rows, groups.value_or(std::vector<RowGroup>{}));
}

std::vector<GroupIds> bursts(const std::vector<MediaRow>& rows, std::uint32_t hash_limit,
                             SecondLook&& looks = KindLooks()) {
  Result<std::vector<RowGroup>> groups = burst_groups(rows, 2, hash_limit, looks);
  EXPECT_TRUE(groups) << groups.error().full_text();
  return ids_of(rows, groups.value_or(std::vector<RowGroup>{}));
}

TEST(NearDuplicateGroups, LinkHashesWithinTheThreshold) {
  std::vector<MediaRow> rows = {
      photo_row(1, with_detail(0x0)),               // A
      photo_row(2, with_detail(0xffff'0000'0000)),  // far from everything
      photo_row(3, with_detail(0xff)),              // B: 8 bits from A
      photo_row(4),                                 // no hash
      photo_row(5, with_detail(0xff).substr(1)),    // 15 characters: no hash
      photo_row(6, " " + with_detail(0xffff)),      // C: 8 bits from B, 16 from A, trimmed
      photo_row(7, with_detail(0xffff'0000'0001)),  // 1 bit from the far one
  };
  rows[6].is_photo = false;  // a video takes part as well
  rows[0].blur_score = 90;

  EXPECT_EQ(near_groups(rows, 8), (std::vector<GroupIds>{{{1, 3, 6}, 1}, {{2, 7}, 7}}));
  EXPECT_EQ(near_groups(rows, 1), (std::vector<GroupIds>{{{2, 7}, 7}}));
  EXPECT_EQ(near_groups(rows, 0), (std::vector<GroupIds>{}));
  EXPECT_EQ(near_groups(rows, 64), (std::vector<GroupIds>{{{1, 2, 3, 6, 7}, 1}}));
}

// Regression: flat and smoothly graded pictures all hash to (nearly) all zero or all one
// bits and were linked to each other into large groups of unrelated pictures; then they
// linked nothing, not even a resized copy to its original. Now the strict look decides.
TEST(NearDuplicateGroups, HashesWithoutDetailLinkOnlyOnTheStrictLook) {
  auto hash = [](std::uint64_t value) { return fmt::format("{:016x}", value); };
  const std::vector<MediaRow> plain = {
      photo_row(1, hash(0x0)),     photo_row(2, hash(0x0)),
      photo_row(3, hash(0x7)),     photo_row(4, hash(~0x0ull)),
      photo_row(5, hash(~0x3ull)), photo_row(6, hash(0x0100'0000'0002'0004)),
  };
  // Alike on the usual look is not enough.
  EXPECT_EQ(near_groups(plain, 64), (std::vector<GroupIds>{}));
  const auto all_alike = [](std::size_t) { return 1; };
  // Copies the strict look finds the same link, the others stay alone.
  const int same[] = {1, 1, 0, 2, 2, 3};
  EXPECT_EQ(near_groups(plain, 64, KindLooks(all_alike, [&](std::size_t at) { return same[at]; })),
            (std::vector<GroupIds>{{{1, 2}, 2}, {{4, 5}, 5}}));
  // A hash with detail close to one without is looked at strictly as well.
  const std::vector<MediaRow> mixed = {photo_row(1, hash(0xf)), photo_row(2, hash(0x7))};
  EXPECT_EQ(near_groups(mixed, 1), (std::vector<GroupIds>{}));
  EXPECT_EQ(near_groups(mixed, 1, KindLooks(all_alike, all_alike)),
            (std::vector<GroupIds>{{{1, 2}, 2}}));
  // Four bits of the minority are enough.
  const std::vector<MediaRow> least_detail = {photo_row(1, hash(0xf)), photo_row(2, hash(0xf0)),
                                              photo_row(3, hash(~0xf0ull))};
  EXPECT_EQ(near_groups(least_detail, 8), (std::vector<GroupIds>{{{1, 2}, 2}}));
  EXPECT_EQ(near_groups(least_detail, 64), (std::vector<GroupIds>{{{1, 2, 3}, 3}}));
}

// Regression: two pairs of copies joined into one group through a single close pair of
// hashes between different pictures.
TEST(NearDuplicateGroups, APairThatDoesNotLookAlikeDoesNotLink) {
  const std::vector<MediaRow> rows = {
      photo_row(1, with_detail(0x0)),   // A
      photo_row(2, with_detail(0x3)),   // A's copy
      photo_row(3, with_detail(0x7)),   // B: 1 bit from A's copy, another picture
      photo_row(4, with_detail(0x3f)),  // B's copy
  };
  const auto kinds = [](std::size_t at) { return at < 2 ? 1 : 2; };
  EXPECT_EQ(near_groups(rows, 4, KindLooks(kinds)),
            (std::vector<GroupIds>{{{1, 2}, 2}, {{3, 4}, 4}}));
  // Without a look a row links to nothing.
  EXPECT_EQ(near_groups(rows, 4, KindLooks([](std::size_t at) { return at == 1 ? 0 : 1; })),
            (std::vector<GroupIds>{{{1, 3, 4}, 4}}));
  // Looks that agree everywhere make one group of all four, each a copy of the best.
  EXPECT_EQ(near_groups(rows, 4), (std::vector<GroupIds>{{{1, 2, 3, 4}, 4}}));
}

using Pairs = std::set<std::pair<std::size_t, std::size_t>>;

// A second look that finds exactly the given pairs of rows (the smaller first) copies
// of each other.
class PairLooks final : public SecondLook {
 public:
  explicit PairLooks(Pairs pairs, std::set<std::size_t> grey = {})
      : pairs_(std::move(pairs)), grey_(std::move(grey)) {}
  Status prepare(std::span<const std::size_t>) override { return {}; }
  bool alike(std::size_t a, std::size_t b, Scrutiny) const override {
    return pairs_.contains({std::min(a, b), std::max(a, b)});
  }
  bool colourless(std::size_t row) const override { return grey_.contains(row); }

 private:
  Pairs pairs_;
  std::set<std::size_t> grey_;
};

// Regression: 101 screenshots of one app and a photo made one group of 103, each linked
// to the next by a pair that looked alike, and "Move extras to archive" moved 102 files.
TEST(NearDuplicateGroups, EveryMemberIsACopyOfTheGroupsBestCopyNotOfAnotherMember) {
  std::vector<MediaRow> rows;
  for (std::int64_t id = 1; id <= 6; ++id) {
    rows.push_back(photo_row(id, with_detail(static_cast<std::uint64_t>(id))));
    rows.back().width = 1000;
    rows.back().height = 1000;
  }
  rows[2].width = 2000;  // the best copy of the run
  // A run of look-alikes 0-1-2-3-4-5: only the neighbours of the best copy are its copies.
  PairLooks run(Pairs{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}});
  EXPECT_EQ(near_groups(rows, 8, std::move(run)),
            (std::vector<GroupIds>{{{2, 3, 4}, 3}, {{5, 6}, 6}}));
  // The hashes say where to look: rows 3 and 6 lie 2 bits apart, linked at 1 bit only
  // through others, and at 0 bits not at all.
  EXPECT_EQ(near_groups(rows, 0, PairLooks(Pairs{{2, 5}})), (std::vector<GroupIds>{}));
  EXPECT_EQ(near_groups(rows, 1, PairLooks(Pairs{{2, 5}})), (std::vector<GroupIds>{{{3, 6}, 3}}));
  // A greyscale copy is never the best copy, though it has more pixels; and a row that is
  // a copy of it alone is not linked through it.
  EXPECT_EQ(near_groups(rows, 8, PairLooks(Pairs{{0, 2}, {1, 2}}, {2})),
            (std::vector<GroupIds>{{{2, 3}, 2}}));
  // A copy turned grey joins the copy in colour it was made from, though its grey levels
  // are not those of the best copy (an edit of it); a grey copy of a grey picture does
  // not join through that picture.
  EXPECT_EQ(near_groups(rows, 8, PairLooks(Pairs{{1, 2}, {0, 1}, {3, 4}}, {0, 3, 4})),
            (std::vector<GroupIds>{{{1, 2, 3}, 3}, {{4, 5}, 5}}));
}

// Regression: three clips of a test pattern, 4, 5 and 6 seconds long, were one group:
// their first frames, all the look sees of a video, are the same.
TEST(NearDuplicateGroups, VideosThatLastLongerOrShorterAreNoCopies) {
  std::vector<MediaRow> rows;
  for (double seconds : {4.0, 5.0, 6.0, 60.0, 62.5}) {
    rows.push_back(photo_row(static_cast<std::int64_t>(rows.size() + 1), with_detail(0)));
    rows.back().is_photo = false;
    rows.back().is_video = true;
    rows.back().duration_secs = seconds;
  }
  // 60 and 62.5 seconds lie within 5 % of each other; 4, 5 and 6 seconds lie a second
  // apart, more than half a second and 5 %.
  EXPECT_EQ(near_groups(rows, 4), (std::vector<GroupIds>{{{4, 5}, 5}}));
}

TEST(NearDuplicateGroups, AGroupCutFromAComponentComesInTheOrderOfItsFirstRow) {
  const std::vector<MediaRow> rows = {
      photo_row(1, with_detail(0x0)),          // close to 3 and 4, like neither
      photo_row(2, with_detail(0xff00'0000)),  // a pair of its own with 5
      photo_row(3, with_detail(0x1)),         photo_row(4, with_detail(0x3)),
      photo_row(5, with_detail(0xff00'0001)),
  };
  const int kinds[] = {1, 3, 2, 2, 3};
  EXPECT_EQ(near_groups(rows, 2, KindLooks([&](std::size_t at) { return kinds[at]; })),
            (std::vector<GroupIds>{{{2, 5}, 5}, {{3, 4}, 4}}));
}

TEST(NearDuplicateGroups, TheSecondLookSeesOnlyRowsWithACloseHashAFewThousandAtATime) {
  std::vector<MediaRow> rows;
  rows.push_back(photo_row(1, with_detail(0xff00'ff00'0000'0000)));  // close to nothing
  for (std::uint64_t pair = 0; pair < 3000; ++pair) {
    // Pairs 20 bits or more from each other, 1 bit within.
    const std::uint64_t centre = (pair * 0x9e37'79b9'7f4a'7c15) & 0x00ff'ffff'ffff'ffff;
    rows.push_back(photo_row(static_cast<std::int64_t>(rows.size() + 1), with_detail(centre)));
    rows.push_back(photo_row(static_cast<std::int64_t>(rows.size() + 1), with_detail(centre ^ 1)));
  }
  KindLooks looks;
  Result<std::vector<RowGroup>> groups = near_duplicate_groups(rows, 1, looks);
  ASSERT_TRUE(groups);
  EXPECT_EQ(groups->size(), 3000u);
  std::size_t looked_at = 0;
  for (const std::vector<std::size_t>& batch : looks.batches) {
    EXPECT_LE(batch.size(), 4096u);
    EXPECT_EQ(std::count(batch.begin(), batch.end(), 0u), 0);
    looked_at += batch.size();
  }
  EXPECT_EQ(looked_at, 6000u);
}

// The near-duplicate rule written plainly: components of hashes linked within the
// threshold, every pair compared; in each, the best copy left found by walking the rows
// left, its copies among them, then the grey copies of those copies in colour.
std::vector<GroupIds> plain_near_groups(const std::vector<MediaRow>& rows, std::uint32_t threshold,
                                        const SecondLook& looks) {
  std::vector<std::size_t> hashed;
  for (std::size_t at = 0; at < rows.size(); ++at) {
    if (rows[at].near_hash) hashed.push_back(at);
  }
  std::vector<std::size_t> component(rows.size());
  for (std::size_t at : hashed) component[at] = at;
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t a : hashed) {
      for (std::size_t b : hashed) {
        const auto distance = std::popcount(*rows[a].near_hash ^ *rows[b].near_hash);
        if (static_cast<std::uint32_t>(distance) <= threshold && component[b] < component[a]) {
          component[a] = component[b];
          joined = true;
        }
      }
    }
  }
  const ColourlessTest colourless = [&](std::size_t at) { return looks.colourless(at); };
  const auto copies = [&](std::size_t a, std::size_t b) {
    const bool detail = hash_has_detail(*rows[a].near_hash) && hash_has_detail(*rows[b].near_hash);
    return looks.alike(a, b, detail ? Scrutiny::kCopy : Scrutiny::kStrict);
  };
  std::vector<RowGroup> groups;
  for (std::size_t first : hashed) {
    if (component[first] != first) continue;
    std::vector<std::size_t> left;
    for (std::size_t at : hashed) {
      if (component[at] == first) left.push_back(at);
    }
    while (!left.empty()) {
      const std::size_t centre = *std::min_element(
          left.begin(), left.end(),
          [&](std::size_t a, std::size_t b) { return ranks_before(rows, a, b, colourless); });
      std::vector<std::size_t> group, rest;
      for (std::size_t at : left) (at == centre || copies(centre, at) ? group : rest).push_back(at);
      std::vector<std::size_t> still_left;
      for (std::size_t at : rest) {
        const bool joins = colourless(at) && std::any_of(group.begin(), group.end(), [&](std::size_t m) {
                             return m != centre && !colourless(m) && copies(m, at);
                           });
        (joins ? group : still_left).push_back(at);
      }
      std::sort(group.begin(), group.end());
      if (group.size() > 1) groups.push_back({group, *pick_original(rows, group, colourless)});
      left = std::move(still_left);
    }
  }
  std::sort(groups.begin(), groups.end(),
            [](const RowGroup& a, const RowGroup& b) { return a.members.front() < b.members.front(); });
  return ids_of(rows, groups);
}

TEST(NearDuplicateGroups, EqualThePlainRuleOnRandomRows) {
  std::mt19937_64 random(11);
  const auto pick = [&](std::uint64_t n) { return random() % n; };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Hashes near a few centres, some of them without detail, so that components form
    // through chains and hold several pictures.
    std::vector<std::uint64_t> centres = {0, ~0ull};
    for (int k = 0; k < 3; ++k) centres.push_back(random());
    std::vector<MediaRow> rows;
    const std::size_t count = 2 + pick(40);
    for (std::size_t k = 0; k < count; ++k) {
      std::uint64_t hash = centres[pick(centres.size())];
      for (std::uint64_t flips = pick(5); flips > 0; --flips) hash ^= 1ull << pick(64);
      rows.push_back(photo_row(static_cast<std::int64_t>(k + 1),
                               pick(12) == 0 ? std::nullopt
                                             : std::optional(fmt::format("{:016x}", hash))));
      MediaRow& row = rows.back();
      row.width = static_cast<std::int32_t>(1000 * (1 + pick(2)));
      row.height = 1000;
      row.blur_score = static_cast<double>(pick(3) * 10);
      row.shot_time_known = pick(4) != 0;
      row.edited_by_software = pick(5) == 0;
      row.marked_as_copy = pick(5) == 0;
      row.file_time = static_cast<std::int64_t>(pick(3));
      row.path_length = pick(3);
      row.file_size = static_cast<std::int64_t>(1'000'000 + pick(3) * 80'000);
    }
    std::vector<int> kind(count), strict_kind(count);
    for (std::size_t k = 0; k < count; ++k) {
      kind[k] = static_cast<int>(pick(4));
      strict_kind[k] = static_cast<int>(pick(3));
    }
    KindLooks looks([&](std::size_t at) { return kind[at]; },
                    [&](std::size_t at) { return strict_kind[at]; });
    for (std::size_t k = 0; k < count; ++k) {
      if (pick(4) == 0) looks.grey.insert(k);
    }
    for (std::uint32_t threshold : {0u, 3u, 8u, 64u}) {
      SCOPED_TRACE(threshold);
      Result<std::vector<RowGroup>> fast = near_duplicate_groups(rows, threshold, looks);
      ASSERT_TRUE(fast);
      // The plain rule asks about every row at once.
      std::vector<std::size_t> all(count);
      std::iota(all.begin(), all.end(), std::size_t{0});
      ASSERT_TRUE(looks.prepare(all));
      EXPECT_EQ(ids_of(rows, *fast), plain_near_groups(rows, threshold, looks));
    }
  }
}

// A second look that answers from a table: rows of one picture are copies.
class PictureLooks final : public SecondLook {
 public:
  PictureLooks(std::vector<int> picture, std::vector<bool> grey)
      : picture_(std::move(picture)), grey_(std::move(grey)) {}
  Status prepare(std::span<const std::size_t>) override { return {}; }
  bool alike(std::size_t a, std::size_t b, Scrutiny) const override {
    return picture_[a] == picture_[b];
  }
  bool colourless(std::size_t row) const override { return grey_[row]; }

 private:
  std::vector<int> picture_;
  std::vector<bool> grey_;
};

// A component of well over a thousand rows is tested on several threads; the groups
// stay those of the plain rule.
TEST(NearDuplicateGroups, ALargeComponentGroupsAsThePlainRuleOnSeveralThreads) {
  std::mt19937_64 random(3);
  std::vector<MediaRow> rows;
  std::vector<int> picture;
  std::vector<bool> grey;
  for (std::int64_t id = 1; id <= 1500; ++id) {
    std::uint64_t hash = testing::kDetailPattern;
    for (int flips = 0; flips < 2; ++flips) hash ^= 1ull << (random() % 64);
    rows.push_back(photo_row(id, fmt::format("{:016x}", hash)));
    rows.back().blur_score = static_cast<double>(random() % 50);
    picture.push_back(static_cast<int>(random() % 400));
    grey.push_back(random() % 10 == 0);
  }
  PictureLooks looks(picture, grey);
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    Result<std::vector<RowGroup>> groups =
        near_duplicate_groups(rows, 4, looks, {PairSearch::kAuto, threads});
    ASSERT_TRUE(groups);
    EXPECT_EQ(ids_of(rows, *groups), plain_near_groups(rows, 4, looks));
  }
}

// A second look from real looks made in memory, that gives them to the grouping.
class MadeLooks final : public SecondLook {
 public:
  explicit MadeLooks(std::vector<std::optional<media::PreparedLook>> looks)
      : looks_(std::move(looks)) {}
  Status prepare(std::span<const std::size_t>) override { return {}; }
  bool alike(std::size_t a, std::size_t b, Scrutiny scrutiny) const override {
    if (!looks_[a] || !looks_[b]) return false;
    switch (scrutiny) {
      case Scrutiny::kUsual:
        return media::looks_alike(*looks_[a], *looks_[b]);
      case Scrutiny::kCopy:
        return media::looks_copies(*looks_[a], *looks_[b]);
      case Scrutiny::kStrict:
        return media::looks_the_same(*looks_[a], *looks_[b]);
    }
    return false;
  }
  bool colourless(std::size_t row) const override {
    return looks_[row] && media::looks_colourless(*looks_[row]);
  }
  bool gives_looks() const override { return true; }
  const media::PreparedLook* look(std::size_t row) const override {
    return looks_[row] ? &*looks_[row] : nullptr;
  }

 private:
  std::vector<std::optional<media::PreparedLook>> looks_;
};

// A smooth picture: a level, a wave across it and a tint.
struct SmoothPicture {
  double level, wave, phase, blue, red;
};

media::LookView smooth_view(const SmoothPicture& picture, double noise, std::mt19937_64& random) {
  std::normal_distribution<double> jitter(0, noise);
  media::LookView view;
  constexpr std::uint32_t side = media::kLookDetailSide;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const double value = picture.level + picture.wave * std::sin(0.15 * (x + y) + picture.phase) +
                           jitter(random);
      view.grey[std::size_t{y} * side + x] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
    }
  }
  for (std::size_t i = 0; i < view.blue_difference.size(); ++i) {
    view.blue_difference[i] = static_cast<std::int8_t>(std::lround(picture.blue + jitter(random)));
    view.red_difference[i] = static_cast<std::int8_t>(std::lround(picture.red + jitter(random)));
  }
  return view;
}

// Large components of smooth pictures whose levels and tints lie about the strict look's
// limits apart, some with two views, some flat, some without a look, with hashes with
// and without detail: the grouping that passes over pairs the strict look's floor
// parts groups as the plain rule, which compares every pair.
TEST(NearDuplicateGroups, PassingOverPairsTheFloorPartsGroupsAsThePlainRule) {
  std::mt19937_64 random(23);
  const auto pick = [&](std::uint64_t n) { return random() % n; };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::vector<SmoothPicture> pictures;
    for (int k = 0; k < 12; ++k) {
      pictures.push_back({30.0 + 1.5 * static_cast<double>(pick(6)),
                          pick(5) == 0 ? 0.0 : 10.0 + static_cast<double>(pick(3)),
                          0.3 * static_cast<double>(pick(2)), pick(3) == 0 ? 0.0 : 2.0 * static_cast<double>(pick(3)),
                          pick(4) == 0 ? -1.5 : 0.0});
    }
    const std::size_t count = 60 + pick(60);
    std::vector<MediaRow> rows;
    std::vector<std::optional<media::PreparedLook>> looks;
    for (std::size_t k = 0; k < count; ++k) {
      const bool detail = pick(5) == 0;
      std::uint64_t hash = detail ? testing::kDetailPattern : 0;
      for (std::uint64_t flips = pick(3); flips > 0; --flips) hash ^= 1ull << pick(64);
      rows.push_back(photo_row(static_cast<std::int64_t>(k + 1), fmt::format("{:016x}", hash)));
      rows.back().blur_score = static_cast<double>(pick(4));
      if (pick(15) == 0) {
        looks.emplace_back();
        continue;
      }
      media::LookSignature look;
      look.views.push_back(smooth_view(pictures[pick(pictures.size())], 0.6, random));
      if (pick(5) == 0) look.views.push_back(smooth_view(pictures[pick(pictures.size())], 0.6, random));
      looks.push_back(media::prepare_look(look));
    }
    MadeLooks made(std::move(looks));
    for (std::uint32_t threshold : {3u, 64u}) {
      SCOPED_TRACE(threshold);
      Result<std::vector<RowGroup>> fast = near_duplicate_groups(rows, threshold, made);
      ASSERT_TRUE(fast);
      EXPECT_EQ(ids_of(rows, *fast), plain_near_groups(rows, threshold, made));
    }
  }
}

// A component of `count` rows of detailed pictures whose hashes (most with detail) all
// lie close, mixed with their copies and edits (darker, grey, more saturated, cropped,
// framed), the next shots of bursts, smooth and flat pictures and pages, some rows
// without a look.
std::pair<std::vector<MediaRow>, MadeLooks> detailed_component(std::size_t count,
                                                              std::mt19937_64& random) {
  const auto pick = [&](std::uint64_t n) { return random() % n; };
  std::vector<testing::RandomPicture> pictures;
  for (std::size_t k = 0; k < 30 + count / 10; ++k) {
    const double detail = k % 8 == 0 ? 0.0 : k % 8 == 1 ? 0.15 : 1.0;
    pictures.push_back(testing::random_picture(random, detail));
  }
  std::vector<MediaRow> rows;
  std::vector<std::optional<media::PreparedLook>> looks;
  for (std::size_t k = 0; k < count; ++k) {
    const bool detail = pick(6) != 0;
    std::uint64_t hash = detail ? testing::kDetailPattern : 0;
    for (std::uint64_t flips = pick(3); flips > 0; --flips) hash ^= 1ull << pick(64);
    rows.push_back(photo_row(static_cast<std::int64_t>(k + 1), fmt::format("{:016x}", hash)));
    rows.back().blur_score = static_cast<double>(pick(4));
    if (pick(20) == 0) {
      looks.emplace_back();
      continue;
    }
    if (pick(10) == 0) {
      looks.push_back(media::prepare_look({{testing::random_page(pick(3), random)}}));
      continue;
    }
    const testing::RandomCopy copy =
        pick(2) == 0 ? testing::RandomCopy{} : testing::random_copy(random);
    looks.push_back(media::prepare_look(
        testing::random_look(pictures[pick(pictures.size())], copy, random, pick(5) == 0)));
  }
  return {std::move(rows), MadeLooks(std::move(looks))};
}

// The grouping that asks only about the pairs the strict look's index and the copies'
// sieve find groups as the plain rule, which compares every pair.
TEST(NearDuplicateGroups, DetailedComponentsGroupAsThePlainRule) {
  std::mt19937_64 random(29);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // Components large enough for the copies' sieve, and one too small for it.
    auto [rows, made] = detailed_component(round == 0 ? 120 : 260 + random() % 140, random);
    for (std::uint32_t threshold : {4u, 64u}) {
      SCOPED_TRACE(threshold);
      Result<std::vector<RowGroup>> fast = near_duplicate_groups(rows, threshold, made);
      ASSERT_TRUE(fast);
      EXPECT_EQ(ids_of(rows, *fast), plain_near_groups(rows, threshold, made));
    }
  }
}

// The same looks kept to itself: the grouping then tests every pair of a component.
class HiddenLooks final : public SecondLook {
 public:
  explicit HiddenLooks(const SecondLook& looks) : looks_(looks) {}
  Status prepare(std::span<const std::size_t>) override { return {}; }
  bool alike(std::size_t a, std::size_t b, Scrutiny scrutiny) const override {
    return looks_.alike(a, b, scrutiny);
  }
  bool colourless(std::size_t row) const override { return looks_.colourless(row); }

 private:
  const SecondLook& looks_;
};

// A component of `count` dim and flat pictures, as a library's shots in the dark, in a
// pocket or of a wall are, and their darker and brighter copies: hashes with (nearly)
// no bit set, one in five with just enough set to have detail; some rows without a
// look, some framed.
std::pair<std::vector<MediaRow>, MadeLooks> dark_component(std::size_t count,
                                                          std::mt19937_64& random) {
  const auto pick = [&](std::uint64_t n) { return random() % n; };
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<testing::DarkField> fields;
  std::vector<testing::RandomPicture> flat;
  for (std::size_t k = 0; k < count / 3; ++k) fields.push_back(testing::random_dark_field(random));
  for (std::size_t k = 0; k < 20; ++k) flat.push_back(testing::random_picture(random, 0.0));
  std::vector<MediaRow> rows;
  std::vector<std::optional<media::PreparedLook>> looks;
  for (std::size_t k = 0; k < count; ++k) {
    std::uint64_t hash = 0;
    if (pick(5) == 0) {
      while (std::popcount(hash) < kFewestMinorityBits) hash |= 1ull << pick(64);
    } else {
      for (std::uint64_t flips = pick(4); flips > 0; --flips) hash ^= 1ull << pick(64);
    }
    rows.push_back(photo_row(static_cast<std::int64_t>(k + 1), fmt::format("{:016x}", hash)));
    rows.back().blur_score = static_cast<double>(pick(4));
    if (pick(30) == 0) {
      looks.emplace_back();
      continue;
    }
    const bool copy = pick(3) == 0;
    const double gain = copy ? 0.9 + 0.2 * unit(random) : 1.0;
    const double lift = copy ? 4 * (unit(random) - 0.5) : 0.0;
    media::LookSignature look;
    if (pick(10) == 0) {
      testing::RandomCopy shown;
      shown.gain = gain;
      shown.lift = lift;
      look = testing::random_look(flat[pick(flat.size())], shown, random, pick(4) == 0);
    } else {
      const testing::DarkField& field = fields[pick(fields.size())];
      look.views.push_back(testing::dark_view(field, gain, lift, random));
      if (pick(8) == 0) look.views.push_back(testing::dark_view(field, gain, lift + 2, random));
    }
    looks.push_back(media::prepare_look(look));
  }
  return {std::move(rows), MadeLooks(std::move(looks))};
}

// A large component of dim and flat pictures, whose pairs the strict look's index and
// the copies' sieve pick out, groups as testing every pair does.
TEST(NearDuplicateGroups, DarkComponentsGroupAsEveryPair) {
  std::mt19937_64 random(37);
  for (const std::size_t count : {std::size_t{300}, std::size_t{1800}}) {
    SCOPED_TRACE(count);
    auto [rows, made] = dark_component(count, random);
    for (std::uint32_t threshold : {3u, 10u}) {
      SCOPED_TRACE(threshold);
      Result<std::vector<RowGroup>> indexed = near_duplicate_groups(rows, threshold, made);
      HiddenLooks hidden(made);
      Result<std::vector<RowGroup>> every_pair = near_duplicate_groups(rows, threshold, hidden);
      ASSERT_TRUE(indexed);
      ASSERT_TRUE(every_pair);
      EXPECT_EQ(ids_of(rows, *indexed), ids_of(rows, *every_pair));
      // Many pictures find copies, and not all pictures alike are the same.
      EXPECT_GT(indexed->size(), count / 10);
    }
  }
}

// A component of well over a thousand rows asks the sieve about the best copies to come
// on several threads; the groups stay those of the plain rule.
TEST(NearDuplicateGroups, ALargeDetailedComponentGroupsAsThePlainRuleOnSeveralThreads) {
  std::mt19937_64 random(31);
  auto [rows, made] = detailed_component(1300, random);
  const std::vector<GroupIds> plain = plain_near_groups(rows, 64, made);
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    Result<std::vector<RowGroup>> groups =
        near_duplicate_groups(rows, 64, made, {PairSearch::kAuto, threads});
    ASSERT_TRUE(groups);
    EXPECT_EQ(ids_of(rows, *groups), plain);
  }
}

TEST(RanksBefore, OrdersAsBetterPictureWhereCompressionIsUnknown) {
  std::mt19937_64 random(5);
  std::vector<MediaRow> rows;
  for (std::int64_t id = 1; id <= 60; ++id) {
    MediaRow& row = rows.emplace_back(photo_row(id));
    row.width = static_cast<std::int32_t>(1000 * (1 + random() % 2));
    row.height = 1000;
    row.blur_score = static_cast<double>(random() % 3);
    row.face_count = static_cast<std::int32_t>(random() % 2);
    row.shot_time_known = random() % 2 == 0;
    row.camera_known = random() % 2 == 0;
    row.edited_by_software = random() % 4 == 0;
    row.marked_as_copy = random() % 4 == 0;
    row.file_time = static_cast<std::int64_t>(random() % 3);
    row.path_length = random() % 3;
  }
  const ColourlessTest grey = [](std::size_t at) { return at % 7 == 0; };
  for (std::size_t a = 0; a < rows.size(); ++a) {
    for (std::size_t b = 0; b < rows.size(); ++b) {
      SCOPED_TRACE(fmt::format("{} {}", a, b));
      if (better_picture(rows, a, b, grey)) {
        EXPECT_TRUE(ranks_before(rows, a, b, grey));
      }
      if (better_picture(rows, b, a, grey)) {
        EXPECT_FALSE(ranks_before(rows, a, b, grey));
      }
      // A full tie goes to the later row, as pick_best's walk keeps it.
      if (!better_picture(rows, a, b, grey) && !better_picture(rows, b, a, grey) && a != b) {
        EXPECT_EQ(ranks_before(rows, a, b, grey), a > b);
      }
      EXPECT_FALSE(ranks_before(rows, a, b, grey) && ranks_before(rows, b, a, grey));
    }
  }
}

struct Shot {
  int second;
  std::uint64_t hash = 0;
  int kind = 1;  // shots of one kind look alike
};

std::vector<MediaRow> burst_rows(const std::vector<Shot>& shots) {
  std::vector<MediaRow> rows;
  // Newest first, as the catalogue loads them; the walk sorts by time.
  for (std::size_t k = shots.size(); k-- > 0;) {
    rows.push_back(photo_row(static_cast<std::int64_t>(k + 1), with_detail(shots[k].hash),
                             fmt::format("2024-05-01T10:00:{:02}+00:00", shots[k].second)));
  }
  return rows;
}

TEST(BurstGroups, WalkRunsOfAlikeShotsSecondsApart) {
  constexpr std::uint64_t kFar = 0xffff'ffff'ffff'0000;  // 48 bits from 0
  struct Case {
    const char* name;
    std::vector<Shot> shots;
    std::vector<GroupIds> expected;
  };
  const Case cases[] = {
      {"0, 1, 3 and 4 s: one burst of four", {{0}, {1}, {3}, {4}}, {{{1, 2, 3, 4}, 4}}},
      {"0, 1, 4 and 5 s: two runs of two, no burst", {{0}, {1}, {4}, {5}}, {}},
      {"two shots are no burst", {{0}, {1}}, {}},
      {"a shot unlike the last but like the first joins",
       {{0, 0x0}, {1, 0xff}, {2, 0xff00}},
       {{{1, 2, 3}, 3}}},
      {"a shot unlike the first and the last cuts",
       {{0, 0x0}, {1, 0x1}, {2, kFar}, {3, kFar}, {4, kFar}},
       {{{3, 4, 5}, 5}}},
      {"a shot with a close hash that looks different cuts",
       {{0, 0x0}, {1, 0x1}, {2, 0x1, 2}, {3, 0x3, 2}, {4, 0x3, 2}},
       {{{3, 4, 5}, 5}}},
      {"a shot without a look cuts", {{0}, {1}, {2, 0, 0}, {3}, {4}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MediaRow> rows = burst_rows(c.shots);
    const auto kinds = [&](std::size_t at) { return c.shots[rows.size() - 1 - at].kind; };
    EXPECT_EQ(bursts(rows, 14, KindLooks(kinds)), c.expected);
  }
}

TEST(BurstGroups, OnlyPhotosWithAHashAndAReadableTimeJoin) {
  auto at = [](std::string time) { return "2024-05-01T10:00:" + time; };
  const std::string alike = with_detail(0);
  // In time order: 2, 1, 3, 5, 4. The unreadable time of 3 ends the run before it and
  // the run it starts.
  std::vector<MediaRow> rows = {
      photo_row(1, alike, at("00Z")),   photo_row(2, alike, at("00.5Z")),
      photo_row(3, alike, at("01")),    photo_row(4, alike, at("01Z")),
      photo_row(5, alike, at("01.5Z")),
  };
  EXPECT_EQ(bursts(rows, 14), (std::vector<GroupIds>{}));
  rows.erase(rows.begin() + 2);
  EXPECT_EQ(bursts(rows, 14), (std::vector<GroupIds>{{{2, 1, 5, 4}, 4}}));

  rows = {
      photo_row(1, alike, at("00Z")),
      photo_row(2, alike, at("01Z")),
      photo_row(3, std::nullopt, at("01Z")),  // no hash: not a candidate
      photo_row(4, alike),                    // no time: not a candidate
      photo_row(5, alike, at("02Z")),
      photo_row(6, alike, at("02Z")),
  };
  rows[5].is_photo = false;  // a video is never in a burst
  EXPECT_EQ(bursts(rows, 14), (std::vector<GroupIds>{{{1, 2, 5}, 5}}));

  // Shots dated by their files (screenshots, pictures a program saved, copies sent
  // through a messenger: no camera, the capture time the file's) are no burst; a shot
  // whose metadata gave a time of its own is, camera or not.
  for (const bool own_time : {false, true}) {
    std::vector<MediaItem> shots;
    for (const char* second : {"00Z", "01Z", "02Z"}) {
      MediaItem item;
      item.id = static_cast<std::int64_t>(shots.size() + 1);
      item.media_type = "photo";
      item.phash = alike;
      item.captured_at = at(second);
      item.modified_at = own_time ? "2025-01-01T00:00:00+00:00" : *item.captured_at;
      shots.push_back(item);
    }
    rows.clear();
    for (const MediaItem& item : shots) rows.push_back(media_row_of(item));
    EXPECT_EQ(bursts(rows, 14).size(), own_time ? 1u : 0u) << own_time;
  }

  // A hash the burst rule cannot read links to nothing, whatever the limit.
  rows = {photo_row(1, alike, at("00Z")), photo_row(2, " " + alike, at("01Z")),
          photo_row(3, alike, at("02Z"))};
  EXPECT_EQ(bursts(rows, 14), (std::vector<GroupIds>{}));
  EXPECT_EQ(bursts(rows, 64), (std::vector<GroupIds>{}));
}

// Regression: shots of flat or smoothly graded pictures copied in the same second had
// (nearly) all-zero hashes and made bursts of unrelated pictures.
TEST(BurstGroups, HashesWithoutDetailMakeNoBurst) {
  auto at = [](int second) { return fmt::format("2024-05-01T10:00:{:02}Z", second); };
  const std::vector<MediaRow> rows = {photo_row(1, "0000000000000000", at(0)),
                                      photo_row(2, "0000000000000001", at(1)),
                                      photo_row(3, "0000000000000000", at(2))};
  EXPECT_EQ(bursts(rows, 14), (std::vector<GroupIds>{}));
}

TEST(BurstGroups, GapsCountWholeSecondsOfTheExactDifference) {
  // 2.2 s apart: two whole seconds, though the whole seconds of the times differ by 3.
  const std::string alike = with_detail(0);
  const std::vector<MediaRow> rows = {photo_row(1, alike, "2024-05-01T10:00:00.9Z"),
                                      photo_row(2, alike, "2024-05-01T10:00:03.1Z"),
                                      photo_row(3, alike, "2024-05-01t12:00:05+02:00")};
  EXPECT_EQ(bursts(rows, 14), (std::vector<GroupIds>{{{1, 2, 3}, 3}}));
}

}  // namespace
}  // namespace sorvi::analysis
