#pragma once
// What the program keeps of its work between starts in the data directory, named by the
// running program's build so that work done by another build is never taken: the
// duplicate analysis's runs in its "duplicate-runs" folder
// (analysis/kept_duplicate_groups.h) and the people overview's groups of unnamed faces
// in its "face-groups.kept" file (ai/face_grouping_memory.h).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/ai/face_grouping_memory.h"
#include "core/analysis/kept_duplicate_groups.h"

namespace sorvi::app {

// The running program's build as its file's size and modification time: a program built
// or installed again reads as another. None when its file cannot be looked at.
std::optional<std::string> running_program_build();

// The kept runs of the catalogue in `data_dir`: on disk as above, or in memory only when
// the program's build cannot be told.
std::shared_ptr<analysis::KeptDuplicateGroups> kept_duplicate_runs(
    const std::filesystem::path& data_dir);

// The kept face groups of the catalogue in `data_dir`, likewise.
std::shared_ptr<ai::FaceGroupingMemory> kept_face_groups(const std::filesystem::path& data_dir);

}  // namespace sorvi::app
