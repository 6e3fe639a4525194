// The rule of which row each file keeps, case by case: what it must decide for every
// kind of history the scan, the watcher and the restore meet.

#include "core/scan/photo_identity.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace sorvi::scan {
namespace {

// Pins down how decide_identities matches rows to files, using small in-memory histories and no
// real files. A case lists the rows and files as they stand and the fate expected for each row.
// The decide helper turns them into the RowSeen and FileSeen input and hands over content hashes
// through a callback, as if the file had just been read. One test walks a table of such histories
// and compares fates; the other counts the callback's calls, so that needless or repeated reading
// shows up as a failure.
constexpr const char* kTime = "2024-05-01T10:20:30+00:00";
constexpr const char* kOtherTime = "2024-06-01T10:20:30+00:00";

using Kind = RowFate::Kind;

// Cases fill this by position, so the order of the fields is part of the table: {1, "/lib/a.jpg",
// 10, "h1", RowPlace::kGone, true, 0, false} is a gone row that holds the user's and may wait no
// longer. Swapping the two flags here would still compile and quietly change what the cases mean.
struct RowCase {
  // Also the last tie-break: with hash, time and name telling nothing apart, the lower id counts
  // as the older row and gets the file, wherever it stands in the list.
  std::int64_t id;
  std::string path;
  std::int64_t size;
  // With none, a row can be matched only by size, type and time, with the name to choose between
  // rows that are alike in those.
  std::optional<std::string> hash;
  RowPlace place = RowPlace::kGone;
  bool holds_users = false;
  // Index into the case's files of the one now at this row's path. Rows in other places pass the
  // default 0 along, where it says nothing about a file.
  std::size_t file = 0;  // kChanged
  // False means the wait is over: a gone row that finds nothing then gets kGoes instead of kWaits,
  // and it may take or join a file that already has a row. A kMissing row stays even so.
  bool may_wait = true;
  std::string time = kTime;
  std::string type = "photo";
};

// Filled by position like RowCase. The time and type defaults are the same in both, so a file
// agrees with a row on them unless the case says otherwise.
struct FileCase {
  std::string path;
  std::int64_t size;
  std::optional<std::string> hash;  // what reading it gives; none: it cannot be read
  // The ids used here belong to rows that are not in the case's own list, so no fate is expected
  // for them.
  std::optional<std::int64_t> row = std::nullopt;  // a row describing it
  // Decides what happens to a gone row of the same content once its wait is over: it takes the
  // file if this is false, and joins it if this is true.
  bool row_holds_users = false;
  std::string time = kTime;
  std::string type = "photo";
};

// A path without a slash comes back whole, since npos + 1 wraps to 0.
std::string name_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

struct Case {
  const char* what;
  std::vector<RowCase> rows;
  std::vector<FileCase> files;
  // One fate per row, in the order of rows, not of ids.
  std::vector<RowFate> fates;
};

// The number is an index into the case's files, not a row id. Two rows may name the same file, one
// taking it and the other joining it: {joins(0), takes(0)}.
RowFate takes(std::size_t file) { return {Kind::kTakes, file}; }
RowFate joins(std::size_t file) { return {Kind::kJoins, file}; }
const RowFate kStays{Kind::kStays, 0};
const RowFate kWaits{Kind::kWaits, 0};
const RowFate kGoes{Kind::kGoes, 0};

// Pass a map in asked to learn how often each file's hash was wanted; leave it null where only the
// fates matter.
std::vector<RowFate> decide(const Case& c, std::map<std::size_t, int>* asked = nullptr) {
  std::vector<RowSeen> rows;
  for (const RowCase& r : c.rows) {
    rows.push_back({.id = r.id,
                    .path = r.path,
                    .name = name_of(r.path),
                    .picture = {r.type, r.size, r.hash, r.time},
                    .holds_users = r.holds_users,
                    .place = r.place,
                    .file = r.file,
                    .may_wait = r.may_wait});
  }
  // Files must go in one for one and in order, because the callback below uses the index it is
  // given to look up the hash in c.files.
  std::vector<FileSeen> files;
  for (const FileCase& f : c.files) {
    // The picture goes in without its hash even where the case has one, so the only way to learn
    // it is the callback, and that is what makes the reads countable.
    files.push_back({.path = f.path,
                     .name = name_of(f.path),
                     .picture = {f.type, f.size, std::nullopt, f.time},
                     .row = f.row,
                     .row_holds_users = f.row_holds_users});
  }
  return decide_identities(rows, files, [&](std::size_t index) {
    // Counted before the answer is known, so a file that cannot be read counts as asked too.
    if (asked) ++(*asked)[index];
    return c.files[index].hash;
  });
}

TEST(PhotoIdentity, EveryRowFollowsItsPictureAndNoCopyTakesOne) {
  // Gone, holding nothing of the user's and still allowed to wait, all by default; a case that
  // uses it with no match expects kWaits.
  const RowCase gone_a{1, "/lib/a.jpg", 10, "h1"};
  // In the rotation, row 1 has h1, now found in file 1, so it takes file 1; rows 2 and 3 follow to
  // files 2 and 0. A changed row gives up its path only when the file there is another row's
  // picture: with h9 at a.jpg it stays, though a_original.jpg holds its old h1. When a gone row's
  // picture lands on a changed row's path, the gone row takes it if it holds the user's; if only
  // the changed row does, that one stays.
  const Case cases[] = {
      {"a rename", {gone_a}, {{"/lib/b.jpg", 10, "h1"}}, {takes(0)}},
      {"the same size, other content: it waits", {gone_a}, {{"/lib/b.jpg", 10, "h2"}}, {kWaits}},
      {"a file that cannot be read", {gone_a}, {{"/lib/b.jpg", 10, std::nullopt}}, {kWaits}},
      {"its wait over, a picture found nowhere goes",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kGone, true, 0, false}},
       {{"/lib/b.jpg", 10, "h2"}},
       {kGoes}},
      {"two rows of one content, one file: the one whose name it kept",
       {gone_a, {2, "/lib/b.jpg", 10, "h1"}},
       {{"/new/b.jpg", 10, "h1"}},
       {kWaits, takes(0)}},
      {"two rows of one content, one file: the one whose time it kept, over the name",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kGone, false, 0, true, kOtherTime},
        {2, "/lib/b.jpg", 10, "h1"}},
       {{"/new/a.jpg", 10, "h1"}},
       {kWaits, takes(0)}},
      {"two rows of one content, one file, nothing to tell: the older row",
       {{2, "/lib/b.jpg", 10, "h1"}, gone_a},
       {{"/new/c.jpg", 10, "h1"}},
       {kWaits, takes(0)}},
      {"one row, two new copies: the copy that kept its name",
       {gone_a},
       {{"/new/copy.jpg", 10, "h1"}, {"/new/a.jpg", 10, "h1"}},
       {takes(1)}},
      {"two rows, two files, each its own",
       {gone_a, {2, "/lib/b.jpg", 10, "h2"}},
       {{"/new/b.jpg", 10, "h2"}, {"/new/a.jpg", 10, "h1"}},
       {takes(1), takes(0)}},
      {"a video without a hash, by its size, type and time",
       {{1, "/lib/v.mp4", 99, std::nullopt, RowPlace::kGone, false, 0, true, kTime, "video"}},
       {{"/new/x.mp4", 99, std::nullopt, std::nullopt, false, kOtherTime, "video"},
        {"/new/v2.mp4", 99, std::nullopt, std::nullopt, false, kTime, "video"}},
       {takes(1)}},
      {"two videos alike in size and time, one left: neither is carried",
       {{1, "/lib/v1.mp4", 99, std::nullopt, RowPlace::kGone, false, 0, true, kTime, "video"},
        {2, "/lib/v2.mp4", 99, std::nullopt, RowPlace::kGone, false, 0, true, kTime, "video"}},
       {{"/new/clip.mp4", 99, std::nullopt, std::nullopt, false, kTime, "video"}},
       {kWaits, kWaits}},
      {"a video whose name tells it from its like is carried",
       {{1, "/lib/v1.mp4", 99, std::nullopt, RowPlace::kGone, false, 0, true, kTime, "video"},
        {2, "/lib/v2.mp4", 99, std::nullopt, RowPlace::kGone, false, 0, true, kTime, "video"}},
       {{"/new/v2.mp4", 99, std::nullopt, std::nullopt, false, kTime, "video"}},
       {kWaits, takes(0)}},
      {"a row without a hash is no photo's",
       {{1, "/lib/v.mp4", 99, std::nullopt, RowPlace::kGone, false, 0, true, kTime, "video"}},
       {{"/new/v.jpg", 99, std::nullopt}},
       {kWaits}},
      {"a hand edit's stamp speaks for an older file time",
       {{1, "/lib/v.mp4", 99, std::nullopt, RowPlace::kGone, false, 0, true,
         "2024-05-03 08:00:00", "video"}},
       {{"/new/v.mp4", 99, std::nullopt, std::nullopt, false, kTime, "video"}},
       {takes(0)}},
      // Copies.
      {"a copy whose row describes it is not taken while the row may wait",
       {gone_a},
       {{"/lib/copy.jpg", 10, "h1", 5, false}},
       {kWaits}},
      {"its wait over, it takes the place of a copy whose row holds nothing",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kGone, true, 0, false}},
       {{"/lib/copy.jpg", 10, "h1", 5, false}},
       {takes(0)}},
      {"its wait over, it joins a copy whose row holds the user's",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kGone, true, 0, false}},
       {{"/lib/copy.jpg", 10, "h1", 5, true}},
       {joins(0)}},
      {"a new file before a copy whose row holds nothing, its wait over",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kGone, true, 0, false}},
       {{"/lib/copy.jpg", 10, "h1", 5, false}, {"/lib/moved.jpg", 10, "h1"}},
       {takes(1)}},
      {"two deleted copies, one file left, their wait over: one takes it, the other joins",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kGone, true, 0, false},
        {2, "/lib/b.jpg", 10, "h1", RowPlace::kGone, true, 0, false}},
       {{"/new/b.jpg", 10, "h1"}},
       {joins(0), takes(0)}},
      // Files changed at their paths.
      {"an edit in place keeps its row",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kChanged, true, 0}},
       {{"/lib/a.jpg", 12, "h9"}},
       {kStays}},
      {"a file only touched keeps its row",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kChanged, true, 0}},
       {{"/lib/a.jpg", 10, "h1", std::nullopt, false, kOtherTime}},
       {kStays}},
      {"kept the original, then edited: the edit keeps the row, the backup is new",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kChanged, true, 0}},
       {{"/lib/a.jpg", 12, "h9"}, {"/lib/a_original.jpg", 10, "h1"}},
       {kStays}},
      {"two names swapped",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kChanged, false, 0},
        {2, "/lib/b.jpg", 10, "h2", RowPlace::kChanged, false, 1}},
       {{"/lib/a.jpg", 10, "h2"}, {"/lib/b.jpg", 10, "h1"}},
       {takes(1), takes(0)}},
      {"three names rotated",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kChanged, true, 0},
        {2, "/lib/b.jpg", 10, "h2", RowPlace::kChanged, false, 1},
        {3, "/lib/c.jpg", 10, "h3", RowPlace::kChanged, true, 2}},
       {{"/lib/a.jpg", 10, "h3"}, {"/lib/b.jpg", 10, "h1"}, {"/lib/c.jpg", 10, "h2"}},
       {takes(1), takes(2), takes(0)}},
      {"a given photo renamed over another given one replaces it",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kChanged, true, 0},
        {2, "/lib/b.jpg", 10, "h2", RowPlace::kGone, true}},
       {{"/lib/a.jpg", 10, "h2"}},
       {kWaits, takes(0)}},
      {"a given photo renamed over one given nothing replaces it",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kChanged, false, 0},
        {2, "/lib/b.jpg", 10, "h2", RowPlace::kGone, true}},
       {{"/lib/a.jpg", 10, "h2"}},
       {kWaits, takes(0)}},
      {"a file given nothing renamed over a given one is an edit of it",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kChanged, true, 0},
        {2, "/lib/a_tmp.jpg", 10, "h2", RowPlace::kGone, false}},
       {{"/lib/a.jpg", 10, "h2"}},
       {kStays, kWaits}},
      {"... and once its wait is over, that file's row joins the edited one",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kChanged, true, 0},
        {2, "/lib/a_tmp.jpg", 10, "h2", RowPlace::kGone, false, 0, false}},
       {{"/lib/a.jpg", 10, "h2"}},
       {kStays, joins(0)}},
      {"a copy moved onto its twin: the twin keeps its row, the other waits",
       {{2, "/lib/b.jpg", 10, "h1", RowPlace::kGone, true}},
       {{"/lib/a.jpg", 10, "h1", 1, true}},
       {kWaits}},
      // Rows waiting and rows missing.
      {"a waiting row takes its picture back at its own path",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kWaiting}},
       {{"/lib/a.jpg", 10, "h1"}},
       {takes(0)}},
      {"... before a new file elsewhere, and over a row its file got meanwhile",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kWaiting}},
       {{"/lib/elsewhere.jpg", 10, "h1"}, {"/lib/a.jpg", 10, "h1", 8, true}},
       {takes(1)}},
      {"a waiting row takes a file moved back under a new name",
       {{1, "/lib/a.jpg", 10, "h1", RowPlace::kWaiting}},
       {{"/lib/copy.jpg", 10, "h1", 5, false}, {"/lib/back.jpg", 10, "h1"}},
       {takes(1)}},
      {"a row missing with its folder takes only a file without a row, else stays",
       {{1, "/gone/a.jpg", 10, "h1", RowPlace::kMissing, true, 0, false},
        {2, "/gone/b.jpg", 10, "h2", RowPlace::kMissing, true, 0, false}},
       {{"/backup/a.jpg", 10, "h1", 5, false}, {"/moved/b.jpg", 10, "h2"}},
       {kStays, takes(1)}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message; the trace ends with each turn of the loop, so names do
    // not pile up.
    SCOPED_TRACE(c.what);
    // EXPECT rather than ASSERT, so one failing case does not hide those after it. Vectors of
    // different length are unequal, so a case must give a fate for each of its rows.
    EXPECT_EQ(decide(c), c.fates);
  }
}

