/*
 * Opens the stores of duplicate runs and face groups, each tied to a path in the data directory
 * and the running program's build text. When that text cannot be had, both are made without a
 * path.
 */
#include "app/kept_between_starts.h"

#include <sys/stat.h>

#include <fmt/format.h>

namespace sorvi::app {

std::optional<std::string> running_program_build() {
  struct stat program {};
  if (::stat("/proc/self/exe", &program) != 0) return std::nullopt;
  // A size of 1200 bytes modified at 5 s and 42 ns gives "1200-5.000000042"; the nanoseconds are
  // padded to nine digits.
  return fmt::format("{}-{}.{:09}", program.st_size, program.st_mtim.tv_sec,
                     program.st_mtim.tv_nsec);
}

std::shared_ptr<analysis::KeptDuplicateGroups> kept_duplicate_runs(
    const std::filesystem::path& data_dir) {
  std::optional<std::string> build = running_program_build();
  if (!build) return std::make_shared<analysis::KeptDuplicateGroups>();
  return std::make_shared<analysis::KeptDuplicateGroups>(
      analysis::KeptRunsOnDisk{data_dir / "duplicate-runs", std::move(*build)});
}

std::shared_ptr<ai::FaceGroupingMemory> kept_face_groups(const std::filesystem::path& data_dir) {
  std::optional<std::string> build = running_program_build();
  if (!build) return std::make_shared<ai::FaceGroupingMemory>();
  return std::make_shared<ai::FaceGroupingMemory>(
      ai::FaceGroupsOnDisk{data_dir / "face-groups.kept", std::move(*build)});
}

}  // namespace sorvi::app
