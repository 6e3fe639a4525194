/*
 * Maps a file lock attempt to three outcomes: an error, an empty optional when the lock is held
 * elsewhere, or an owning object.
 */
#include "app/instance_lock.h"

namespace sorvi::app {

Result<std::optional<InstanceLock>> InstanceLock::try_acquire(
    const std::filesystem::path& data_dir) {
  Result<std::optional<system::FileLock>> lock =
      system::FileLock::try_for(data_dir / kInstanceLockFileName, system::FileLock::Mode::kAlone);
  if (!lock) return fail(std::move(lock.error()));
  if (!*lock) return std::optional<InstanceLock>();
  return std::optional<InstanceLock>(InstanceLock(std::move(**lock)));
}

}  // namespace sorvi::app
