#include "core/scan/root_overlap.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "base/path_text.h"
#include "core/scan/folder_listing.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;

// The folder as the system resolves it, in the system's own bytes (base/path_text.h).
fs::path resolved(std::string_view text) {
  std::error_code error;
  const fs::path given = os_path(fs::path(text));
  fs::path absolute = fs::absolute(given, error);
  if (error) absolute = given;
  fs::path canonical = fs::weakly_canonical(absolute, error);
  if (error) return absolute.lexically_normal();
  // weakly_canonical keeps a trailing separator of a missing tail: "/x/new/" and "/x/new"
  // are one folder.
  if (!canonical.has_filename() && canonical.has_relative_path()) {
    canonical = canonical.parent_path();
  }
  return canonical;
}

// The names of `inner` below `outer`, both resolved: empty when they are one folder;
// none when `inner` does not lie below.
std::optional<std::vector<std::string>> names_at_or_below(const fs::path& inner,
                                                          const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return std::nullopt;
  }
  std::vector<std::string> names;
  for (; i != inner.end(); ++i) {
    if (!i->empty()) names.push_back(path_text(*i));
  }
  return names;
}

// As names_at_or_below, but none for one folder.
std::optional<std::vector<std::string>> names_below(const fs::path& inner, const fs::path& outer) {
  std::optional<std::vector<std::string>> names = names_at_or_below(inner, outer);
  if (names && names->empty()) return std::nullopt;
  return names;
}

// `path` without repeated separators and "." components, which never change what it
// names (".." does, when it follows a link, so it stays).
std::string without_idle_components(std::string_view path) {
  std::string cleaned = path.starts_with('/') ? "/" : "";
  while (!path.empty()) {
    const std::size_t end = path.find('/');
    const std::string_view name = path.substr(0, end);
    if (!name.empty() && name != ".") {
      cleaned = cleaned.empty() ? std::string(name) : join_path(cleaned, name);
    }
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return cleaned;
}

// The text the walk joins names to: one trailing separator makes no difference.
std::string_view joining_text(std::string_view root) {
  if (root.size() > 1 && root.ends_with('/')) root.remove_suffix(1);
  return root;
}

// True when the files below `inner` get the same text through either root: `inner` is
// `outer`, a separator and exactly `names`.
bool spelled_below(std::string_view inner, std::string_view outer,
                   const std::vector<std::string>& names) {
  std::string prefix(joining_text(outer));
  if (!prefix.ends_with('/')) prefix += '/';
  std::string_view tail = joining_text(inner);
  if (!tail.starts_with(prefix)) return false;
  tail.remove_prefix(prefix.size());
  std::vector<std::string_view> spelled;
  while (true) {
    const std::size_t end = tail.find('/');
    spelled.push_back(tail.substr(0, end));
    if (end == std::string_view::npos) break;
    tail.remove_prefix(end + 1);
  }
  if (spelled.size() != names.size()) return false;
  for (std::size_t n = 0; n < names.size(); ++n) {
    if (spelled[n] != names[n]) return false;
  }
  return true;
}

}  // namespace

std::string library_spelling(std::string_view path, std::span<const std::string> roots) {
  const std::string cleaned = without_idle_components(path);
  const fs::path file(cleaned);
  if (!file.has_parent_path() || !file.has_filename()) return cleaned;
  // The file's own name is kept as it is: it may be a link, which the walk never takes.
  const fs::path folder = resolved(file.parent_path().native());
  for (const std::string& root : roots) {
    if (root.empty()) continue;
    const std::optional<std::vector<std::string>> names =
        names_at_or_below(folder, resolved(root));
    if (!names) continue;
    std::string spelled = root;
    for (const std::string& name : *names) spelled = join_path(spelled, name);
    return join_path(spelled, file.filename().native());
  }
  return cleaned;
}

std::optional<RootConflict> find_root_conflict(std::string_view candidate,
                                               std::span<const std::string> listed) {
  if (candidate.empty()) return std::nullopt;
  const fs::path candidate_folder = resolved(candidate);
  for (const std::string& root : listed) {
    if (root.empty() || root == candidate) continue;
    const fs::path root_folder = resolved(root);
    if (candidate_folder == root_folder) {
      return RootConflict{root, RootOverlap::kSameFolder};
    } else if (const auto names = names_below(candidate_folder, root_folder)) {
      if (!spelled_below(candidate, root, *names)) return RootConflict{root, RootOverlap::kInside};
    } else if (const auto names = names_below(root_folder, candidate_folder)) {
      if (!spelled_below(root, candidate, *names)) return RootConflict{root, RootOverlap::kAround};
    }
  }
  return std::nullopt;
}

}  // namespace sorvi::scan
