#pragma once
// Whether a new library folder would make the scan catalogue files that a listed folder
// already reaches, under other paths.
//
// The walk spells each file as its root's text joined with the names below it
// (library_walker.h), and the catalogue keys rows by that text. Two roots that name
// the same folder, or one inside the other, therefore give one row per file only when
// they are spelled alike: the inner one's text is the outer one's text, a separator and
// then the very names of the folders between them. "/x/lib" with "/x/lib/sub" is fine;
// "/x/lib" with "/x/lib/../lib", "/x/./lib", a symbolic link to it, "/x/lib//sub" or a
// link inside it is not: each file would get a row per spelling, and the duplicate
// finder would take the copies for duplicates of one another. One folder is listed
// once, under one text: "/x/lib/" beside "/x/lib" would give the same rows, and
// removing either with its media would take the rows of the other.
//
// Folders are compared as the file system resolves them (absolute, symbolic links, "."
// and ".." resolved; a missing tail is taken as written). Reads the file system; safe
// from any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sorvi::scan {

enum class RootOverlap {
  kSameFolder,  // both name one folder
  kInside,      // the new folder lies inside the listed one
  kAround,      // the listed folder lies inside the new one
};

struct RootConflict {
  std::string listed;  // the listed root's text
  RootOverlap overlap;
};

// The first listed root (in the given order) that `candidate` overlaps without being
// spelled alike; none when the candidate may be added. A candidate equal to a listed
// text, and empty texts (the walk takes nothing from them), never conflict.
std::optional<RootConflict> find_root_conflict(std::string_view candidate,
                                               std::span<const std::string> listed);

// The text under which the walk and the watcher catalogue the file at `path`, so that a
// file named another way ("/x/lib//a.jpg", "/x/lib/./a.jpg", through a link to a folder)
// keeps its one row: the first listed root whose folder holds the file's folder (both
// resolved), its text joined with the names below it and the file's own name. A file
// outside every root keeps its path, without repeated separators and "." components.
std::string library_spelling(std::string_view path, std::span<const std::string> roots);

}  // namespace sorvi::scan
