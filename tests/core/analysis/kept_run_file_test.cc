/*
 * Checks that a duplicate run survives being written to disk and read back, and that a file that
 * is damaged, or asked for under another label, yields no run at all. The tests take their data
 * from sample_run(), write it under kLabel into a scratch folder of their own, and then compare
 * it, alter its bytes through bytes_of() and put_bytes(), or make a write fail. The sample holds
 * negative, unset and very large values, so an encoding that loses one of them shows up as a
 * difference.
 */
#include "core/analysis/kept_run_file.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/scratch_dir.h"

namespace sorvi::analysis {
namespace {

// A row with every field set, `id` apart.
MediaRow full_row(std::int64_t id) {
  // near_hash has its top bit set, so it does not fit a signed 64-bit number, and 65.01 has no
  // exact binary form: both come back equal only if their full 64 bits are kept.
  return MediaRow{.id = id,
                  .is_photo = true,
                  .is_video = false,
                  .file_hash = "abc" + std::to_string(id),
                  .has_phash = true,
                  .near_hash = 0xfedcba9876543210ULL + static_cast<std::uint64_t>(id),
                  .burst_hash = 0x0123456789abcdefULL,
                  .captured_at = "2024-05-01T10:00:00+00:00",
                  .width = 4000,
                  .height = 3000,
                  .file_size = 2'000'000,
                  .blur_score = 51.5,
                  .duration_secs = 0.25,
                  .face_count = 2,
                  .aesthetic_score = 0.75,
                  .gps_lat = 65.01,
                  .gps_lon = 25.47,
                  .place_label = "Oulu, Finland",
                  .shot_time_known = true,
                  .camera_known = true,
                  .edited_by_software = true,
                  .marked_as_copy = true,
                  .path_length = 42,
                  .file_time = 1'714'557'600};
}

// Two components, one of rows with every field and one of rows with none of the optional
// ones, looks told and not told, and groups listed in another order than the components'.
DuplicateRun sample_run() {
  DuplicateRun run;
  // Negative and wider than 32 bits, so both the sign and the full width must survive.
  run.generation = -8'123'456'789'012LL;
  // Not the number of rows listed below, which is 3 + 2 = 5, so the figure has to be stored on its
  // own.
  run.rows = 50'000;
  RunComponent a;
  a.rows = {full_row(7), full_row(9), full_row(12)};
  a.stretches = {0, 0, -1};
  // Id 9 has an entry without a value, which must come back as unset and not as 0. Component b has
  // no entries at all.
  a.looks = {{7, 0x1111ULL}, {9, std::nullopt}, {12, 0x9e3779b97f4a7c15ULL}};
  a.groups = {FoundGroup{"id-a1", {7, 9}, 9, "near_duplicate", "high", 7},
              FoundGroup{"id-a2", {9, 12}, 12, "burst", "medium", 9}};
  RunComponent b;
  b.rows = {MediaRow{.id = 3}, MediaRow{.id = 4, .is_video = true}};
  b.stretches = {-1, -1};
  b.groups = {FoundGroup{"id-b1", {3, 4}, 3, "exact_duplicate", "high", 3}};
  run.components = {a, b};
  // Rebuilding this list by walking the components would give id-a1, id-a2, id-b1, so the order
  // has to be kept in the file too.
  run.groups = {b.groups[0], a.groups[0], a.groups[1]};
  return run;
}

const KeptRunLabel kLabel{"build-1", "catalogue-1", 10};

std::string bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_bytes(const std::filesystem::path& file, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes are written out
  // before the next read. Truncating leaves no tail of longer, earlier content.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(KeptRunFile, ReadsBackWhatWasWritten) {
  sorvi::testing::ScratchDir dir;
  const std::filesystem::path file = dir.path() / "near-10.run";
  // The second round writes over the first one's file, so replacing an existing run is covered
  // along with an unset generation.
  for (const std::optional<std::int64_t>& generation :
       {std::optional<std::int64_t>(-8'123'456'789'012LL), std::optional<std::int64_t>()}) {
    DuplicateRun run = sample_run();
    run.generation = generation;
    ASSERT_TRUE(write_kept_run(file, kLabel, run));
    const std::optional<DuplicateRun> read = read_kept_run(file, kLabel);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->generation, run.generation);
    EXPECT_EQ(read->rows, run.rows);
    EXPECT_EQ(read->components, run.components);
    EXPECT_EQ(read->groups, run.groups);
    // sample_run() does not set these two counters: the reader reports no component as grouped and
    // both as taken.
    EXPECT_EQ(read->components_grouped, 0u);
    EXPECT_EQ(read->components_taken, 2u);
  }
  // Written in place of the file, through a temporary one that does not stay.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Any file that is not whole, of this format and of this label is passed over, never
// taken in part or as another's.
TEST(KeptRunFile, PassesOverAFileNotWholeOrNotItsOwn) {
  sorvi::testing::ScratchDir dir;
  const std::filesystem::path file = dir.path() / "near-10.run";
  ASSERT_TRUE(write_kept_run(file, kLabel, sample_run()));
  const std::string whole = bytes_of(file);
  // The offsets used below, 20 from the start and 12 from the end, must lie inside the file and
  // apart from its middle.
  ASSERT_GT(whole.size(), 200u);

  struct Case {
    std::string name;
    std::function<std::string(std::string)> damage;  // of the file's bytes
    KeptRunLabel label = kLabel;                     // asked for
  };
  // Flips one bit of one byte, so the byte is sure to change while the length stays the same. The
  // inner lambda copies `at` because it outlives the call that made it.
  const auto flipped = [](std::size_t at) {
    return [at](std::string bytes) {
      bytes[at] = static_cast<char>(bytes[at] ^ 0x04);
      return bytes;
    };
  };
  // For the count case, - 8 + 7 lands on the byte just before the text "id-a1", the last of the
  // eight ahead of it. Read as a little-endian length, 5 would become 5 + 2^58. The text must stay
  // in sample_run(), or find() gives no usable offset.
  const Case cases[] = {
      {"empty", [](std::string) { return std::string(); }},
      {"cut short in the label", [](std::string b) { return b.substr(0, 20); }},
      {"cut short among the rows", [](std::string b) { return b.substr(0, b.size() / 2); }},
      {"cut short in the end mark", [](std::string b) { return b.substr(0, b.size() - 1); }},
      {"a byte garbled among the rows", flipped(whole.size() / 2)},
      {"a byte garbled in the digest", flipped(whole.size() - 12)},
      {"bytes after the end", [](std::string b) { return b + "x"; }},
      {"a count beyond the file", flipped(whole.find("id-a1") - 8 + 7)},
      {"another format", flipped(8)},
      {"another program", [](std::string b) { return b; }, {"build-2", "catalogue-1", 10}},
      {"another catalogue", [](std::string b) { return b; }, {"build-1", "catalogue-2", 10}},
      {"another threshold", [](std::string b) { return b; }, {"build-1", "catalogue-1", 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the whole bytes, so damage does not add up from one case to the
    // next.
    put_bytes(file, c.damage(whole));
    EXPECT_FALSE(read_kept_run(file, c.label));
  }
  EXPECT_FALSE(read_kept_run(dir.path() / "missing.run", kLabel));
  EXPECT_FALSE(read_kept_run(dir.path(), kLabel));
  // The untouched bytes are accepted again, which ties the refusals above to the damage or the
  // label.
  put_bytes(file, whole);
  EXPECT_TRUE(read_kept_run(file, kLabel));
}

TEST(KeptRunFile, AWriteThatFailsLeavesNothingBehind) {
  sorvi::testing::ScratchDir dir;
  const std::filesystem::path file = dir.path() / "near-10.run";
  // A good run written first, to be found intact after both failures.
  ASSERT_TRUE(write_kept_run(file, kLabel, sample_run()));
  // The folder is gone: nothing can be written, and the error names the file.
  const Status missing = write_kept_run(dir.path() / "gone" / "near-10.run", kLabel, sample_run());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().full_text().find("near-10.run"), std::string::npos);
  // A folder in the file's place: the run is written aside and cannot be renamed over it.
  std::filesystem::create_directory(dir.path() / "near-12.run");
  EXPECT_FALSE(write_kept_run(dir.path() / "near-12.run", kLabel, sample_run()));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    left.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, so the names are sorted before the exact comparison that
  // would reveal a leftover temporary file.
  std::ranges::sort(left);
  EXPECT_EQ(left, (std::vector<std::string>{"near-10.run", "near-12.run"}));
  EXPECT_TRUE(read_kept_run(file, kLabel));
}

}  // namespace
}  // namespace sorvi::analysis
