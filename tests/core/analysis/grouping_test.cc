#include "core/analysis/grouping.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/analysis/phash_text.h"
#include "core/analysis/quality.h"
#include "core/analysis/analysis_rows.h"

namespace sorvi::analysis {
namespace {

using testing::GroupIds;
using testing::ids_of;
using testing::photo_row;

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

TEST(NearDuplicateGroups, LinkHashesWithinTheThreshold) {
  auto hash = [](std::uint64_t value) { return fmt::format("{:016x}", value); };
  std::vector<MediaRow> rows = {
      photo_row(1, hash(0x0)),              // A
      photo_row(2, hash(0xffff'0000'0000)), // far from everything
      photo_row(3, hash(0xff)),             // B: 8 bits from A
      photo_row(4),                         // no hash
      photo_row(5, "0" + hash(0xff).substr(2)),  // 15 characters: no hash
      photo_row(6, " " + hash(0xffff)),     // C: 8 bits from B, 16 from A, trimmed
      photo_row(7, hash(0xffff'0000'0001)), // 1 bit from the far one
  };
  rows[6].is_photo = false;  // a video takes part as well
  rows[0].blur_score = 90;

  EXPECT_EQ(ids_of(rows, near_duplicate_groups(rows, 8)),
            (std::vector<GroupIds>{{{1, 3, 6}, 1}, {{2, 7}, 7}}));
  EXPECT_EQ(ids_of(rows, near_duplicate_groups(rows, 1)), (std::vector<GroupIds>{{{2, 7}, 7}}));
  EXPECT_EQ(ids_of(rows, near_duplicate_groups(rows, 0)), (std::vector<GroupIds>{}));
  EXPECT_EQ(ids_of(rows, near_duplicate_groups(rows, 64)),
            (std::vector<GroupIds>{{{1, 2, 3, 6, 7}, 1}}));
}

struct Shot {
  int second;
  std::uint64_t hash = 0;
};

std::vector<MediaRow> burst_rows(const std::vector<Shot>& shots) {
  std::vector<MediaRow> rows;
  // Newest first, as the catalogue loads them; the walk sorts by time.
  for (std::size_t k = shots.size(); k-- > 0;) {
    rows.push_back(photo_row(static_cast<std::int64_t>(k + 1),
                             fmt::format("{:016x}", shots[k].hash),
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MediaRow> rows = burst_rows(c.shots);
    EXPECT_EQ(ids_of(rows, burst_groups(rows, 2, 14)), c.expected);
  }
}

TEST(BurstGroups, OnlyPhotosWithAHashAndAReadableTimeJoin) {
  auto at = [](std::string time) { return "2024-05-01T10:00:" + time; };
  const std::string alike = "0000000000000000";
  // In time order: 2, 1, 3, 5, 4. The unreadable time of 3 ends the run before it and
  // the run it starts.
  std::vector<MediaRow> rows = {
      photo_row(1, alike, at("00Z")),   photo_row(2, alike, at("00.5Z")),
      photo_row(3, alike, at("01")),    photo_row(4, alike, at("01Z")),
      photo_row(5, alike, at("01.5Z")),
  };
  EXPECT_EQ(ids_of(rows, burst_groups(rows, 2, 14)), (std::vector<GroupIds>{}));
  rows.erase(rows.begin() + 2);
  EXPECT_EQ(ids_of(rows, burst_groups(rows, 2, 14)),
            (std::vector<GroupIds>{{{2, 1, 5, 4}, 4}}));

  rows = {
      photo_row(1, alike, at("00Z")),
      photo_row(2, alike, at("01Z")),
      photo_row(3, std::nullopt, at("01Z")),  // no hash: not a candidate
      photo_row(4, alike),                     // no time: not a candidate
      photo_row(5, alike, at("02Z")),
      photo_row(6, alike, at("02Z")),
  };
  rows[5].is_photo = false;  // a video is never in a burst
  EXPECT_EQ(ids_of(rows, burst_groups(rows, 2, 14)), (std::vector<GroupIds>{{{1, 2, 5}, 5}}));

  // A hash the burst rule cannot read is 64 bits from every other.
  rows = {photo_row(1, alike, at("00Z")), photo_row(2, " " + alike, at("01Z")),
          photo_row(3, alike, at("02Z"))};
  EXPECT_EQ(ids_of(rows, burst_groups(rows, 2, 14)), (std::vector<GroupIds>{}));
  EXPECT_EQ(ids_of(rows, burst_groups(rows, 2, 64)), (std::vector<GroupIds>{{{1, 2, 3}, 3}}));
}

TEST(BurstGroups, GapsCountWholeSecondsOfTheExactDifference) {
  // 2.2 s apart: two whole seconds, though the whole seconds of the times differ by 3.
  const std::string alike = "0000000000000000";
  const std::vector<MediaRow> rows = {photo_row(1, alike, "2024-05-01T10:00:00.9Z"),
                                      photo_row(2, alike, "2024-05-01T10:00:03.1Z"),
                                      photo_row(3, alike, "2024-05-01t12:00:05+02:00")};
  EXPECT_EQ(ids_of(rows, burst_groups(rows, 2, 14)), (std::vector<GroupIds>{{{1, 2, 3}, 3}}));
}

}  // namespace
}  // namespace sorvi::analysis
