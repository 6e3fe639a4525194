// What the first start of this build costs on a catalogue an earlier build left: the kept
// library shaped like a real one (shaped_library.h) made back into that shape (pages of
// 4 KiB, no search index, no index of the people's items), then opened as the
// application's start opens it: rewritten in larger pages, its search index filled.
// Beside it, cp copying the same file, what any rewrite of it costs at least. Prints
// seconds and sizes; asserts nothing.
//
//   migration_bench [rows]

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "core/db/open_database.h"
#include "core/db_engine/page_size.h"
#include "shaped_library.h"
#include "synthetic_catalogue.h"

namespace {

using namespace sorvi;
namespace fs = std::filesystem;

double gigabytes(const fs::path& file) {
  std::error_code error;
  return static_cast<double>(fs::file_size(file, error)) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  Result<bench::ShapedLibrary> library = bench::kept_library(rows);
  if (!library) {
    fmt::print(stderr, "{}\n", library.error().full_text());
    return 1;
  }
  const fs::path folder = fs::temp_directory_path() / fmt::format("sorvi-migration-{}", rows);
  const fs::path earlier = folder / "sorvi.db";
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  {
    Result<db::Connection> kept = db::Connection::open(library->pristine);
    if (!kept) return 1;
    Status made = kept->exec(fmt::format(
        "PRAGMA page_size=4096; VACUUM INTO '{}'", earlier.string()));
    if (!made) {
      fmt::print(stderr, "{}\n", made.error().full_text());
      return 1;
    }
  }
  {
    Result<db::Connection> old = db::Connection::open(earlier);
    Status dropped = old->exec(
        "DROP TRIGGER media_search_added; DROP TRIGGER media_search_removed; "
        "DROP TRIGGER media_search_changed; DROP TRIGGER media_search_tag_added; "
        "DROP TRIGGER media_search_tag_removed; DROP TRIGGER media_search_tag_changed; "
        "DROP TABLE media_search; DROP TABLE media_search_text; "
        "DROP INDEX idx_face_instances_person_media;");
    if (!dropped) {
      fmt::print(stderr, "{}\n", dropped.error().full_text());
      return 1;
    }
  }
  fmt::print("an earlier build's catalogue of {} items: {:.2f} GB\n", rows, gigabytes(earlier));

  const fs::path copied = folder / "copy.db";
  bench::Timer cp;
  const int status = std::system(fmt::format("cp '{}' '{}'", earlier.string(), copied.string()).c_str());
  const double cp_s = cp.ms() / 1000;
  fs::remove(copied, error);

  bench::Timer pages;
  Result<bool> upgraded =
      db::upgrade_page_size(earlier, {.hold_after = std::chrono::milliseconds(0)});
  const double pages_s = pages.ms() / 1000;
  bench::Timer schema;
  Result<db::CatalogDb> opened = db::open_database(earlier);
  const double schema_s = schema.ms() / 1000;
  if (!upgraded || !opened) {
    fmt::print(stderr, "{}\n", !upgraded ? upgraded.error().full_text() : opened.error().full_text());
    return 1;
  }
  (void)opened->lock()->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  fmt::print("rewritten in larger pages in {:.1f} s (cp of the file {}), then its search index "
             "filled in {:.1f} s: {:.2f} GB\n",
             pages_s, status == 0 ? fmt::format("{:.1f} s", cp_s) : std::string("n/a"), schema_s,
             gigabytes(earlier));
  fs::remove_all(folder, error);
  return 0;
}
