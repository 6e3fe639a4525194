#pragma once
// Names for placing files: the temporary name a step writes under before its file is
// renamed into place, and the free name beside a taken one.
//
// Free functions over the given FileSystem; they take no lock.

#include <cstddef>
#include <functional>
#include <string_view>

#include "base/app_error.h"
#include "core/organise/file_system.h"

namespace sorvi::organise {

// The temporary name of step `step` of run `run_id` in the target's folder.
Path temporary_path_beside(const Path& target, std::string_view run_id, std::size_t step);

// The first of stem_1.ext ... stem_9999.ext beside `target` at which nothing stands
// and that `reserved` (names promised to steps not yet carried out) does not hold
// (stem "file" when the name has no stem that is valid UTF-8; names cut to fit 255
// bytes). Fails when all are taken, or with the error of a look-up.
Result<Path> unique_destination_path(FileSystem& fs, const Path& target,
                                     const std::function<bool(const Path&)>& reserved = {});

inline constexpr unsigned kMaxNameSuffix = 9999;

}  // namespace sorvi::organise
