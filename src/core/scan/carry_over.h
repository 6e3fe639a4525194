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
// A found file that has a row already (one an indexing made after the move) takes a
// gone row's content only with that time too, so that one of two copies present before
// is not taken for the other's new place.
//
// Each gone row goes to at most one file and each file takes at most one row. Among
// several pairs the likeliest move wins: one that kept the file's time, then one that
// kept its name; then the oldest row, then the file found first. So two rows of one
// content and a single file give the file one row (the other row has no file left),
// and one row with two copies goes to one copy (the other is a new item). Rows without
// a hash are carried only where the likeliest pair is the only one as likely: two
// videos of one size and time, one renamed and one deleted, are both left uncarried
// rather than one given the other's identity.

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

// A file the walk found that may hold the content of a gone row.
struct FoundFile {
  std::string path;
  std::string name;  // its last component
  std::string media_type;
  std::int64_t size = 0;
  std::string file_time;  // the time text of its base record
  bool has_row = false;   // a row is at its path
  bool row_holds_users = false;  // that row holds something of the user's (carried_rows.h)
};

// The SHA-256 of found file `index`, none when it cannot be read.
using ContentHash = std::function<std::optional<std::string>(std::size_t index)>;

// Pairs of (index into `gone`, index into `found`). `content_hash` is asked only for
// files whose size is that of a gone row with a hash, at most once per file. A gone row
// whose entry in `new_files_only` is true (none when it is empty) pairs only with files
// that have no row.
std::vector<std::pair<std::size_t, std::size_t>> pair_by_content(
    std::span<const db::RowContent> gone, std::span<const FoundFile> found,
    const ContentHash& content_hash, std::span<const bool> new_files_only = {});

}  // namespace sorvi::scan
