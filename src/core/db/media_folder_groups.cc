// media_folder_groups (grid_queries.h): the folders view's groups, each counted and
// with the thumbnails of its first items in list order.

#include <algorithm>
#include <optional>
#include <string>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/db_engine/folder_groups.h"
#include "core/db/grid_queries.h"
#include "core/db_engine/id_lists.h"
#include "core/db/library_roots.h"
#include "core/db/media_columns.h"
#include "core/db/media_filter_sql.h"
#include "core/db/query_text.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

namespace {

// The most thumbnails a folder tile shows.
constexpr std::size_t kFolderThumbnails = 4;

// A row's place in list order: rows without a sort value last whatever the direction,
// then by the value (numbers before texts, texts byte by byte, as SQLite orders them),
// ties by ascending id. `Text` is a view for the row being read, a string for one kept.
template <class Text>
struct RankedRow {
  std::int64_t id = 0;
  bool missing = false;
  bool text = false;
  double number = 0;
  Text letters;

  template <class Other>
  bool before(const RankedRow<Other>& other, bool ascending) const {
    if (missing != other.missing) return other.missing;
    if (!missing) {
      int order = 0;
      if (text != other.text) order = text ? 1 : -1;
      else if (text) order = std::string_view(letters).compare(std::string_view(other.letters));
      else order = number < other.number ? -1 : number > other.number ? 1 : 0;
      if (order != 0) return ascending ? order < 0 : order > 0;
    }
    return id < other.id;
  }
};
using ReadRow = RankedRow<std::string_view>;  // valid until the statement steps
using KeptRow = RankedRow<std::string>;

// Reads the id (column 0) and the sort value (column 2) of the current row.
Result<ReadRow> read_ranked(const Statement& statement) {
  ReadRow row;
  Result<std::int64_t> id = statement.column_int(0);
  if (!id) return fail(std::move(id.error()));
  row.id = *id;
  switch (statement.column_type(2)) {
    case Statement::Type::kNull: row.missing = true; break;
    case Statement::Type::kInteger:
    case Statement::Type::kReal: {
      Result<double> number = statement.column_real(2);
      if (!number) return fail(std::move(number.error()));
      row.number = *number;
      break;
    }
    default:
      // Compared byte by byte, as SQLite orders texts; never shown.
      row.text = true;
      row.letters = statement.column_bytes(2);
  }
  return row;
}

struct Group {
  std::int64_t count = 0;
  std::vector<KeptRow> first;  // at most kFolderThumbnails, in list order
};

void offer(Group& group, const ReadRow& row, bool ascending) {
  if (group.first.size() == kFolderThumbnails && !row.before(group.first.back(), ascending)) {
    return;
  }
  const auto at = std::ranges::find_if(
      group.first, [&](const KeptRow& kept) { return row.before(kept, ascending); });
  group.first.insert(at, KeptRow{row.id, row.missing, row.text, row.number, std::string(row.letters)});
  if (group.first.size() > kFolderThumbnails) group.first.pop_back();
}

// Hashing a text and a view of one alike, so that a label made in a reused buffer finds
// its group without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// True when the folder index holds every column the read needs: the capture-time sort
// and conditions on the media type and capture kinds alone.
bool folder_index_answers(const MediaFilter& filter, std::string_view sort_column) {
  if (sort_column != "captured_at") return false;
  MediaFilter rest = filter;
  rest.media_type.reset();
  rest.capture_kind.reset();
  rest.exclude_capture_kinds.clear();
  return build_media_filter_sql(rest, 1).sql.empty();
}

// Where the walk of media_folder_labels goes on after a row of this path: past the
// range of its group's segment when every path of that range belongs to the group,
// else just past the path itself (a NUL byte sorts after it and before anything longer).
std::string next_group_start(const std::string& path, const FolderGroupPart& part,
                             std::span<const std::string> prefixes) {
  std::string after = path;
  after.push_back('\0');
  if (!part.root) return after;
  const std::string folder = fmt::format("{}/{}", prefixes[*part.root], part.segment);
  const std::string below = folder + "/";
  if (!path.starts_with(below)) return after;
  // A library folder within the range takes the paths below it, or those of a
  // library folder named before; the range is then walked row by row.
  for (std::size_t i = 0; i < prefixes.size(); ++i) {
    if (i != *part.root && (prefixes[i] == folder || prefixes[i].starts_with(below))) return after;
  }
  // "0" is the character after "/".
  return folder + "0";
}

// The thumbnail paths of the given items, by id.
Result<std::unordered_map<std::int64_t, std::optional<std::string>>> thumbnails_of(
    Connection& connection, const std::vector<std::int64_t>& ids) {
  std::unordered_map<std::int64_t, std::optional<std::string>> thumbnails;
  if (ids.empty()) return thumbnails;
  Result<Statement> statement = connection.query(
      "SELECT id, data_file(thumbnail_path) FROM media_items WHERE id IN "
      "(SELECT value FROM json_each(?1))",
      json_id_array(ids));
  if (!statement) return fail(std::move(statement.error()));
  for (;;) {
    Result<bool> row = statement->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return thumbnails;
    Result<std::int64_t> id = statement->column_int(0);
    if (!id) return fail(std::move(id.error()));
    Result<std::optional<std::string>> path = statement->column_optional_text(1);
    if (!path) return fail(std::move(path.error()));
    thumbnails[*id] = std::move(*path);
  }
}

// The groups being counted: each row read counts towards its group, and each group
// keeps its first rows in list order.
class GroupCounter {
 public:
  GroupCounter(std::span<const std::string> prefixes, bool ascending,
               const std::unordered_set<std::string, TextHash, std::equal_to<>>* wanted)
      : prefixes_(prefixes), ascending_(ascending), wanted_(wanted) {}

