// What the first start of this build costs on a catalogue an earlier build left: the kept
// library shaped like a real one (shaped_library.h) made back into that shape (pages of
// 4 KiB, no search index, no index of the people's items, looks in their plain form with
// their sources' whole text and faces' embeddings in full precision), then opened as the
// application's start opens it: its search index filled, its looks, their sources and
// faces stored compactly, then rewritten in larger pages without the pages that freed. Beside it, cp copying the same file, what
// any rewrite of it costs at least. Prints seconds and sizes, and where the bytes go
// before and after; asserts nothing.
//
//   migration_bench [rows]

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/compact_forms.h"
#include "core/db/open_database.h"
#include "core/db_engine/embedding_blob.h"
#include "core/media/look_signature.h"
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

// Each value back in the form an earlier build stored: looks plain with their sources'
// whole text, faces' embeddings in full precision, whatever form the kept library holds
// them in.
Status store_earlier_forms(db::Connection& connection, const fs::path& data_folder) {
  Result<db::Transaction> transaction = db::Transaction::begin(connection);
  if (!transaction) return fail(std::move(transaction.error()));
  Status sources = connection.execute(
      "UPDATE look_signatures SET source = (SELECT COALESCE(phash, '') || char(31) || "
      "COALESCE(modified_at, '') || char(31) || ?1 || '/' || COALESCE(thumbnail_path, '') "
      "FROM media_items WHERE id = media_item_id)",
      data_folder.string());
  if (!sources) return sources;
  const auto rewrite = [&](std::string_view select, std::string_view update,
                           const auto& earlier_form) -> Status {
    Result<db::Statement> rows = connection.prepare(select);
    if (!rows) return fail(std::move(rows.error()));
    std::vector<std::pair<std::int64_t, std::string>> changed;
    while (rows->step().value_or(false)) {
      if (std::optional<std::string> earlier = earlier_form(*rows->column_blob(1))) {
        changed.emplace_back(*rows->column_int(0), std::move(*earlier));
      }
    }
    rows->reset();
    for (const auto& [key, value] : changed) {
      if (Status done = connection.execute(update, key, db::Blob{value}); !done) return done;
    }
    return {};
  };
  Status looks = rewrite("SELECT media_item_id, signature FROM look_signatures",
                         "UPDATE look_signatures SET signature = ?2 WHERE media_item_id = ?1",
                         [](std::string_view stored) -> std::optional<std::string> {
                           std::optional<media::LookSignature> look = media::decode_look(stored);
                           if (!look) return std::nullopt;
                           return media::encode_plain_look(*look);
                         });
  if (!looks) return looks;
  Status faces = rewrite("SELECT id, embedding FROM face_instances",
                         "UPDATE face_instances SET embedding = ?2 WHERE id = ?1",
                         [](std::string_view stored) -> std::optional<std::string> {
                           std::optional<std::vector<float>> vector = db::decode_embedding(stored);
                           if (!vector) return std::nullopt;
                           return db::encode_embedding(*vector);
                         });
  if (!faces) return faces;
  return transaction->commit();
}

// The catalogue's bytes by table and index, largest first (SQLite's page statistics).
void print_where_bytes_go(const fs::path& file) {
  Result<db::Connection> connection = db::Connection::open_read_only(file);
  if (!connection) return;
  Result<db::Statement> rows = connection->prepare(
      "SELECT name, SUM(pgsize), SUM(payload), COUNT(*) FROM dbstat GROUP BY name "
      "ORDER BY 2 DESC LIMIT 6");
  if (!rows) {
    fmt::print("  (no page statistics: {})\n", rows.error().full_text());
    return;
  }
  while (rows->step().value_or(false)) {
    fmt::print("  {:<34} {:7.3f} GB on disk, {:7.3f} GB of data\n", *rows->column_text(0),
               static_cast<double>(*rows->column_int(1)) / 1e9,
               static_cast<double>(*rows->column_int(2)) / 1e9);
  }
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
    if (Status plain = store_earlier_forms(*old, library->run); !plain) {
      fmt::print(stderr, "{}\n", plain.error().full_text());
      return 1;
    }
  }
  print_where_bytes_go(earlier);
  fmt::print("an earlier build's catalogue of {} items: {:.2f} GB\n", rows, gigabytes(earlier));

  const fs::path copied = folder / "copy.db";
  bench::Timer cp;
  const int status = std::system(fmt::format("cp '{}' '{}'", earlier.string(), copied.string()).c_str());
  const double cp_s = cp.ms() / 1000;
  fs::remove(copied, error);

  bench::Timer schema;
  Result<db::CatalogDb> opened = db::open_database(earlier);
  const double schema_s = schema.ms() / 1000;
  if (!opened) {
    fmt::print(stderr, "{}\n", opened.error().full_text());
    return 1;
  }
  bench::Timer forms;
  Result<bool> compacted = app::compact_stored_forms(*opened);
  const double forms_s = forms.ms() / 1000;
  if (!compacted) {
    fmt::print(stderr, "{}\n", compacted.error().full_text());
    return 1;
  }
  opened = fail("closed for the rewrite");
  bench::Timer pages;
  Result<bool> upgraded =
      db::upgrade_page_size(earlier, {.hold_after = std::chrono::milliseconds(0)});
  const double pages_s = pages.ms() / 1000;
  if (!upgraded) {
    fmt::print(stderr, "{}\n", upgraded.error().full_text());
    return 1;
  }
  fmt::print("search index filled in {:.1f} s; looks and faces stored compactly in {:.1f} s; "
             "rewritten in larger pages without the freed ones in {:.1f} s; {:.1f} s in all "
             "(cp of the file {}): {:.2f} GB\n",
             schema_s, forms_s, pages_s, schema_s + forms_s + pages_s,
             status == 0 ? fmt::format("{:.1f} s", cp_s) : std::string("n/a"),
             gigabytes(earlier));
  print_where_bytes_go(earlier);
  fs::remove_all(folder, error);
  return 0;
}
