#include "core/organise/sort_plan.h"

#include <string>
#include <unordered_set>

#include "base/context_messages.h"
#include "base/text.h"
#include "core/organise/path_names.h"
#include "core/organise/plan_records.h"

namespace sorvi::organise {

namespace {

using Path = std::filesystem::path;

// Gives the entries that share a target (two "IMG_0001.JPG" from different folders)
// targets of their own, so that the plan shows the names the files will get: the
// first keeps the name, the next take "_1", "_2"... as applying in the rename mode
// would. A file already at its target keeps it, and a name some entry renders for
// itself is never handed to another.
void give_distinct_targets(std::vector<SortPlanEntry>& entries) {
  std::unordered_set<std::string> rendered;
  std::unordered_set<std::string> taken;
  for (const SortPlanEntry& entry : entries) {
    rendered.insert(entry.to_path);
    if (entry.to_path == entry.from_path) taken.insert(entry.to_path);
  }
  for (SortPlanEntry& entry : entries) {
    if (entry.to_path == entry.from_path) continue;
    if (taken.insert(entry.to_path).second) continue;
    const Path target(entry.to_path);
    const std::string stem = target.stem().native();
    const std::string extension = target.extension().native();
    for (unsigned number = 1;; ++number) {
      const std::string candidate =
          (target.parent_path() / file_name_with_extension(stem, extension, "_" + std::to_string(number)))
              .native();
      if (rendered.contains(candidate) || !taken.insert(candidate).second) continue;
      entry.to_path = candidate;
      break;
    }
  }
}

}  // namespace

std::vector<SortTemplate> sort_template_presets() {
  return {
      {"date", "By date (YYYY / YYYY-MM / YYYY-MM-DD)", "{year}/{year}-{month}/{year}-{month}-{day}"},
      {"date_scene", "Year + first scene tag", "{year}/{scene}"},
      {"camera", "Camera model / date", "{camera}/{year}-{month}"},
      {"type", "Photos vs Videos", "{media_type}/{year}-{month}"},
      {"location", "GPS country / date (requires coords)", "{country}/{year}-{month}-{day}"},
  };
}

Result<std::vector<SortPlanEntry>> build_sort_plan(const std::vector<MediaItem>& items,
                                                   const PlanRequest& request,
                                                   const PersonNames& person_names,
                                                   std::int64_t now) {
  // A relative destination would depend on the program's working folder, and a blank
  // one would scatter files across it.
  if (Status clean = refuse_nul(request.destination); !clean) return fail(std::move(clean.error()));
  if (Status clean = refuse_nul(request.folder_pattern); !clean) return fail(std::move(clean.error()));
  if (!std::filesystem::path(request.destination).is_absolute()) {
    return fail("destination folder must be an absolute path: {}", debug_quote(request.destination));
  }
  const TemplateInputs inputs{request.folder_pattern, std::filesystem::path(request.destination),
                              request.file_name_pattern, request.album_folder, &person_names};
  std::vector<SortPlanEntry> entries;
  entries.reserve(items.size());
  for (const MediaItem& item : items) {
    if (Status clean = refuse_nul(item.file_path); !clean) {
      return fail(std::move(clean.error()).with_context(context_render_path(item.file_path)()));
    }
    entries.push_back({item.file_path, render_template_path(item, inputs, now).native(),
                       std::string(kCopyAction)});
  }
  give_distinct_targets(entries);
  return entries;
}

}  // namespace sorvi::organise
