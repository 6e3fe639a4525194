/*
 * Turns a MediaFilter into an SQL fragment and the values to bind to it. build_media_filter_sql
 * walks the fields in a fixed order; for each one that applies it claims parameter numbers from a
 * FilterBuilder and appends a condition. The small helpers decide whether a text field applies at
 * all. Numbers and values grow together, so a condition must use the numbers bind() returned and
 * never count for itself.
 */
#include "core/db/media_filter_sql.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/text.h"
#include "core/db/capture_day.h"
#include "core/db/face_conditions.h"
#include "core/db_engine/id_lists.h"

namespace sorvi::db {

namespace {

// The smallest score a scene label needs to count as present.
constexpr double kSmartLabelMinScore = 0.12;

// Collects conditions and values. The next number is the first parameter plus the count of values
// so far, which is what lets a caller go on numbering after the filter.
class FilterBuilder {
 public:
  explicit FilterBuilder(int first_parameter) : next_(first_parameter) {}

  // The number of the next parameter, claiming it for `value`.
  template <class T>
  int bind(T&& value) {
    // Starting at 3, the first bind returns 3 and its value sits at index 0, the second returns 4
    // and sits at index 1.
    out_.values.emplace_back(std::forward<T>(value));
    return next_++;
  }

  // Conditions are joined by bare ANDs, so one with an OR at its top level must bring its own
  // parentheses.
  void add(std::string condition) {
    out_.sql += " AND ";
    out_.sql += condition;
  }

  // Moves the result out, so call it once, at the end.
  FilterSql take() { return std::move(out_); }

