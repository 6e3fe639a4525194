#include "core/scan/library_on_record.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/path_text.h"
#include "core/db/media_store.h"
#include "core/scan/base_media_item.h"
#include "core/scan/library_walker.h"
#include "core/scan/scan_fixtures.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

class LibraryOnRecordTest : public testing::CatalogTest {
 protected:
  // Rows as the seeding writes them, describing the files as they are now.
  void seed(const std::vector<fs::path>& files) {
    std::vector<MediaItem> rows;
    for (const fs::path& file : files) {
      Result<MediaItem> row = base_media_item_for_path(file);
      ASSERT_TRUE(row) << file;
      rows.push_back(std::move(*row));
    }
    ASSERT_TRUE(db::seed_media_rows(db_, rows));
  }

  std::int64_t id_of(const fs::path& file) {
    return std::stoll(scalar(
        fmt::format("SELECT id FROM media_items WHERE file_path = '{}'", path_text(file))));
  }

  // Gives the file's row a 512-pixel thumbnail, whole, with the size kept or not.
  void give_thumbnail(const fs::path& file, const std::string& jpeg,
                      std::optional<std::size_t> kept_size) {
    const fs::path thumbnail = dir_ / "thumbs" / (file.stem().string() + "_512_o3.jpg");
    write_file(thumbnail, jpeg);
    sql(fmt::format("UPDATE media_items SET thumbnail_path = '{}', thumbnail_size = {} WHERE id = {}",
                    thumbnail.string(), kept_size ? std::to_string(*kept_size) : "NULL",
                    id_of(file)));
  }

  const fs::path library_ = dir_ / "library";
};

// The rows are read a stretch at a time beside the files in path order: a file whose
// row lies past a stretch's end, under a root inside another, or under a name in other
// bytes than its text must find it all the same.
TEST_F(LibraryOnRecordTest, EachListedFileFindsItsRowAndTheRowsWithoutFilesAreLeft) {
  const fs::path inner = library_ / "inner";
  std::vector<fs::path> on_record;
  for (int i = 0; i < 4200; ++i) {
    on_record.push_back(inner / fmt::format("{:04}.jpg", i));
    write_file(on_record.back(), "");
  }
  const fs::path unknown = inner / "new.jpg";
  const fs::path rewritten = library_ / "rewritten.jpg";
  const fs::path odd_bytes = library_ / "caf\xe9.jpg";
  const fs::path accented = library_ / "café.jpg";
  for (const fs::path& file : {unknown, rewritten, odd_bytes, accented}) write_file(file, "");
  on_record.insert(on_record.end(), {rewritten, odd_bytes, accented});
  const fs::path gone = library_ / "gone.jpg";
  const fs::path gone_inside = inner / "gone.jpg";
  const fs::path outside = dir_ / "elsewhere" / "x.jpg";
  for (const fs::path& file : {gone, gone_inside, outside}) write_file(file, "");
  seed(on_record);
  seed({gone, gone_inside, outside});
  fs::remove(gone);
  fs::remove(gone_inside);
  write_file(rewritten, "longer now");

  const std::vector<std::string> roots = {library_.string(), inner.string()};
  const std::vector<fs::path> files = list_media_files(roots);
  LibraryOnRecord record(roots, files, 3);
  ASSERT_TRUE(record.read_rows(db_));

  EXPECT_EQ(record.files().size(), 4204u);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const ExaminedFile& file = record.listed(i);
    SCOPED_TRACE(files[i].string());
    ASSERT_TRUE(file.stat);
    // The inner root lists its files a second time, under the same first listing.
    EXPECT_EQ(files[file.listed_at], files[i]);
    if (files[i] == unknown) {
      EXPECT_EQ(file.row_id, 0);
      continue;
    }
    EXPECT_EQ(file.row_id, id_of(files[i]));
    EXPECT_EQ(file.describes, files[i] != rewritten);
    // No row has its thumbnail yet.
    EXPECT_EQ(file.state, StoredRow::kStale);
  }
  const FilesOnRecord sorted = record.on_record();
  EXPECT_EQ(sorted.unknown, std::vector<std::string>{unknown.string()});
  ASSERT_EQ(sorted.stale.size(), 1u);
  EXPECT_EQ(sorted.stale[0].path, rewritten.string());
  // The rows without files, read again a page at a time: each root has those below it.
  const auto absent_below = [&](const fs::path& root) {
    std::vector<std::string> paths;
    EXPECT_TRUE(record.for_each_absent_row_below(db_, root.string(),
                                                 [&](std::span<const db::PathRow> page) {
                                                   for (const db::PathRow& row : page) {
                                                     EXPECT_EQ(row.id, id_of(row.file_path));
                                                     paths.push_back(row.file_path);
                                                   }
                                                   return Status{};
                                                 }));
    return paths;
  };
  EXPECT_EQ(absent_below(library_), (std::vector{gone.string(), gone_inside.string()}));
  EXPECT_EQ(absent_below(inner), std::vector{gone_inside.string()});
  EXPECT_TRUE(absent_below(dir_ / "elsewhere").empty());
}

// A thumbnail of its kept size is whole without a read; one without a kept size, or of
// another size, is whole only when its ends say so, and then its size is to be kept.
TEST_F(LibraryOnRecordTest, ThumbnailsAreToldWholeByTheirKeptSizeOrElseByTheirEnds) {
  const std::string jpeg = "\xFF\xD8 a picture \xFF\xD9";
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::size_t> kept_size;
    StoredRow before_ends;
    StoredRow after_ends;
  };
  const Case cases[] = {
      {"kept size", jpeg, jpeg.size(), StoredRow::kCurrent, StoredRow::kCurrent},
      {"no kept size", jpeg, std::nullopt, StoredRow::kStale, StoredRow::kCurrent},
      {"another size, whole", jpeg, jpeg.size() + 1, StoredRow::kStale, StoredRow::kCurrent},
      {"cut short", jpeg.substr(0, 6), jpeg.size(), StoredRow::kStale, StoredRow::kStale},
      {"not a JPEG, no kept size", "plain text", std::nullopt, StoredRow::kStale,
       StoredRow::kStale},
  };
  std::vector<fs::path> files;
  for (const Case& c : cases) {
    files.push_back(library_ / (std::string(c.name) + ".jpg"));
    write_file(files.back(), "");
  }
  seed(files);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    give_thumbnail(files[i], cases[i].content, cases[i].kept_size);
  }
  const std::vector<std::string> roots = {library_.string()};
  const std::vector<fs::path> listed = list_media_files(roots);
  LibraryOnRecord record(roots, listed, 2);
  ASSERT_TRUE(record.read_rows(db_));
  const auto state_of = [&](const fs::path& file) {
    for (std::size_t i = 0; i < listed.size(); ++i) {
      if (listed[i] == file) return record.listed(i).state;
    }
    ADD_FAILURE() << file << " not listed";
    return StoredRow::kMissing;
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(state_of(files[i]), cases[i].before_ends);
  }
  const std::vector<ThumbnailSize> sizes = record.check_unsized_thumbnails();
  std::vector<std::int64_t> to_keep;
  for (const ThumbnailSize& size : sizes) {
    EXPECT_EQ(size.size, static_cast<std::int64_t>(jpeg.size()));
    to_keep.push_back(size.id);
  }
  std::ranges::sort(to_keep);
  std::vector<std::int64_t> expected = {id_of(files[1]), id_of(files[2])};
  std::ranges::sort(expected);
  EXPECT_EQ(to_keep, expected);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(state_of(files[i]), cases[i].after_ends);
  }
}

}  // namespace
}  // namespace sorvi::scan
