#pragma once
// Which file a gone row's content went to. A file renamed or moved inside the library
// while nobody watched leaves its row behind at the old path and appears under a new
// one; pairing the two by content lets the row, and everything the user gave it, follow
// the file instead of being removed while the file starts again as a new, empty item.
// Internal to the scan; pure but for the hashes it asks for.
//
// A gone row and a found file hold the same content when their sizes are equal and:
// - the row has a content hash (photos): the file's hash is the same;
// - the row has none (videos, files that could not be read): the media type is the same
//   and the row's modified_at speaks for the file's time (same_file_time), which a
//   rename or a move keeps.
//
// The files a gone row may go to, the likeliest first:
// - a file the catalogue has no row for, or one whose row no longer describes it (a
//   file put in its place: names swapped, a file saved over it);
// - then a file whose row describes it, with the gone row's file time: one whose row
//   an indexing made after the move and holds nothing of the user's, then one whose row
//   holds something of the user's (the row there stays and takes what the gone row
//   holds of the user's, so that nothing the user gave the picture is lost).
// Among files of one kind, the likeliest move wins: one that kept the file's time, then
// one that kept its name; then the oldest row, then the file found first. So two rows
// of one content and a single file give the file one row (the other row has no file
// left), and one row with two copies goes to one copy (the other is a new item). A row
// whose own file was written anew and still holds its content stays with it before all.
// Rows without a hash are carried only where the likeliest pair is the only one as
// likely: two videos of one size and time, one renamed and one deleted, are both left
// uncarried rather than one given the other's identity.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/db/carried_rows.h"

namespace sorvi::scan {

// What stands at a found file's path in the catalogue.
enum class RowThere {
  kNone,
  kStale,     // a row that no longer describes the file (row_describes_file)
  kIndexed,   // a row that describes it
};

// A file that may hold the content of a gone row.
struct FoundFile {
  std::string path;
  std::string name;  // its last component
  std::string media_type;
  std::int64_t size = 0;
  std::string file_time;  // the time text of its base record
  RowThere row = RowThere::kNone;
  std::int64_t row_id = 0;  // the row at its path, if any
  bool row_holds_users = false;  // that row holds something of the user's (carried_rows.h)
};

// The SHA-256 of found file `index`, none when it cannot be read.
using ContentHash = std::function<std::optional<std::string>(std::size_t index)>;

// A gone row and a found file not to be paired.
using Unpairable = std::pair<std::size_t, std::size_t>;

// Pairs of (index into `gone`, index into `found`). `content_hash` is asked only for
// files whose size is that of a gone row with a hash, at most once per file. A gone row
// whose entry in `new_files_only` is true (none when it is empty) pairs with no file
// whose row an indexing made (RowThere::kIndexed). A gone row whose id is the row of a
// file's path (RowThere::kStale) is that file's own, changed on disk: it pairs with it
// before any other.
std::vector<std::pair<std::size_t, std::size_t>> pair_by_content(
    std::span<const db::RowContent> gone, std::span<const FoundFile> found,
    const ContentHash& content_hash, std::span<const bool> new_files_only = {},
    std::span<const Unpairable> unpairable = {});

}  // namespace sorvi::scan