  // Reads every row of the statement (id, file_path, sort value), left reset.
  Status read(Statement& statement) {
    for (;;) {
      Result<bool> stepped = statement.step();
      if (!stepped) return fail(std::move(stepped.error()));
      if (!*stepped) break;
      // The path is checked as text only where it names a group that is shown; the rows
      // of the group before it share the part it was named from.
      const std::string_view path = statement.column_bytes(1);
      const FolderGroupPart part = folder_group_part(path, prefixes_);
      if (!named_ || part.root != last_root_ || part.segment != last_segment_) {
        if (Result<std::string_view> text = statement.column_text_view(1); !text) {
          return fail(std::move(text.error()));
        }
        label_ = folder_group_label(part, prefixes_);
        named_ = true;
        last_root_ = part.root;
        last_segment_.assign(part.segment);
        last_ = nullptr;
        if (wanted_ == nullptr || wanted_->contains(std::string_view(label_))) {
          auto found = groups_.find(std::string_view(label_));
          if (found == groups_.end()) found = groups_.emplace(label_, Group{}).first;
          last_ = &found->second;
        }
      }
      if (last_ == nullptr) continue;
      last_->count += 1;
      Result<ReadRow> row = read_ranked(statement);
      if (!row) return fail(std::move(row.error()));
      offer(*last_, *row, ascending_);
    }
    statement.reset();
    return {};
  }

  // The groups counted, with the thumbnails of their first rows.
  Result<std::vector<MediaFolderGroup>> finish(Connection& connection) {
    std::vector<std::int64_t> shown;
    for (const auto& [_, group] : groups_) {
      for (const KeptRow& first : group.first) shown.push_back(first.id);
    }
    Result<std::unordered_map<std::int64_t, std::optional<std::string>>> thumbnails =
        thumbnails_of(connection, shown);
    if (!thumbnails) return fail(std::move(thumbnails.error()));
    std::vector<MediaFolderGroup> result;
    result.reserve(groups_.size());
    for (auto& [name, group] : groups_) {
      MediaFolderGroup& out =
          result.emplace_back(MediaFolderGroup{.label = name, .count = group.count});
      for (const KeptRow& first : group.first) out.thumbnails.push_back((*thumbnails)[first.id]);
    }
    return result;
  }

 private:
  std::span<const std::string> prefixes_;
  bool ascending_;
  const std::unordered_set<std::string, TextHash, std::equal_to<>>* wanted_;
  std::unordered_map<std::string, Group, TextHash, std::equal_to<>> groups_;
  std::string label_;
  std::string last_segment_;  // the part of the last row's group, kept past its row
  std::optional<std::size_t> last_root_;
  bool named_ = false;
  Group* last_ = nullptr;  // the last row's group; null when it is not wanted
};

// The ranges of paths that hold every path of these groups, sorted and joined where
// they meet, as [from, to) in SQLite's byte order. A label that names no library folder
// adds none: its paths lie anywhere.
std::vector<std::pair<std::string, std::string>> ranges_of(
    const std::vector<std::string>& labels, std::span<const std::string> prefixes) {
  std::vector<std::pair<std::string, std::string>> ranges;
  for (const std::string& label : labels) {
    FolderPathRanges found = folder_path_ranges(label, prefixes);
    std::ranges::move(found.ranges, std::back_inserter(ranges));
    // Only the path itself lies between it and the path with a \x01 after it.
    for (std::string& path : found.paths) ranges.emplace_back(path, path + '\x01');
  }
  std::ranges::sort(ranges);
  std::vector<std::pair<std::string, std::string>> joined;
  for (auto& range : ranges) {
    if (!joined.empty() && range.first <= joined.back().second) {
      joined.back().second = std::max(joined.back().second, range.second);
    } else {
      joined.push_back(std::move(range));
    }
  }
  return joined;
}

}  // namespace

