#pragma once
// Which row each file keeps: the one rule by which the scan, the file watcher and the
// undo's restore decide what became of a catalogued photo, so that the same history of
// files gives the same catalogue whoever saw it and whenever (docs/photo-identity.md).
// A pure decision over what was seen of the files and what the catalogue holds; the
// callers gather the observation and apply the decision (identity_settlement.h,
// organise's restore). Safe from any thread.
//
// The rule, in short:
// - A row whose file is still at its path as the row describes it is no part of the
//   question. A row whose path holds a changed file stays with it (an edit in place)
//   unless that file now holds another row's picture: the picture of a displaced row
//   that holds the user's (a given photo renamed over it), or of another changed row
//   whose path holds this one's (names swapped or rotated).
// - A displaced row (gone, missing with its folder, waiting, or put out of its changed
//   path) follows its picture: first to its own path again, then to a file without a
//   row or whose row is displaced itself. A copy never takes a row from a file whose
//   row describes it.
// - A displaced row that finds no such file waits, unless it may not: then it takes the
//   place of an identical copy whose row holds nothing of the user's, or gives what it
//   holds of the user's to one whose row does, or goes with its picture. A row missing
//   with its folder stays where it is instead.
//
// Among files equally good for a row, the likeliest move wins: the one that kept the
// row's file time, then its name; then the oldest row, then the file given first. Rows
// without a hash (videos, unreadable files) pair only where that choice is the only one
// as likely: two videos alike in size and time, one renamed and one deleted, keep their
// identities apart rather than one taking the other's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sorvi::scan {

// What a row remembers of its file's content, or what a file holds now. Two pictures
// are the same when their sizes are equal and: the row's hash equals the file's
// (photos); or, for a row without a hash, the media types are equal and the row's time
// speaks for the file's (same_file_time, row_freshness.h).
struct Picture {
  std::string media_type;
  std::optional<std::int64_t> size;
  std::optional<std::string> hash;  // a row's; a file's when already known (a rename tells)
  std::string time;                 // a file's time text, or a row's modified_at
};

// Where a row in question stands.
enum class RowPlace {
  kChanged,  // its path holds a file the row no longer describes
  kGone,     // nothing is at its path any more
  kMissing,  // its folder is gone too: moved while nobody watched, or on a drive away
  kWaiting,  // set aside earlier, waiting for its picture
};

struct RowSeen {
  std::int64_t id = 0;
  std::string path;  // where its file was (a waiting row's last path)
  std::string name;  // the last component of `path`
  Picture picture;
  bool holds_users = false;  // db/carried_rows.h
  RowPlace place = RowPlace::kGone;
  std::size_t file = 0;      // kChanged: the index of the file at its path
  // kGone, kChanged, kWaiting: whether it may wait for its picture; false when its wait
  // is over, or when the caller settles everything now.
  bool may_wait = true;
};

struct FileSeen {
  std::string path;
  std::string name;  // the last component of `path`
  Picture picture;   // its hash asked of HashOf when unknown
  // The row at its path when that row describes the file, with whether it holds the
  // user's; a changed row names its file through RowSeen::file instead.
  std::optional<std::int64_t> row;
  bool row_holds_users = false;
};

// The SHA-256 of file `index`; none when it cannot be read. Asked at most once per file,
// and only for files whose size is that of a row with a hash.
using HashOf = std::function<std::optional<std::string>(std::size_t index)>;

struct RowFate {
  enum class Kind {
    kStays,  // where it is: an edited file's row, or one missing with its folder
    kTakes,  // goes to `file`; a describing row there holds nothing of the user's and
             // goes, or (the row's own path only) gives the row what it holds and goes
    kJoins,  // gives what it holds of the user's to the row at `file`'s path and goes
    kWaits,  // is set aside (or stays so) until its picture appears or its wait ends
    kGoes,   // its picture is gone, and what the user gave it with it
  };
  Kind kind = Kind::kStays;
  std::size_t file = 0;  // kTakes, kJoins

  bool operator==(const RowFate&) const = default;
};

// The fate of each row of `rows`, in their order. A file is taken by one row at most;
// several rows may join one. A row joins the row of a file that another row of this
// decision takes.
std::vector<RowFate> decide_identities(std::span<const RowSeen> rows,
                                       std::span<const FileSeen> files, const HashOf& hash_of);

}  // namespace sorvi::scan
