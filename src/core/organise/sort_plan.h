#pragma once
// Sort plans: for a page of catalogue items, where each file would be copied under a
// destination folder by a folder pattern (path_template.h); and the five built-in
// patterns. Building a plan reads no file. Free functions; safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/organise/path_template.h"
#include "records/media_item.h"
#include "records/organise_records.h"
#include "records/plan_entry.h"

namespace sorvi::organise {

// "date", "date_scene", "camera", "type" and "location", in that order.
std::vector<SortTemplate> sort_template_presets();

struct PlanRequest {
  std::string folder_pattern;
  std::string destination;  // must be an absolute path
  std::optional<std::string> file_name_pattern;
  std::optional<std::string> album_folder;
};

// One entry per item, in item order: {the item's file_path, its rendered target,
// "copy"}. Items that render the same target get distinct ones: the first keeps it,
// the others take the name with "_1", "_2"... before the extension (skipping names
// another item renders); an item may get its own path, which it keeps. Fails,
// with nothing built, for a destination that is blank or not absolute, a pattern or
// destination holding a NUL character ("destination folder ...", "path contains a NUL
// character: ..."), or an item whose path holds one ("render path for {}" over it).
// `now` (Unix seconds) dates the items without a capture time.
Result<std::vector<SortPlanEntry>> build_sort_plan(const std::vector<MediaItem>& items,
                                                   const PlanRequest& request,
                                                   const PersonNames& person_names,
                                                   std::int64_t now);

}  // namespace sorvi::organise
