/*
 * Builds candidate paths in the target's own folder and creates nothing there. A free name is only
 * free when looked at, so the later placement must still cope with finding it taken.
 */
#include "core/organise/file_moves.h"

#include <fmt/format.h>

#include "base/text.h"
#include "core/organise/path_names.h"

namespace sorvi::organise {

// Run r1, step 3 and target /a/b.jpg give /a/.sorvi-r1-3.part; steps of one run need distinct
// numbers to avoid sharing a name.
Path temporary_path_beside(const Path& target, std::string_view run_id, std::size_t step) {
  return target.parent_path() / fmt::format(".sorvi-{}-{}.part", run_id, step);
}

Result<Path> unique_destination_path(FileSystem& fs, const Path& target,
                                     const std::function<bool(const Path&)>& reserved) {
  const Path folder = target.has_parent_path() ? target.parent_path() : Path(".");
  const std::string stem = target.stem().native();
  const std::string extension = target.extension().native();
  const std::string usable_stem = !stem.empty() && is_valid_utf8(stem) ? stem : "file";
  const std::string usable_extension = is_valid_utf8(extension) ? extension : "";
  // The target's own name is not tried: for photo.jpg with photo_1.jpg taken, the answer is
  // photo_2.jpg.
  for (unsigned number = 1; number <= kMaxNameSuffix; ++number) {
    const Path candidate = folder / file_name_with_extension(usable_stem, usable_extension,
                                                             "_" + std::to_string(number));
    // A promised name is not on disk yet, so look alone would call it free.
    if (reserved && reserved(candidate)) continue;
    Result<std::optional<Entry>> standing = fs.look(candidate);
    if (!standing) return fail(std::move(standing.error()));
    if (!*standing) return candidate;
  }
  return fail("no free name beside {}: {} to {} are all taken", display_path(target),
              file_name_with_extension(usable_stem, usable_extension, "_1"),
              file_name_with_extension(usable_stem, usable_extension,
                                       "_" + std::to_string(kMaxNameSuffix)));
}

}  // namespace sorvi::organise
