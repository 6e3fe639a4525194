#pragma once
// Renames that follow one another within one batch of the watcher: a name corrected
// twice, two files swapped through a temporary name, a folder renamed and then a file
// inside it. By the time the batch settles the middle names no longer exist, so each
// rename is judged by where what it moved is at the end of the batch. Internal to the
// scan; pure.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvi::scan {

// For each rename (old path, new path), in the order they happened: the path at which
// what it moved ends the batch, its new path carried through every later rename of it
// or of a folder above it; none when a later rename put something else in its place.
std::vector<std::optional<std::string>> final_paths(
    const std::vector<std::pair<std::string, std::string>>& moves);

}  // namespace sorvi::scan
