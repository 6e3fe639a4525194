#include "core/organise/sort_plan.h"

#include "base/context_messages.h"
#include "base/text.h"
#include "core/organise/plan_records.h"

namespace sorvi::organise {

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
  return entries;
}

}  // namespace sorvi::organise
