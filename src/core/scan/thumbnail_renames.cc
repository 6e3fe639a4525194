/*
 * Moves catalogue rows to new paths and then renames their thumbnail files to match. Both public
 * overloads go through move_with_thumbnails, differing only in the text that names the move in
 * error messages. The rows come first, and the database step returns the list of files to rename.
 */
#include "core/scan/thumbnail_renames.h"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/db/carried_rows.h"
#include "core/db/face_previews.h"
#include "core/scan/media_reading.h"

namespace sorvi::scan {

void rename_thumbnail_file(db::CatalogDb& db, const db::ThumbnailMove& move,
                           std::string_view what) {
  std::error_code failed;
  std::filesystem::rename(move.from, move.to, failed);
  if (!failed) return;
  // `move.to` is the name the row holds by now, so that is the one to forget.
  if (Status forgotten = db::forget_thumbnail(db, move.id, move.to); !forgotten) {
    fmt::print(stderr, "sorvi: {}: thumbnail: {}\n", what, forgotten.error().plain_text());
  }
}

namespace {

Result<std::int64_t> move_with_thumbnails(
    db::CatalogDb& db, std::span<const std::pair<std::string, std::string>> moves,
    const std::filesystem::path& thumbs_dir, std::string_view what) {
  Result<db::MovedRows> moved = db::move_media_rows_along(
      db, moves, db::face_preview_dir(thumbs_dir),
      [&](std::string_view path, std::string_view media_type) {
        // The new name comes from the same function indexing uses, so a later scan looks for the
        // thumbnail where it was put.
        return thumbnail_path_for(path, media_type, thumbs_dir).string();
      });
  if (!moved) return fail(std::move(moved.error()));
  for (const db::ThumbnailMove& thumbnail : moved->thumbnails) {
    // A failed rename costs only that thumbnail: the loop goes on, and the count returned is of
    // rows, not of files renamed.
    rename_thumbnail_file(db, thumbnail, what);
  }
  return moved->moved;
}

}  // namespace

Result<std::int64_t> move_rows_with_thumbnails(db::CatalogDb& db, std::string_view from,
                                               std::string_view to,
                                               const std::filesystem::path& thumbs_dir) {
  const std::pair<std::string, std::string> move(from, to);
  return move_with_thumbnails(db, std::span(&move, 1), thumbs_dir,
                              fmt::format("move {} -> {}", from, to));
}

Result<std::int64_t> move_rows_with_thumbnails(
    db::CatalogDb& db, std::span<const std::pair<std::string, std::string>> moves,
    const std::filesystem::path& thumbs_dir) {
  return move_with_thumbnails(db, moves, thumbs_dir,
                              fmt::format("move of {} files and folders", moves.size()));
}

}  // namespace sorvi::scan
