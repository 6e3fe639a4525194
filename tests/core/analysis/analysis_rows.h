#pragma once
// Test helpers: media rows with only the fields a test sets, hashes with detail, a
// second look the test decides, and the ids of groups.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/analysis/grouping.h"
#include "core/analysis/media_row.h"
#include "core/analysis/second_look.h"
#include "records/media_item.h"

namespace sorvi::analysis::testing {

using Ids = std::vector<std::int64_t>;

// A camera photo's row made the way the catalogue's rows are, from a media item.
inline MediaRow photo_row(std::int64_t id, std::optional<std::string> phash = std::nullopt,
                          std::optional<std::string> captured_at = std::nullopt) {
  MediaItem item;
  item.id = id;
  item.media_type = "photo";
  item.camera_model = "Pixel 7";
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

// A difference hash with detail, and hashes at chosen distances from it: `with_detail(v)`
// lies popcount(v) bits from with_detail(0) and keeps 32 bits set as long as v leaves
// the pattern's balance alone (any v of whole bytes does).
inline constexpr std::uint64_t kDetailPattern = 0x5a5a'5a5a'5a5a'5a5a;
inline std::string with_detail(std::uint64_t bits) {
  return fmt::format("{:016x}", bits ^ kDetailPattern);
}

// A second look that finds two rows alike, or copies, when the test gave them the same
// kind (kind 0: no look at all), and the same on the strict look when it gave them the
// same strict kind (none by default); it keeps the rows it was asked to prepare, batch
// by batch.
// Being asked about a row it was not prepared for fails the test.
class KindLooks final : public SecondLook {
 public:
  explicit KindLooks(
      std::function<int(std::size_t)> kind = [](std::size_t) { return 1; },
      std::function<int(std::size_t)> strict_kind = [](std::size_t) { return 0; })
      : kind_(std::move(kind)), strict_kind_(std::move(strict_kind)) {}

  Status prepare(std::span<const std::size_t> rows) override {
    batches.emplace_back(rows.begin(), rows.end());
    return {};
  }

  bool alike(std::size_t a, std::size_t b, Scrutiny scrutiny) const override {
    const std::vector<std::size_t>& batch = batches.back();
    if (std::find(batch.begin(), batch.end(), a) == batch.end() ||
        std::find(batch.begin(), batch.end(), b) == batch.end()) {
      ADD_FAILURE() << "asked about rows " << a << " and " << b << " unprepared";
    }
    const std::function<int(std::size_t)>& kind =
        scrutiny == Scrutiny::kStrict ? strict_kind_ : kind_;
    return kind(a) != 0 && kind(a) == kind(b);
  }

  bool colourless(std::size_t row) const override { return grey.contains(row); }

  // The rows whose pictures have no colour.
  std::set<std::size_t> grey;

  std::vector<std::vector<std::size_t>> batches;

 private:
  std::function<int(std::size_t)> kind_;
  std::function<int(std::size_t)> strict_kind_;
};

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
