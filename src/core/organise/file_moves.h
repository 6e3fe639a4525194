#pragma once
// The three file placements every operation is built from: moving a file, copying one,
// and finding a free name beside a taken one. None of them ever replaces what stands at
// a target: a taken target is reported as Placement::kTaken with nothing changed.
//
// A file that crosses to another file system, and every copy, is written under a
// temporary name beside its target, flushed to disk and only then renamed into place,
// so the target name never holds a partial file. The temporary name is the caller's
// (temporary_path_beside), so that a journal can name it before it exists.
//
// Free functions over the given FileSystem; they take no lock.

#include <cstddef>
#include <string_view>

#include "base/app_error.h"
#include "core/organise/file_system.h"

namespace sorvi::organise {

// The temporary name of step `step` of run `run_id` in the target's folder.
Path temporary_path_beside(const Path& target, std::string_view run_id, std::size_t step);

// Moves `source` to `target`, creating the target's missing folders first (their
// error comes back bare). A rename where possible; across file systems a copy through
// `temporary`, then the source is removed (a source that cannot be removed stays beside
// its copy, and the move still counts as done). Failures of the copy: "copy {} -> {}"
// (quoted source and target) over the cause; the source is then untouched and nothing
// is left at the target.
Result<Placement> move_file(FileSystem& fs, const Path& source, const Path& target,
                            const Path& temporary);

// Copies `source` into a new file at `target` through `temporary` (the target's folder
// must exist). Fails with the bare cause; nothing is left at the target.
Result<Placement> copy_file_new(FileSystem& fs, const Path& source, const Path& target,
                                const Path& temporary);

// The first of stem_1.ext ... stem_9999.ext beside `target` at which nothing stands
// (stem "file" when the name has no stem that is valid UTF-8; names cut to fit 255
// bytes). Fails when all are taken, or with the error of a look-up.
Result<Path> unique_destination_path(FileSystem& fs, const Path& target);

inline constexpr unsigned kMaxNameSuffix = 9999;

}  // namespace sorvi::organise
