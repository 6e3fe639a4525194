/*
 * Tests how library folders are matched to disk volumes and their space added up. Mount points are
 * parsed from mountinfo text, each path is given to the mount point that holds it, and the space
 * of those volumes is summed. All input is made up in the tests, including the function that
 * reports a volume's space, so no result depends on the machine's real disks.
 */
#include "commands/disk_volumes.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sorvi::commands {
namespace {

TEST(MountPoints, AreTheFifthFieldOfEachLineWithEscapesDecoded) {
  // In the third line \040 is octal for a space and \134 for a backslash, while its fourth field,
  // /x, must not be taken for the mount point. \04 in the last line lacks a third digit and stays
  // as written. Lines with too few fields are passed over.
  const std::string mountinfo =
      "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
      "41 22 8:3 / /home rw,relatime shared:2 - ext4 /dev/sda3 rw\n"
      "77 41 8:17 /x /media/My\\040Disk\\134x rw - vfat /dev/sdb1 rw\n"
      "short line\n"
      "\n"
      "90 22 0:5 / /odd\\04 rw - tmpfs tmpfs rw\n";
  EXPECT_EQ(parse_mount_points(mountinfo),
            (std::vector<std::string>{"/", "/home", "/media/My Disk\\x", "/odd\\04"}));
}

TEST(MountPoints, TheLongestOneAboveThePathHoldsIt) {
  const std::vector<std::string> mounts = {"/", "/home", "/home/me/nas", "/media/My Disk"};
  struct Case {
    const char* path;
    std::optional<std::string> holder;
  };
  // /home/me/nas/2020 lies under "/", "/home" and "/home/me/nas", and the longest wins. A mount
  // point also holds itself.
  const Case cases[] = {
      {"/home/me/Pictures", "/home"},
      {"/home/me/nas/2020", "/home/me/nas"},
      {"/home/me/nas", "/home/me/nas"},
      {"/home/me/nasty", "/home"},  // a name that merely begins alike
      {"/homework", "/"},
      {"/media/My Disk/a", "/media/My Disk"},
      {"photos", std::nullopt},  // a relative path lies under no mount point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(mount_point_holding(c.path, mounts), c.holder);
  }
}

TEST(DiskUsageOf, SumsEachHoldingVolumeOnce) {
  const std::vector<std::string> mounts = {"/", "/data", "/broken"};
  // "/broken" is a mount point without an entry here, so asking for its space gives nullopt, as
  // for an unreadable volume.
  const std::map<std::string, VolumeSpace> spaces = {
      {"/", {.total_bytes = 1000, .available_bytes = 400}},
      {"/data", {.total_bytes = 5000, .available_bytes = 1000}},
  };
  std::vector<std::string> asked;
  const VolumeSpaceOf space_of = [&](const std::string& mount_point) -> std::optional<VolumeSpace> {
    asked.push_back(mount_point);
    const auto found = spaces.find(mount_point);
    if (found == spaces.end()) return std::nullopt;
    return found->second;
  };
  struct Case {
    const char* name;
    std::vector<std::string> roots;
    DiskUsage usage;
  };
  // Used is total less available: 5000 - 1000 = 4000 for /data and 1000 - 400 = 600 for "/".
  // /home/me falls to "/", as /home is no mount point here, so the two volumes give 4600 of 6000.
  const std::vector<Case> cases = {
      {"no roots", {}, {}},
      {"one root", {"/data/photos"}, {.used_bytes = 4000, .total_bytes = 5000}},
      {"two roots on one volume",
       {"/data/a", "/data/b"},
       {.used_bytes = 4000, .total_bytes = 5000}},
      {"two volumes", {"/data/a", "/home/me"}, {.used_bytes = 4600, .total_bytes = 6000}},
      {"unreadable volume and relative root passed over",
       {"/broken/x", "photos", "/data/a"},
       {.used_bytes = 4000, .total_bytes = 5000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiskUsage usage = disk_usage_of(c.roots, mounts, space_of);
    EXPECT_EQ(usage.used_bytes, c.usage.used_bytes);
    EXPECT_EQ(usage.total_bytes, c.usage.total_bytes);
  }
  // Only the volume that holds the roots is asked for its space, once.
  asked.clear();
  // The table's calls also filled the list, hence the clearing first.
  disk_usage_of(std::vector<std::string>{"/data/a", "/data/b"}, mounts, space_of);
  EXPECT_EQ(asked, std::vector<std::string>{"/data"});
}

// Subtracting 20 from 10 would give a negative figure, or a huge one in an unsigned type, so used
// stops at zero while the total still counts.
TEST(DiskUsageOf, MoreAvailableThanTotalIsNothingUsed) {
  const std::vector<std::string> mounts = {"/"};
  const DiskUsage usage =
      disk_usage_of(std::vector<std::string>{"/x"}, mounts, [](const std::string&) {
        return std::optional<VolumeSpace>({.total_bytes = 10, .available_bytes = 20});
      });
  EXPECT_EQ(usage.used_bytes, 0u);
  EXPECT_EQ(usage.total_bytes, 10u);
}

}  // namespace
}  // namespace sorvi::commands