Result<std::vector<MediaFolderGroup>> media_folder_groups(CatalogDb& db, const MediaFilter& filter,
                                                          std::string_view sort_key,
                                                          bool ascending) {
  Result<std::vector<std::string>> roots = list_library_roots(db);
  if (!roots) return fail(std::move(roots.error()));
  const std::vector<std::string> prefixes = folder_prefixes(*roots);
  const std::string_view sort_column = media_sort_column(sort_key);
  FilterSql conditions = build_media_filter_sql(filter, 1);
  // One pass over the matching rows. The usual view (the capture-time sort, the personal
  // view's capture kinds) reads the folder index, a tenth of the size of the rows, in
  // path order, so that a group's rows come one after another; any other reads the
  // table in the order it keeps its rows, straight through the file (sorting them first
  // would read it row by row all over).
  const bool from_index = folder_index_answers(filter, sort_column);
  const BuiltQuery query{
      fmt::format("SELECT id, file_path, {} FROM media_items{} WHERE 1=1{}", sort_column,
                  from_index ? " INDEXED BY idx_media_folder_rows" : "", conditions.sql),
      std::move(conditions.values)};
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, query);
  if (!statement) return fail(std::move(statement.error()));
  GroupCounter counter(prefixes, ascending, nullptr);
  if (Status read = counter.read(*statement); !read) return fail(std::move(read.error()));
  return counter.finish(*connection);
}

Result<std::vector<MediaFolderGroup>> media_folder_groups_named(
    CatalogDb& db, const MediaFilter& filter, std::string_view sort_key, bool ascending,
    const std::vector<std::string>& labels) {
  Result<std::vector<std::string>> roots = list_library_roots(db);
  if (!roots) return fail(std::move(roots.error()));
  const std::vector<std::string> prefixes = folder_prefixes(*roots);
  const std::vector<std::pair<std::string, std::string>> ranges = ranges_of(labels, prefixes);
  // The groups' paths are read range by range from the path index; rows of other groups
  // that share a range (a library folder inside another) are passed over.
  FilterSql conditions = build_media_filter_sql(filter, 3);
  BuiltQuery query{fmt::format("SELECT id, file_path, {} FROM media_items INDEXED BY "
                               "idx_media_folder_rows WHERE file_path >= ?1 AND file_path < ?2{}",
                               media_sort_column(sort_key), conditions.sql),
                   {}};
  const std::unordered_set<std::string, TextHash, std::equal_to<>> wanted(labels.begin(),
                                                                          labels.end());
  GroupCounter counter(prefixes, ascending, &wanted);
  auto connection = db.lock();
  for (const auto& [from, to] : ranges) {
    query.values = {SqlValue(from), SqlValue(to)};
    query.values.insert(query.values.end(), conditions.values.begin(), conditions.values.end());
    Result<Statement> statement = prepare_query(*connection, query);
    if (!statement) return fail(std::move(statement.error()));
    if (Status read = counter.read(*statement); !read) return fail(std::move(read.error()));
  }
  return counter.finish(*connection);
}

Result<std::vector<std::string>> media_folder_labels(CatalogDb& db, const MediaFilter& filter) {
  if (!folder_index_answers(filter, "captured_at")) {
    // Conditions the path index does not hold would be tested row by row all over the
    // file; the one pass of the whole count reads the table straight through instead.
    Result<std::vector<MediaFolderGroup>> groups =
        media_folder_groups(db, filter, "captured_at", false);
    if (!groups) return fail(std::move(groups.error()));
    std::vector<std::string> labels;
    for (MediaFolderGroup& group : *groups) labels.push_back(std::move(group.label));
    return labels;
  }
  Result<std::vector<std::string>> roots = list_library_roots(db);
  if (!roots) return fail(std::move(roots.error()));
  const std::vector<std::string> prefixes = folder_prefixes(*roots);
  // Walks the path index from group to group: the first matching row at or after a
  // path names its group, and a group of a library folder's segment is stepped over as
  // one range of paths, found again at its end. A row outside every library folder, or
  // one whose range holds another library folder, is stepped over alone.
  FilterSql conditions = build_media_filter_sql(filter, 2);
  BuiltQuery query{fmt::format("SELECT file_path FROM media_items INDEXED BY idx_media_folder_rows "
                               "WHERE file_path >= ?1{} ORDER BY file_path LIMIT 1",
                               conditions.sql),
                   {}};
  std::unordered_set<std::string, TextHash, std::equal_to<>> seen;
  std::vector<std::string> labels;
  std::string from;
  auto connection = db.lock();
  for (;;) {
    query.values = {SqlValue(from)};
    query.values.insert(query.values.end(), conditions.values.begin(), conditions.values.end());
    Result<Statement> statement = prepare_query(*connection, query);
    if (!statement) return fail(std::move(statement.error()));
    Result<bool> stepped = statement->step();
    if (!stepped) return fail(std::move(stepped.error()));
    if (!*stepped) break;
    Result<std::string> path = statement->column_text(0);
    if (!path) return fail(std::move(path.error()));
    statement->reset();
    const FolderGroupPart part = folder_group_part(*path, prefixes);
    std::string label = folder_group_label(part, prefixes);
    if (!seen.contains(std::string_view(label))) {
      seen.insert(label);
      labels.push_back(std::move(label));
    }
    from = next_group_start(*path, part, prefixes);
  }
  return labels;
}

}  // namespace sorvi::db
