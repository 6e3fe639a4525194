#include "core/organise/file_moves.h"

#include <fmt/format.h>

#include "base/context_messages.h"
#include "base/text.h"
#include "core/organise/path_names.h"

namespace sorvi::organise {

namespace {

// Removes a temporary file we created. A failure leaves it for the journal's clean-up.
void discard(FileSystem& fs, const Path& temporary) { (void)fs.remove_file(temporary); }

Result<Placement> rename_into_place(FileSystem& fs, const Path& temporary, const Path& target) {
  Result<Placement> renamed = fs.rename_new(temporary, target);
  if (!renamed || *renamed != Placement::kDone) discard(fs, temporary);
  if (!renamed) return renamed;
  if (*renamed == Placement::kOtherDevice) {
    return fail("{} and {} lie on different file systems", display_path(temporary),
                display_path(target));
  }
  return renamed;
}

}  // namespace

Path temporary_path_beside(const Path& target, std::string_view run_id, std::size_t step) {
  return target.parent_path() / fmt::format(".sorvi-{}-{}.part", run_id, step);
}

Result<Placement> copy_file_new(FileSystem& fs, const Path& source, const Path& target,
                                const Path& temporary) {
  Result<Placement> copied = fs.copy_new(source, temporary);
  if (!copied) return copied;
  if (*copied == Placement::kTaken) {
    return fail("temporary file {} is in the way", display_path(temporary));
  }
  return rename_into_place(fs, temporary, target);
}

Result<Placement> move_file(FileSystem& fs, const Path& source, const Path& target,
                            const Path& temporary) {
  if (target.has_parent_path()) {
    if (Status made = fs.make_folders(target.parent_path()); !made) {
      return fail(std::move(made.error()));
    }
  }
  Result<Placement> renamed = fs.rename_new(source, target);
  if (!renamed || *renamed != Placement::kOtherDevice) return renamed;
  Result<Placement> copied = add_context(copy_file_new(fs, source, target, temporary),
                                         context_copy_file(source, target));
  if (!copied || *copied != Placement::kDone) return copied;
  // The copy is complete and in place; a source that cannot be removed stays as a
  // second copy rather than failing a move whose file already arrived.
  (void)fs.remove_file(source);
  return Placement::kDone;
}

Result<Path> unique_destination_path(FileSystem& fs, const Path& target) {
  const Path folder = target.has_parent_path() ? target.parent_path() : Path(".");
  const std::string stem = target.stem().native();
  const std::string extension = target.extension().native();
  const std::string usable_stem = !stem.empty() && is_valid_utf8(stem) ? stem : "file";
  const std::string usable_extension = is_valid_utf8(extension) ? extension : "";
  for (unsigned number = 1; number <= kMaxNameSuffix; ++number) {
    const Path candidate =
        folder / file_name_with_extension(usable_stem, usable_extension, "_" + std::to_string(number));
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