 private:
  int next_;
  FilterSql out_;
};

// A text field that applies unless absent, empty or exactly "all" (untrimmed).
std::optional<std::string> choice(const std::optional<std::string>& value) {
  // Nothing is trimmed or folded: "All" or " all" counts as a real value and is compared with the
  // column.
  if (!value || value->empty() || *value == "all") return std::nullopt;
  return *value;
}

// A text field that applies when something is left after trimming; the trimmed text.
std::optional<std::string> trimmed(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const std::string_view text = trim(*value);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::vector<std::int64_t> filter_person_ids(const MediaFilter& filter) {
  if (!filter.person_ids.empty()) {
    std::vector<std::int64_t> ids = filter.person_ids;
    // Sorting brings repeats together for unique(): {5, 2, 5} becomes {2, 5}, so no person adds
    // the same condition twice.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
  }
  if (filter.person_id) return {*filter.person_id};
  return {};
}

std::vector<std::string> filter_capture_kinds(const std::vector<std::string>& kinds) {
  std::vector<std::string> kept;
  for (const std::string& kind : kinds) {
    const std::string_view text = trim(kind);
    if (!text.empty()) kept.emplace_back(text);
  }
  return kept;
}

FilterSql build_media_filter_sql(const MediaFilter& f, int first_parameter) {
  FilterBuilder b(first_parameter);
  // With first_parameter 1, media type "video", indoor_outdoor "all" and min_blur 0.3, the text
  // begins " AND media_type = ?1 AND (blur_score IS NOT NULL AND blur_score >= ?2)".
  if (auto v = choice(f.media_type)) b.add(fmt::format("media_type = ?{}", b.bind(*v)));
  if (auto v = choice(f.indoor_outdoor)) b.add(fmt::format("indoor_outdoor = ?{}", b.bind(*v)));
  if (f.min_blur) {
    b.add(fmt::format("(blur_score IS NOT NULL AND blur_score >= ?{})", b.bind(*f.min_blur)));
  }
  // An item without a score fails this bound and the lower one alike, so setting either hides
  // items not yet scored.
  if (f.max_blur) {
    b.add(fmt::format("(blur_score IS NOT NULL AND blur_score <= ?{})", b.bind(*f.max_blur)));
  }
  if (f.min_aesthetic) {
    b.add(fmt::format("(aesthetic_score IS NOT NULL AND aesthetic_score >= ?{})",
                      b.bind(*f.min_aesthetic)));
  }
  // Three states: unset adds nothing, while false asks for items without faces.
  if (f.has_people) {
    b.add(*f.has_people ? "(face_count IS NOT NULL AND face_count > 0)"
                        : "(face_count IS NULL OR face_count = 0)");
  }
  // Each person adds a condition of their own, so an item must show all of them, not just one.
  // Each takes two numbers: from ?1, persons 2 and 5 bind as 2, 2, 5, 5.
  for (std::int64_t person : filter_person_ids(f)) {
    const int by_face = b.bind(person);
    const int by_link = b.bind(person);
    b.add(fmt::format(
        "id IN (SELECT media_item_id FROM face_instances WHERE person_id = ?{} AND {} UNION "
        "SELECT media_item_id FROM media_people WHERE person_id = ?{})",
        by_face, kPlacedFaceSql, by_link));
  }
  if (auto v = trimmed(f.place_country)) {
    b.add(fmt::format("place_country = ?{} COLLATE NOCASE", b.bind(*v)));
  }
  if (auto v = trimmed(f.place_city)) {
    b.add(fmt::format("place_city = ?{} COLLATE NOCASE", b.bind(*v)));
  }
  // Both ends of the range are inclusive. SQLite's date() gives NULL for text it cannot parse, and
  // a comparison with NULL is not true, so such a bound matches no row.
  if (auto v = trimmed(f.captured_after)) {
    b.add(fmt::format("{} >= date(?{})", kCaptureDaySql, b.bind(*v)));
  }
  if (auto v = trimmed(f.captured_before)) {
    b.add(fmt::format("{} <= date(?{})", kCaptureDaySql, b.bind(*v)));
  }
  if (auto v = trimmed(f.user_tag)) {
    b.add(fmt::format(
        "id IN (SELECT DISTINCT media_id FROM tags WHERE tag_key = 'sorvi_user' AND "
        "tag_value = ?{})",
        b.bind(*v)));
  }
  if (auto v = trimmed(f.smart_label)) {
    const int label = b.bind(*v);
    // An element without a score counts as 0 and fails the 0.12 threshold; hand-set tags carry
    // 0.95 and pass.
    const int score = b.bind(kSmartLabelMinScore);
    // The instr() test only spares rows the JSON reading: a string equal to the label
    // appears in the text as it is unless something in the text is escaped, which takes
    // a backslash. The element's type comes from json_each itself: json_type() of a
    // string element's unquoted value fails the whole statement as malformed JSON.
    b.add(fmt::format(
        "(scene_tags IS NOT NULL AND (instr(scene_tags, '\\') > 0 OR instr(scene_tags, ?{0}) > 0) "
        "AND EXISTS (SELECT 1 FROM json_each(scene_tags) AS j WHERE j.type = 'object' AND "
        "json_extract(j.value, '$.label') = ?{0} AND "
        "CAST(COALESCE(json_extract(j.value, '$.score'), '0') AS REAL) >= ?{1}))",
        label, score));
  }
  if (f.is_protected) {
    b.add(*f.is_protected ? "(COALESCE(is_protected, 0) = 1)" : "(COALESCE(is_protected, 0) = 0)");
  }
  if (auto v = trimmed(f.curation_label)) b.add(fmt::format("curation_label = ?{}", b.bind(*v)));
  // This bound also restricts the result to videos; photos drop out whatever their size.
  if (f.min_video_size_bytes) {
    b.add(fmt::format(
        "(media_type = 'video' AND file_size IS NOT NULL AND file_size >= ?{})",
        b.bind(*f.min_video_size_bytes)));
  }
  if (f.min_duration_secs) {
    b.add(fmt::format("(duration_secs IS NOT NULL AND duration_secs >= ?{})",
                      b.bind(*f.min_duration_secs)));
  }
  if (auto v = trimmed(f.capture_kind)) b.add(fmt::format("capture_kind = ?{}", b.bind(*v)));
  // The condition is left out when no kind remains after trimming, so a list of blanks excludes
  // nothing.
  if (const std::vector<std::string> kinds = filter_capture_kinds(f.exclude_capture_kinds);
      !kinds.empty()) {
    std::vector<std::string> placeholders;
    for (const std::string& kind : kinds) placeholders.push_back(fmt::format("?{}", b.bind(kind)));
    b.add(fmt::format("capture_kind NOT IN ({})", fmt::join(placeholders, ", ")));
  }
  // Exactly 1000 ids still get a placeholder each; 1001 go as one JSON array. An empty list adds
  // no condition, so it means no restriction rather than no match.
  if (f.id_in.size() > kLongIdList) {
    b.add(fmt::format("id IN (SELECT value FROM json_each(?{}))", b.bind(json_id_array(f.id_in))));
  } else if (!f.id_in.empty()) {
    std::vector<std::string> placeholders;
    for (std::int64_t id : f.id_in) placeholders.push_back(fmt::format("?{}", b.bind(id)));
    b.add(fmt::format("id IN ({})", fmt::join(placeholders, ", ")));
  }
  return b.take();
}

}  // namespace sorvi::db
