#pragma once
// The mounted volumes that hold the library folders, and their sizes, for the
// disk-usage command. The parsing and the choice of volumes are pure functions; the
// system's mount table and sizes come from system_mount_points and
// system_volume_space.
//
// Safe for concurrent use.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/library_records.h"

namespace sorvi::commands {

struct VolumeSpace {
  std::uint64_t total_bytes = 0;
  std::uint64_t available_bytes = 0;  // what an unprivileged user may still write
};

// The mount points of a mountinfo text (proc(5)), in its order: the fifth field of each
// line, with the kernel's octal escapes ("\040" for a blank) decoded. Lines with fewer
// fields are passed over.
std::vector<std::string> parse_mount_points(std::string_view mountinfo);

// The mount point that holds `path`: of the mount points the path lies under (compared
// component by component), the longest. None when no mount point covers the path.
std::optional<std::string> mount_point_holding(std::string_view path,
                                               std::span<const std::string> mount_points);

using VolumeSpaceOf = std::function<std::optional<VolumeSpace>(const std::string& mount_point)>;

// Sums the space of the volumes that hold the roots, each volume once however many
// roots lie on it: totalBytes is the sum of their totals, usedBytes that less the sum
// of their available space (0 if that would be negative). A root on no listed volume,
// or on one whose space cannot be read, is passed over. `space_of` is asked only for
// the volumes that hold a root.
DiskUsage disk_usage_of(std::span<const std::string> roots,
                        std::span<const std::string> mount_points, const VolumeSpaceOf& space_of);

// The mount points of this process's mount namespace; none when the table cannot be
// read.
std::vector<std::string> system_mount_points();

// The volume's size from statvfs; none when it cannot be read.
std::optional<VolumeSpace> system_volume_space(const std::string& mount_point);

}  // namespace sorvi::commands