// Only a size shared with a row that has a hash is worth a read. File 0 has size 10, like rows 1
// and 2, and is still read once for both; size 20 fits no row; size 30 fits only the video row,
// which has no hash to compare with.
TEST(PhotoIdentity, AFileIsHashedOnlyWhenItsSizeIsARowsAndOnlyOnce) {
  // The fates are left empty because the expected ones stand in the assertion below.
  const Case c{"",
               {{1, "/lib/a.jpg", 10, "h1"},
                {2, "/lib/b.jpg", 10, "h2"},
                {3, "/lib/v.mp4", 30, std::nullopt, RowPlace::kGone, false, 0, true, kTime,
                 "video"}},
               {{"/new/a.jpg", 10, "h1"},
                {"/new/big.jpg", 20, "h3"},
                {"/new/v.mp4", 30, std::nullopt, std::nullopt, false, kTime, "video"}},
               {}};
  std::map<std::size_t, int> asked;
  // Row 2 shares the size of file 0 but not its hash, h2 against h1, so it waits, while the video
  // is carried by size, type and time.
  EXPECT_EQ(decide(c, &asked), (std::vector<RowFate>{takes(0), kWaits, takes(2)}));
  // Comparing the whole map also proves that files 1 and 2 were not asked for, since any call
  // would have added an entry.
  EXPECT_EQ(asked, (std::map<std::size_t, int>{{0, 1}}));
}

}  // namespace
}  // namespace sorvi::scan
