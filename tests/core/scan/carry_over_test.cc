/*
 * Checks how rows whose files are gone are matched to found files, so that a renamed or moved file
 * keeps its row. Each case hands pair_by_content the gone rows, the found files and a callback
 * that hashes a file on request, and gets back index pairs. Content decides first, by size and
 * hash, or by size, type and time for a video row without a hash; time, name and age then settle
 * ties. The last two tests cover rows reserved for new files and how seldom the callback is asked.
 */
#include "core/scan/carry_over.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace sorvi::scan {
namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

constexpr const char* kTime = "2024-05-01T10:20:30+00:00";
constexpr const char* kOtherTime = "2024-06-01T10:20:30+00:00";

// Gone rows live under /old/, so a found file at /old/ plus a row's name stands in that row's own
// place. The default time is the one file() uses too, so a case mentions times only where they
// differ.
db::RowContent row(std::int64_t id, const char* name, std::int64_t size,
                   std::optional<std::string> hash, const char* time = kTime,
                   const char* type = "photo") {
  return db::RowContent{.id = id,
                        .file_path = std::string("/old/") + name,
                        .file_name = name,
                        .media_type = type,
                        .file_size = size,
                        .file_hash = std::move(hash),
                        .modified_at = time};
}

// The name is cut from the path, so the two cannot disagree. The row arguments say whether the
// library already has a row for this path and which one; by default there is none and the id stays
// 0.
FoundFile file(const char* path, std::int64_t size, const char* time = kTime,
               RowThere row_there = RowThere::kNone, const char* type = "photo",
               std::int64_t row_id = 0) {
  const std::string text = path;
  return FoundFile{.path = text,
                   .name = text.substr(text.find_last_of('/') + 1),
                   .media_type = type,
                   .size = size,
                   .file_time = time,
                   .row = row_there,
                   .row_id = row_id};
}

