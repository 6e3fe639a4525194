#include "core/scan/thumbnail_renames.h"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/db/carried_rows.h"

namespace sorvi::scan {

void rename_thumbnail_file(db::CatalogDb& db, const db::ThumbnailMove& move,
                           std::string_view what) {
  std::error_code failed;
  std::filesystem::rename(move.from, move.to, failed);
  if (!failed) return;
  if (Status forgotten = db::forget_thumbnail(db, move.id, move.to); !forgotten) {
    fmt::print(stderr, "sorvi: {}: thumbnail: {}\n", what, forgotten.error().plain_text());
  }
}

}  // namespace sorvi::scan
