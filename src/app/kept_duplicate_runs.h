#pragma once
// The duplicate analysis's runs kept between starts in the data directory's
// "duplicate-runs" folder (analysis/kept_duplicate_groups.h), named by the running
// program's build so that a run grouped by another build is never taken.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/analysis/kept_duplicate_groups.h"

namespace sorvi::app {

// The running program's build as its file's size and modification time: a program built
// or installed again reads as another. None when its file cannot be looked at.
std::optional<std::string> running_program_build();

// The kept runs of the catalogue in `data_dir`: on disk as above, or in memory only when
// the program's build cannot be told.
std::shared_ptr<analysis::KeptDuplicateGroups> kept_duplicate_runs(
    const std::filesystem::path& data_dir);

}  // namespace sorvi::app