TEST(CarryOver, EachGoneRowGoesToTheLikeliestFileOfItsContent) {
  struct Case {
    const char* what;
    std::vector<db::RowContent> gone;
    std::vector<FoundFile> found;
    // A path left out stands for a file that cannot be read: the callback then returns no hash,
    // and a row that has a hash is not paired with it.
    std::map<std::string, std::string> hashes;  // by path
    // Positions in gone and found, in that order, not row ids: in the "older row" case {1, 0}
    // means the second gone row, whose id is 1, takes the first file.
    Pairs pairs;
  };
  // Ties are settled by time before name: with rows a.jpg (other time) and b.jpg (same time) and
  // one file a.jpg, row b.jpg wins. Without a hash, two equally likely rows are both left alone,
  // since a guess could give a video the wrong row's data; a kept name is enough to tell them
  // apart. Files that already have a row are harder to take: an indexed one must match the time,
  // while a stale one may take back its own row with a new time, or another row whose content it
  // now holds.
  const Case cases[] = {
      {"a rename", {row(1, "a.jpg", 10, "h1")}, {file("/new/b.jpg", 10)}, {{"/new/b.jpg", "h1"}},
       {{0, 0}}},
      {"the same size, other content", {row(1, "a.jpg", 10, "h1")}, {file("/new/a.jpg", 10)},
       {{"/new/a.jpg", "h2"}}, {}},
      {"a file that cannot be read", {row(1, "a.jpg", 10, "h1")}, {file("/new/a.jpg", 10)}, {},
       {}},
      {"two rows of one content, one file: the one whose name it kept",
       {row(1, "a.jpg", 10, "h1"), row(2, "b.jpg", 10, "h1")},
       {file("/new/b.jpg", 10)},
       {{"/new/b.jpg", "h1"}},
       {{1, 0}}},
      {"two rows of one content, one file: the one whose time it kept, over the name",
       {row(1, "a.jpg", 10, "h1", kOtherTime), row(2, "b.jpg", 10, "h1")},
       {file("/new/a.jpg", 10)},
       {{"/new/a.jpg", "h1"}},
       {{1, 0}}},
      {"two rows of one content, one file, nothing to tell: the older row",
       {row(2, "b.jpg", 10, "h1"), row(1, "a.jpg", 10, "h1")},
       {file("/new/c.jpg", 10)},
       {{"/new/c.jpg", "h1"}},
       {{1, 0}}},
      {"one row, two copies: the copy that kept its name",
       {row(1, "a.jpg", 10, "h1")},
       {file("/new/copy.jpg", 10), file("/new/a.jpg", 10)},
       {{"/new/copy.jpg", "h1"}, {"/new/a.jpg", "h1"}},
       {{0, 1}}},
      {"two rows, two files, each its own",
       {row(1, "a.jpg", 10, "h1"), row(2, "b.jpg", 10, "h2")},
       {file("/new/b.jpg", 10), file("/new/a.jpg", 10)},
       {{"/new/b.jpg", "h2"}, {"/new/a.jpg", "h1"}},
       {{0, 1}, {1, 0}}},
      {"a video without a hash, by its size, type and time",
       {row(1, "v.mp4", 99, std::nullopt, kTime, "video")},
       {file("/new/x.mp4", 99, kOtherTime, RowThere::kNone, "video"), file("/new/v2.mp4", 99, kTime, RowThere::kNone,
                                                                 "video")},
       {},
       {{0, 1}}},
      {"two videos alike in size and time, one left: neither row is carried",
       {row(1, "v1.mp4", 99, std::nullopt, kTime, "video"),
        row(2, "v2.mp4", 99, std::nullopt, kTime, "video")},
       {file("/new/clip.mp4", 99, kTime, RowThere::kNone, "video")},
       {},
       {}},
      {"a video whose name tells it from its like is carried",
       {row(1, "v1.mp4", 99, std::nullopt, kTime, "video"),
        row(2, "v2.mp4", 99, std::nullopt, kTime, "video")},
       {file("/new/v2.mp4", 99, kTime, RowThere::kNone, "video")},
       {},
       {{1, 0}}},
      {"a row without a hash is no photo's", {row(1, "v.mp4", 99, std::nullopt, kTime, "video")},
       {file("/new/v.jpg", 99)}, {}, {}},
      {"a hand edit's stamp speaks for an older file time",
       {row(1, "v.mp4", 99, std::nullopt, "2024-05-03 08:00:00", "video")},
       {file("/new/v.mp4", 99, kTime, RowThere::kNone, "video")},
       {},
       {{0, 0}}},
      {"a file with a row takes a row only with its time",
       {row(1, "a.jpg", 10, "h1"), row(2, "b.jpg", 10, "h2")},
       {file("/new/a.jpg", 10, kOtherTime, RowThere::kIndexed), file("/new/b.jpg", 10, kTime, RowThere::kIndexed)},
       {{"/new/a.jpg", "h1"}, {"/new/b.jpg", "h2"}},
       {{1, 1}}},
      {"a row stays with its own file written anew before a copy that kept its time",
       {row(1, "a.jpg", 10, "h1")},
       {file("/new/a.jpg", 10), file("/old/a.jpg", 10, kOtherTime, RowThere::kStale, "photo", 1)},
       {{"/new/a.jpg", "h1"}, {"/old/a.jpg", "h1"}},
       {{0, 1}}},
      {"names swapped: each row goes to the other's file",
       {row(1, "a.jpg", 10, "h1"), row(2, "b.jpg", 10, "h2")},
       {file("/old/a.jpg", 10, kTime, RowThere::kStale, "photo", 1),
        file("/old/b.jpg", 10, kTime, RowThere::kStale, "photo", 2)},
       {{"/old/a.jpg", "h2"}, {"/old/b.jpg", "h1"}},
       {{0, 1}, {1, 0}}},
      {"a file in another row's place before one whose row an indexing made",
       {row(1, "a.jpg", 10, "h1")},
       {file("/new/a.jpg", 10, kTime, RowThere::kIndexed, "photo", 7),
        file("/old/b.jpg", 10, kOtherTime, RowThere::kStale, "photo", 2)},
       {{"/new/a.jpg", "h1"}, {"/old/b.jpg", "h1"}},
       {{0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto hash = [&](std::size_t index) -> std::optional<std::string> {
      const auto found = c.hashes.find(c.found[index].path);
      if (found == c.hashes.end()) return std::nullopt;
      return found->second;
    };
    Pairs pairs = pair_by_content(c.gone, c.found, hash);
    // Sorted because the table lists pairs by row, whatever order the matching finds them in.
    std::ranges::sort(pairs);
    EXPECT_EQ(pairs, c.pairs);
  }
}

TEST(CarryOver, ARowForNewFilesOnlyPassesFilesThatHaveRows) {
  const std::vector<db::RowContent> gone = {row(1, "a.jpg", 10, "h1"), row(2, "b.jpg", 10, "h2")};
  const std::vector<FoundFile> found = {file("/new/a.jpg", 10, kTime, RowThere::kIndexed),
                                        file("/new/b.jpg", 10, kTime, RowThere::kNone)};
  const std::map<std::size_t, std::string> hashes = {{0, "h1"}, {1, "h2"}};
  // One flag for each gone row, in the order of the gone list. Both files match their rows in hash
  // and time, so without the flags the indexed a.jpg could be paired as well; with them only
  // b.jpg, which has no row, is taken.
  const bool only_new[] = {true, true};
  const Pairs pairs = pair_by_content(
      gone, found, [&](std::size_t index) { return std::optional(hashes.at(index)); }, only_new);
  EXPECT_EQ(pairs, (Pairs{{1, 1}}));
}

TEST(CarryOver, AFileIsHashedOnlyWhenItsSizeIsAGoneRowsAndOnlyOnce) {
  const std::vector<db::RowContent> gone = {row(1, "a.jpg", 10, "h1"), row(2, "b.jpg", 10, "h2"),
                                            row(3, "v.mp4", 30, std::nullopt, kTime, "video")};
  const std::vector<FoundFile> found = {file("/new/a.jpg", 10), file("/new/big.jpg", 20),
                                        file("/new/v.mp4", 30, kTime, RowThere::kNone, "video")};
  // Hashing means reading a whole file, so the number of requests is part of what is checked, not
  // just the pairs.
  std::map<std::size_t, int> asked;
  const Pairs pairs = pair_by_content(gone, found, [&](std::size_t index) {
    ++asked[index];
    // The same hash is returned for any file, so a needless request would show up in the counts
    // rather than fail here.
    return std::optional<std::string>("h1");
  });
  // File 0 has the size of two gone rows, yet is asked for once. File 1, of size 20, matches no
  // row's size. File 2 matches only the video row without a hash, which is paired by size, type
  // and time, so hashing it would tell nothing.
  EXPECT_EQ(asked, (std::map<std::size_t, int>{{0, 1}}));
  EXPECT_EQ(pairs, (Pairs{{0, 0}, {2, 2}}));
}

}  // namespace
}  // namespace sorvi::scan
