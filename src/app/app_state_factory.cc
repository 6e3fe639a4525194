#include "app/app_state_factory.h"

#include <cstdio>
#include <system_error>

#include "app/compact_forms.h"
#include "app/kept_between_starts.h"
#include "core/db/open_database.h"

namespace sorvi::app {

Result<AppState> open_app_state(const std::filesystem::path& data_dir) {
  std::error_code ignored;
  std::filesystem::create_directories(data_dir, ignored);
  const std::filesystem::path thumbs_dir = data_dir / "thumbs";
  std::filesystem::create_directories(thumbs_dir, ignored);

  const std::filesystem::path file = data_dir / "sorvi.db";
  Result<db::CatalogDb> catalog = db::open_database(file);
  if (!catalog) return std::unexpected(std::move(catalog.error()));
  // A catalogue no window has opened since looks and faces were stored compactly is
  // brought to that form here all the same, so that no analysis takes its looks again;
  // the next start of the window or the door, which has the file alone, gives back the
  // pages this frees. Commands read either form, so a failure only leaves rows as they
  // were.
  if (Result<bool> compacted = compact_stored_forms(*catalog); !compacted) {
    std::fprintf(stderr, "sorvi: catalogue values kept in their forms: %s\n",
                 compacted.error().full_text().c_str());
  }
  return AppState{
      .thumbs_dir = thumbs_dir,
      .data_dir = data_dir,
      .db = db::make_shared_db(std::move(*catalog)),
      .readers =
          std::make_shared<db::CatalogReaders>(file, kCatalogueReaders, kShortReadConnections),
      .face_groups = kept_face_groups(data_dir),
      .duplicate_groups = kept_duplicate_runs(data_dir),
  };
}

}  // namespace sorvi::app
