#pragma once
// Test helpers: media rows with only the fields a test sets, and the ids of groups.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis/grouping.h"
#include "core/analysis/media_row.h"
#include "records/media_item.h"

namespace sorvi::analysis::testing {

using Ids = std::vector<std::int64_t>;

// A photo row made the way the catalogue's rows are, from a media item.
inline MediaRow photo_row(std::int64_t id, std::optional<std::string> phash = std::nullopt,
                          std::optional<std::string> captured_at = std::nullopt) {
  MediaItem item;
  item.id = id;
  item.media_type = "photo";
  item.phash = std::move(phash);
  item.captured_at = std::move(captured_at);
  return media_row_of(item);
}

// A photo row with what quality and highlight scores read.
inline MediaRow scored_row(std::optional<std::int32_t> width, std::optional<std::int32_t> height,
                           std::optional<double> blur, std::optional<std::int32_t> faces,
                           std::optional<double> aesthetic = std::nullopt) {
  MediaRow row = photo_row(1);
  row.width = width;
  row.height = height;
  row.blur_score = blur;
  row.face_count = faces;
  row.aesthetic_score = aesthetic;
  return row;
}

// The member ids of each group, and the best member's id, in group order.
struct GroupIds {
  Ids members;
  std::int64_t best = 0;
  friend bool operator==(const GroupIds&, const GroupIds&) = default;
  friend std::ostream& operator<<(std::ostream& out, const GroupIds& group) {
    out << "{";
    for (std::int64_t id : group.members) out << id << " ";
    return out << "best " << group.best << "}";
  }
};

inline std::vector<GroupIds> ids_of(const std::vector<MediaRow>& rows,
                                    const std::vector<RowGroup>& groups) {
  std::vector<GroupIds> out;
  for (const RowGroup& group : groups) {
    GroupIds ids;
    for (std::size_t member : group.members) ids.members.push_back(rows[member].id);
    ids.best = rows[group.best].id;
    out.push_back(ids);
  }
  return out;
}

}  // namespace sorvi::analysis::testing
