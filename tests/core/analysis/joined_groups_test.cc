#include "core/analysis/joined_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analysis/analysis_rows.h"

namespace sorvi::analysis {
namespace {

using testing::Ids;
using testing::KindLooks;
using testing::with_detail;

// A camera photo at `path`, shot at `second` past 10:00, written `days` later, with a
// difference hash `bits` from the pattern and a content hash of its own.
MediaRow shot(std::int64_t id, std::string path, int second, std::uint64_t bits,
              double blur = 40, int days = 0) {
  MediaItem item;
  item.id = id;
  item.media_type = "photo";
  item.file_path = std::move(path);
  item.camera_model = "Pixel 7";
  item.captured_at = fmt::format("2024-05-01T10:00:{:02}+00:00", second);
  item.modified_at = fmt::format("2024-05-{:02}T12:00:00+00:00", 1 + days);
  item.file_hash = fmt::format("content-{}", id);
  item.phash = with_detail(bits);
  item.width = 4000;
  item.height = 3000;
  item.file_size = 5'000'000;
  item.blur_score = blur;
  return media_row_of(item);
}

struct Joined {
  Ids members;
  std::int64_t keeper;
  std::string reason;
  std::string confidence;
  friend bool operator==(const Joined&, const Joined&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Joined& group) {
    out << "{" << group.reason << " " << group.confidence << ":";
    for (std::int64_t id : group.members) out << " " << id;
    return out << " keeper " << group.keeper << "}";
  }
};

std::vector<Joined> joined(const std::vector<MediaRow>& rows, const std::vector<RowGroup>& exact,
                           const std::vector<RowGroup>& near, const std::vector<RowGroup>& bursts,
                           KindLooks& looks) {
  Result<std::vector<JoinedGroup>> groups = join_groups(rows, exact, near, bursts, looks);
  EXPECT_TRUE(groups) << groups.error().full_text();
  std::vector<Joined> out;
  for (const JoinedGroup& group : groups.value_or(std::vector<JoinedGroup>{})) {
    Joined& made = out.emplace_back();
    for (std::size_t at : group.members) made.members.push_back(rows[at].id);
    made.keeper = rows[group.keeper].id;
    made.reason = std::string(group.reason);
    made.confidence = std::string(confidence_text(group.confidence));
  }
  return out;
}

// Regression: a burst was also a "similar" group, identical copies sat inside near
// groups, and an item could be kept in one group and offered for archiving in another.
TEST(JoinGroups, EachFileStandsInOneGroupKeptByOneOrder) {
  std::vector<MediaRow> rows = {
      // 0-2: a camera photo, its backup copy and a saturated edit.
      shot(1, "/p/Camera/IMG_1.JPG", 0, 0x0),
      shot(2, "/p/Backup/IMG_1.JPG", 0, 0x0),
      shot(3, "/p/Exports/IMG_1.jpg", 0, 0x3f, 45, 30),
      // 3-4: two identical files, which are near duplicates of each other too.
      shot(4, "/p/a/IMG_2.JPG", 5, 0xff00),
      shot(5, "/p/b/IMG_2.JPG", 5, 0xff00),
      // 6-9: a burst of three shots, the second the sharpest, with an edit of it.
      shot(6, "/p/Camera/IMG_10.JPG", 20, 0xf000'0000),
      shot(7, "/p/Camera/IMG_11.JPG", 21, 0xf100'0000, 60),
      shot(8, "/p/Camera/IMG_12.JPG", 22, 0xf300'0000),
      shot(9, "/p/Camera/IMG_11 sat.jpg", 21, 0xf1ff'0000, 62, 30),
  };
  rows[1].file_hash = rows[0].file_hash;
  rows[4].file_hash = rows[3].file_hash;
  // The edit looks like a copy of its shot; the shots are merely alike.
  KindLooks looks([](std::size_t at) { return at == 6 || at == 8 ? 2 : 1; });
  const std::vector<RowGroup> exact = {{{0, 1}, 0}, {{3, 4}, 4}};
  const std::vector<RowGroup> near = {{{0, 1, 2}, 2}, {{3, 4}, 4}, {{6, 7}, 7}};
  const std::vector<RowGroup> bursts = {{{5, 6, 8, 7}, 8}};
  EXPECT_EQ(joined(rows, exact, near, bursts, looks),
            (std::vector<Joined>{
                {{4, 5}, 5, "exact_duplicate", "high"},
                {{1, 2, 3}, 1, "near_duplicate", "medium"},
                {{6, 7, 9, 8}, 7, "burst", "medium"},
            }));
}

// A photo belongs to one moment: a near-duplicate pair joining shots of two bursts (two
// black-and-white edits the look took for copies) would make one group of both bursts.
TEST(JoinGroups, ANearGroupAcrossTwoBurstsIsLeftOut) {
  std::vector<MediaRow> rows;
  for (int k = 0; k < 6; ++k) {
    rows.push_back(shot(k + 1, fmt::format("/p/IMG_{}.JPG", k), k < 3 ? k : 30 + k,
                        0xff00'0000ull * static_cast<std::uint64_t>(k < 3)));
  }
  KindLooks looks;
  const std::vector<RowGroup> bursts = {{{0, 1, 2}, 1}, {{3, 4, 5}, 4}};
  const std::vector<RowGroup> near = {{{2, 3}, 2}};
  const std::vector<Joined> groups = joined(rows, {}, near, bursts, looks);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].members, (Ids{1, 2, 3}));
  EXPECT_EQ(groups[1].members, (Ids{4, 5, 6}));
}

// Edits made with the camera's metadata share its capture time, so a photo and two of
// its edits made a "burst" of one photo; and frames of a burst that look as alike as
// copies were kept by the earliest file, not the sharpest.
TEST(JoinGroups, ABurstIsThreeShotsOrMoreAndItsSharpestIsKept) {
  // A photo and two edits written a month later, all of second 0 and alike as copies.
  const std::vector<MediaRow> photo = {shot(1, "/p/IMG_1.JPG", 0, 0x0),
                                       shot(2, "/p/IMG_1 sat.jpg", 0, 0x3, 40, 30),
                                       shot(3, "/p/IMG_1 warm.jpg", 0, 0x5, 40, 31)};
  KindLooks copies;
  std::vector<Joined> groups = joined(photo, {}, {{{0, 1, 2}, 0}}, {{{0, 1, 2}, 0}}, copies);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].reason, "near_duplicate");
  EXPECT_EQ(groups[0].keeper, 1);

  // Three frames of one second written together, as alike as copies, the last sharpest.
  std::vector<MediaRow> frames = {shot(1, "/p/IMG_10.JPG", 0, 0x0, 40),
                                  shot(2, "/p/IMG_11.JPG", 0, 0x1, 45),
                                  shot(3, "/p/IMG_12.JPG", 0, 0x3, 70)};
  groups = joined(frames, {}, {{{0, 1, 2}, 0}}, {{{0, 1, 2}, 2}}, copies);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].reason, "burst");
  EXPECT_EQ(groups[0].keeper, 3);
}

TEST(JoinGroups, ConfidenceFollowsHowFarTheMembersAreFromTheKeeper) {
  struct Case {
    std::uint64_t other_bits;
    const char* confidence;
  };
  const Case cases[] = {{0x0, "high"}, {0xf, "high"}, {0x1f, "medium"}, {0x3ff, "medium"},
                        {0x7ff, "low"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other_bits);
    const std::vector<MediaRow> rows = {shot(1, "/p/IMG_1.JPG", 0, 0x0),
                                        shot(2, "/p/Shared/IMG_1.jpg", 0, c.other_bits, 40, 3)};
    KindLooks looks;
    const std::vector<Joined> groups = joined(rows, {}, {{{0, 1}, 0}}, {}, looks);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].keeper, 1);
    EXPECT_EQ(groups[0].confidence, c.confidence);
  }
}

}  // namespace
}  // namespace sorvi::analysis
