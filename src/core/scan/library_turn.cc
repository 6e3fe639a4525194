/*
 * Makes scans and file operations take turns through two lock files, taken in the same order by
 * both sides: the queue first, then the turn. A scan shares both and keeps only the turn; an
 * operation takes both alone and keeps both in the returned object.
 */
#include "core/scan/library_turn.h"

#include "core/scan/base_media_item.h"

namespace sorvi::scan {

namespace {

using Mode = system::FileLock::Mode;

// With "/data/c.db" the locks lie in "/data", so catalogues in one folder share them.
std::filesystem::path beside(const std::filesystem::path& catalogue_file,
                             std::string_view name) {
  return catalogue_file.parent_path() / name;
}

}  // namespace

Result<LibraryTurn> LibraryTurn::for_scan(const std::filesystem::path& catalogue_file) {
  LibraryTurn turn;
  if (catalogue_file.empty()) return turn;
  {
    // Only passed through: an operation waiting holds it.
    Result<system::FileLock> queue =
        system::FileLock::wait(beside(catalogue_file, kLibraryQueueFileName), Mode::kShared);
    if (!queue) return fail(std::move(queue.error()));
    Result<system::FileLock> shared =
        system::FileLock::wait(beside(catalogue_file, kLibraryTurnFileName), Mode::kShared);
    if (!shared) return fail(std::move(shared.error()));
    // The queue's lock ends with this block, after the turn is held, so no operation can slip in
    // between the two.
    turn.turn_ = std::move(*shared);
  }
  return turn;
}

Result<std::optional<LibraryTurn>> LibraryTurn::for_operation(
    const std::filesystem::path& catalogue_file, std::chrono::milliseconds patience) {
  LibraryTurn turn;
  if (catalogue_file.empty()) return std::optional<LibraryTurn>(std::move(turn));
  // Another operation holds the queue for as long as it runs.
  Result<std::optional<system::FileLock>> queue = system::FileLock::try_for(
      beside(catalogue_file, kLibraryQueueFileName), Mode::kAlone, patience);
  if (!queue) return fail(std::move(queue.error()));
  // No error, but the patience ran out: the caller gets an empty optional, which is distinct from
  // a failure.
  if (!*queue) return std::optional<LibraryTurn>();
  turn.queue_ = std::move(**queue);
  // Now only scans hold the turn, each for one short stretch, and none starts another.
  const std::filesystem::path turn_file = beside(catalogue_file, kLibraryTurnFileName);
  if (patience.count() == 0) {
    Result<std::optional<system::FileLock>> alone =
        system::FileLock::try_for(turn_file, Mode::kAlone);
    if (!alone) return fail(std::move(alone.error()));
    // Returning drops the local turn and with it the queue's lock, so scans can go on.
    if (!*alone) return std::optional<LibraryTurn>();
    turn.turn_ = std::move(**alone);
    return std::optional<LibraryTurn>(std::move(turn));
  }
  // Patience bounds only the wait for the queue: with 200 ms, this wait may still last longer,
  // until the scans holding the turn let go.
  Result<system::FileLock> alone = system::FileLock::wait(turn_file, Mode::kAlone);
  if (!alone) return fail(std::move(alone.error()));
  turn.turn_ = std::move(*alone);
  return std::optional<LibraryTurn>(std::move(turn));
}

bool still_as_read(const MediaItem& read) {
  Result<MediaItem> now = base_media_item_for_path(read.file_path);
  // A file that cannot be looked at counts as changed.
  return now && now->file_size == read.file_size && now->modified_at == read.modified_at;
}

}  // namespace sorvi::scan
