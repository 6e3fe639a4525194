/*
 * Works out how full the volumes under the library folders are. The kernel's mount table is parsed
 * into mount points, each root is matched to the deepest one above it, and the sizes of the
 * matched volumes are summed. No state is kept between calls, and an unreadable table or volume
 * makes the sums smaller instead of raising an error.
 */
#include "commands/disk_volumes.h"

#include <sys/statvfs.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "core/db/root_purge.h"

namespace sorvi::commands {

namespace {

bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }

// Undoes the kernel's escaping of blanks, tabs, newlines and backslashes in paths.
std::string decode_octal_escapes(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash without three octal digits after it is copied as it stands.
    if (text[i] == '\\' && i + 3 < text.size() && is_octal_digit(text[i + 1]) &&
        is_octal_digit(text[i + 2]) && is_octal_digit(text[i + 3])) {
      // "\134" gives 64 | 24 | 4 = 92, a backslash, which is not scanned again as the start of
      // another escape.
      decoded += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) |
                                   (text[i + 3] - '0'));
      i += 3;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// Counts names, not slashes: "/" gives 0 and "/mnt//a/" gives 2.
std::size_t component_count(std::string_view path) {
  std::size_t count = 0;
  bool in_name = false;
  for (char c : path) {
    if (c == '/') {
      in_name = false;
    } else if (!in_name) {
      in_name = true;
      ++count;
    }
  }
  return count;
}

}  // namespace

std::vector<std::string> parse_mount_points(std::string_view mountinfo) {
  std::vector<std::string> mount_points;
  std::istringstream lines{std::string(mountinfo)};
  for (std::string line; std::getline(lines, line);) {
    // Splitting comes before decoding, so a path with an escaped blank stays one field.
    std::istringstream fields(line);
    std::string field;
    int index = 0;
    while (index < 5 && fields >> field) ++index;
    if (index == 5) mount_points.push_back(decode_octal_escapes(field));
  }
  return mount_points;
}

std::optional<std::string> mount_point_holding(std::string_view path,
                                               std::span<const std::string> mount_points) {
  std::optional<std::string> best;
  for (const std::string& mount_point : mount_points) {
    if (!db::path_is_under_root(path, mount_point)) continue;
    // For "/mnt/a/b", "/mnt/a" (2) beats "/" (0); at equal depth the earlier entry stays.
    if (!best || component_count(mount_point) > component_count(*best)) best = mount_point;
  }
  return best;
}

DiskUsage disk_usage_of(std::span<const std::string> roots,
                        std::span<const std::string> mount_points, const VolumeSpaceOf& space_of) {
  std::set<std::string> counted;
  std::uint64_t total = 0;
  std::uint64_t available = 0;
  for (const std::string& root : roots) {
    const std::optional<std::string> mount_point = mount_point_holding(root, mount_points);
    if (!mount_point || counted.contains(*mount_point)) continue;
    const std::optional<VolumeSpace> space = space_of(*mount_point);
    if (!space) continue;
    // Marked only once its size is read, so a volume that failed is asked again for the next root
    // on it.
    counted.insert(*mount_point);
    total += space->total_bytes;
    available += space->available_bytes;
  }
  // The subtraction is unsigned and would wrap to a huge figure without the test.
  return DiskUsage{.used_bytes = total > available ? total - available : 0, .total_bytes = total};
}

std::vector<std::string> system_mount_points() {
  std::ifstream file("/proc/self/mountinfo");
  // Without the table no volume is known, and every root is passed over.
  if (!file) return {};
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return parse_mount_points(text);
}

std::optional<VolumeSpace> system_volume_space(const std::string& mount_point) {
  struct statvfs info {};
  if (::statvfs(mount_point.c_str(), &info) != 0) return std::nullopt;
  // Block counts are in units of f_frsize, widened to 64 bits before multiplying. f_bavail leaves
  // out blocks reserved for privileged users, so disk_usage_of counts those as used.
  return VolumeSpace{
      .total_bytes = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize,
      .available_bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize,
  };
}

}  // namespace sorvi::commands
