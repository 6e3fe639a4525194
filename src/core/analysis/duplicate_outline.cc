/*
 * Builds one outline per group in a single pass over the groups and their items, leaving the input
 * unchanged; a group without items still yields an outline.
 */
#include "core/analysis/duplicate_outline.h"

#include <utility>

namespace sorvi::analysis {

std::vector<DuplicateOutline> outline_of(const std::vector<DuplicateGroup>& groups) {
  std::vector<DuplicateOutline> outlines;
  outlines.reserve(groups.size());
  for (const DuplicateGroup& group : groups) {
    DuplicateOutline outline{.id = group.id,
                             .items = {},
                             .best_id = group.best_id,
                             .reason = group.reason,
                             .confidence = group.confidence};
    outline.items.reserve(group.items.size());
    for (const MediaItem& item : group.items) {
      // No item is skipped, so best_id names a listed member whenever it did in the group.
      outline.items.push_back(
          {.id = item.id, .file_size = item.file_size, .is_protected = item.is_protected});
    }
    outlines.push_back(std::move(outline));
  }
  return outlines;
}

}  // namespace sorvi::analysis
