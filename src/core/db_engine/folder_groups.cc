#include "core/db_engine/folder_groups.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "base/json_codec.h"
#include "base/json_writer.h"
#include "base/text.h"

namespace sorvi::db {

namespace {

// The group of paths of a single segment.
constexpr std::string_view kTopLabel = "Library";

// The segments of a path between slashes, empty ones left out.
std::vector<std::string_view> segments_of(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) segments.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return segments;
}

// A folder's own name: its last segment, or the whole text when it has none.
std::string_view last_segment(std::string_view prefix) {
  const std::vector<std::string_view> segments = segments_of(prefix);
  return segments.empty() ? prefix : segments.back();
}

// The roots argument read into prefixes; none when it is not a JSON array of texts.
std::optional<std::vector<std::string>> prefixes_from_json(std::string_view text) {
  Result<Json> json = parse_json_text(text);
  if (!json || !json->is_array()) return std::nullopt;
  std::vector<std::string> roots;
  for (const Json& root : *json) {
    if (!root.is_string()) return std::nullopt;
    roots.push_back(root.get_ref<const std::string&>());
  }
  return folder_prefixes(roots);
}

void delete_prefixes(void* prefixes) { delete static_cast<std::vector<std::string>*>(prefixes); }

std::string_view value_text(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  if (!text) return {};
  return {reinterpret_cast<const char*>(text),
          static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

// sorvi_folder_group(path, roots). The prefixes made of the roots are kept with the
// statement while the roots argument stays the same (a bound or constant value), so a
// query over many rows reads them once. No exception may leave this callback.
void folder_group_sql(sqlite3_context* context, int, sqlite3_value** arguments) noexcept {
  try {
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
      sqlite3_result_null(context);
      return;
    }
    std::unique_ptr<std::vector<std::string>> parsed;
    const auto* prefixes =
        static_cast<const std::vector<std::string>*>(sqlite3_get_auxdata(context, 1));
    if (!prefixes) {
      std::optional<std::vector<std::string>> read = prefixes_from_json(value_text(arguments[1]));
      if (!read) {
        sqlite3_result_error(context, "sorvi_folder_group: roots must be a JSON array of texts",
                             -1);
        return;
      }
      parsed = std::make_unique<std::vector<std::string>>(std::move(*read));
      prefixes = parsed.get();
    }
    const std::string label = folder_group_label(value_text(arguments[0]), *prefixes);
    sqlite3_result_text(context, label.data(), static_cast<int>(label.size()), SQLITE_TRANSIENT);
    // Handed over last: SQLite may free the prefixes at once when it cannot keep them.
    if (parsed) sqlite3_set_auxdata(context, 1, parsed.release(), &delete_prefixes);
  } catch (...) {
    sqlite3_result_error_nomem(context);
  }
}

}  // namespace

std::vector<std::string> folder_prefixes(std::span<const std::string> roots) {
  std::vector<std::string> prefixes;
  for (const std::string& root : roots) {
    std::string prefix = root;
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    if (!prefix.empty()) prefixes.push_back(std::move(prefix));
  }
  return prefixes;
}

FolderGroupPart folder_group_part(std::string_view path, std::span<const std::string> prefixes) {
  // Paths are compared as the file system spells them: letter case counts, and a
  // backslash is a character of a name like any other.
  for (std::size_t i = 0; i < prefixes.size(); ++i) {
    const std::string& prefix = prefixes[i];
    if (path.size() <= prefix.size() || path[prefix.size()] != '/' || !path.starts_with(prefix)) {
      continue;
    }
    // The first segment below the folder, empty ones passed over.
    std::string_view below = path.substr(prefix.size() + 1);
    const std::size_t start = below.find_first_not_of('/');
    if (start == std::string_view::npos) return {i, {}};
    below.remove_prefix(start);
    return {i, below.substr(0, below.find('/'))};
  }
  // The second-to-last segment, empty ones passed over.
  std::string_view rest = path;
  std::string_view last_two[2];
  int found = 0;
  while (found < 2) {
    const std::size_t end = rest.find_last_not_of('/');
    if (end == std::string_view::npos) break;
    rest = rest.substr(0, end + 1);
    const std::size_t slash = rest.find_last_of('/');
    const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    last_two[found++] = rest.substr(begin);
    rest = rest.substr(0, begin);
  }
  return {std::nullopt, found == 2 ? last_two[1] : std::string_view()};
}

std::string folder_group_label(const FolderGroupPart& part, std::span<const std::string> prefixes) {
  if (part.root) return fmt::format("{} / {}", last_segment(prefixes[*part.root]), part.segment);
  return std::string(part.segment.empty() ? kTopLabel : part.segment);
}

std::string folder_group_label(std::string_view path, std::span<const std::string> prefixes) {
  return folder_group_label(folder_group_part(path, prefixes), prefixes);
}

std::optional<std::string> folder_label_part(std::string_view label) {
  if (label == kTopLabel) return std::nullopt;
  // Segments hold no slash, so the first " / " is the one the label was made with.
  const std::size_t joint = label.find(" / ");
  return std::string(joint == std::string_view::npos ? label : label.substr(joint + 3));
}

FolderPathRanges folder_path_ranges(std::string_view label, std::span<const std::string> prefixes) {
  FolderPathRanges found;
  const std::size_t joint = label.find(" / ");
  if (joint == std::string_view::npos) return found;
  const std::string_view name = label.substr(0, joint);
  const std::string_view segment = label.substr(joint + 3);
  // "0" is the character after "/": every path that begins with a text and a slash sorts
  // between the text with the slash and the text with a "0".
  const auto below = [&](const std::string& folder) {
    found.ranges.emplace_back(folder + "/", folder + "0");
  };
  for (const std::string& prefix : prefixes) {
    if (last_segment(prefix) != name) continue;
    const std::string folder = fmt::format("{}/{}", prefix, segment);
    below(folder);
    found.paths.push_back(folder);
    below(prefix + "/");
  }
  return found;
}

std::vector<std::string> folder_prefixes_of_json(std::string_view roots_json) {
  return prefixes_from_json(roots_json).value_or(std::vector<std::string>());
}

std::string folder_roots_json(std::span<const std::string> roots) {
  std::string json;
  JsonWriter writer(json);
  writer.begin_array();
  for (const std::string& root : roots) writer.string(root);
  writer.end_array();
  return json;
}

Status register_folder_group_function(Connection& connection) {
  const int code = sqlite3_create_function_v2(
      connection.handle(), kFolderGroupFunction.data(), 2,
      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, &folder_group_sql, nullptr,
      nullptr, nullptr);
  if (code != SQLITE_OK) return fail("register {}: {}", kFolderGroupFunction, sqlite3_errstr(code));
  return {};
}

}  // namespace sorvi::db
