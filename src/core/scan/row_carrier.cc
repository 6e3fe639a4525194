#include "core/scan/row_carrier.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/db/face_previews.h"
#include "core/media/content_hash.h"
#include "core/scan/base_media_item.h"
#include "core/scan/carry_over.h"
#include "core/scan/media_reading.h"
#include "core/scan/thumbnail_renames.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;

// The files that may hold a gone row's content: those the catalogue does not know,
// those whose rows no longer describe them, and those whose rows have that content and
// hold nothing of the user's.
Result<std::vector<FoundFile>> files_to_compare(db::CatalogDb& db,
                                                const std::vector<db::RowContent>& gone,
                                                const FilesToTake& files) {
  std::unordered_set<std::int64_t> sizes;
  std::vector<std::string> hashes;
  std::vector<std::int64_t> sizes_without_hash;
  for (const db::RowContent& row : gone) {
    if (!row.file_size) continue;
    sizes.insert(*row.file_size);
    if (row.file_hash) {
      hashes.push_back(*row.file_hash);
    } else {
      sizes_without_hash.push_back(*row.file_size);
    }
  }
  std::vector<FoundFile> found;
  std::unordered_set<std::string_view> seen;
  const auto add = [&](const std::string& path, RowThere row, std::int64_t row_id,
                       bool row_holds_users) {
    if (!seen.insert(path).second) return;
    // A file that cannot be examined now is no candidate: it is indexed, or fails, later.
    Result<BaseRecord> base = base_record_for_path(path);
    if (!base || !base->item.file_size || !sizes.contains(*base->item.file_size)) return;
    found.push_back(FoundFile{.path = path,
                              .name = base->item.file_name,
                              .media_type = base->item.media_type,
                              .size = *base->item.file_size,
                              .file_time = base->item.modified_at.value_or(""),
                              .row = row,
                              .row_id = row_id,
                              .row_holds_users = row_holds_users});
  };
  if (sizes.empty()) return found;
  for (const StaleFile& file : files.stale) add(file.path, RowThere::kStale, file.row_id, false);
  for (const std::string& file : files.unknown) add(file, RowThere::kNone, 0, false);
  Result<std::vector<db::RowContent>> with_content =
      db::rows_with_content(db, hashes, sizes_without_hash);
  if (!with_content) return fail(std::move(with_content.error()));
  std::unordered_set<std::int64_t> gone_ids;
  for (const db::RowContent& row : gone) gone_ids.insert(row.id);
  // Only those whose files are there: add() examines each.
  for (const db::RowContent& row : *with_content) {
    if (!gone_ids.contains(row.id)) {
      add(row.file_path, RowThere::kIndexed, row.id, row.holds_users);
    }
  }
  return found;
}

// The pairs of gone rows and files, with the pairs a stale file's row keeps from
// happening: the file's own row stays with it when its content is found nowhere else
// and it holds something of the user's. The gone row of such a pair looks for another
// file; the pairs are sought again until none is kept from happening.
struct Pairing {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::vector<Unpairable> kept_apart;
};

Pairing pair_rows(const std::vector<db::RowContent>& rows, const std::vector<FoundFile>& found,
                  const ContentHash& content_hash, std::span<const bool> only_new) {
  std::unordered_map<std::int64_t, std::size_t> row_at;
  for (std::size_t g = 0; g < rows.size(); ++g) row_at[rows[g].id] = g;
  Pairing pairing;
  for (;;) {
    pairing.pairs = pair_by_content(rows, found, content_hash, only_new, pairing.kept_apart);
    std::unordered_set<std::size_t> paired;
    for (const auto& [g, f] : pairing.pairs) paired.insert(g);
    bool kept = false;
    for (const auto& [g, f] : pairing.pairs) {
      const FoundFile& file = found[f];
      if (file.row != RowThere::kStale || file.row_id == rows[g].id) continue;
      const auto own = row_at.find(file.row_id);
      if (own == row_at.end() || paired.contains(own->second) || !rows[own->second].holds_users) {
        continue;
      }
      pairing.kept_apart.emplace_back(g, f);
      kept = true;
    }
    if (!kept) return pairing;
  }
}

// Carries this many rows in one commit: each commit waits for the disk.
constexpr std::size_t kCarriesPerCommit = 512;

// A carry with what it asks of the thumbnails folder.
struct PlannedCarry {
  db::RowCarry row;
  std::string old_thumbnail;  // meaningful only when row.thumbnail is set
};

// The carry of `row` to `to`, with its thumbnail renamed to the name the new path gives
// it, so that an unchanged file is not read again; none when the file is read again.
PlannedCarry plan_carry(const db::RowContent& row, const FoundFile& to, bool read_again,
                        const fs::path& thumbs_dir) {
  PlannedCarry planned{.row = {.id = row.id, .from = row.file_path, .to = to.path},
                       .old_thumbnail =
                           thumbnail_path_for(row.file_path, row.media_type, thumbs_dir).string()};
  if (!read_again && to.row != RowThere::kStale && row.thumbnail_path == planned.old_thumbnail &&
      row.media_type == to.media_type) {
    planned.row.thumbnail = thumbnail_path_for(to.path, to.media_type, thumbs_dir).string();
  }
  return planned;
}

// Carries the planned rows, a batch per commit; the number carried.
std::int64_t carry_rows(db::CatalogDb& db, const std::vector<PlannedCarry>& planned,
                        const fs::path& thumbs_dir) {
  std::int64_t carried = 0;
  for (std::size_t start = 0; start < planned.size(); start += kCarriesPerCommit) {
    const std::size_t end = std::min(planned.size(), start + kCarriesPerCommit);
    std::vector<db::RowCarry> rows;
    for (std::size_t i = start; i < end; ++i) rows.push_back(planned[i].row);
    const std::vector<Result<db::Carried>> outcomes =
        db::carry_media_rows(db, rows, db::face_preview_dir(thumbs_dir));
    for (std::size_t i = start; i < end; ++i) {
      const Result<db::Carried>& outcome = outcomes[i - start];
      const db::RowCarry& row = planned[i].row;
      if (!outcome) {
        // Kept where it is: a later change or scan tries again.
        fmt::print(stderr, "sorvi: carry {} -> {}: {}\n", row.from, row.to,
                   outcome.error().plain_text());
      } else if (*outcome == db::Carried::kTaken) {
        fmt::print(stderr, "sorvi: carry {} -> {}: kept, the file there has a row of its own\n",
                   row.from, row.to);
      } else if (*outcome == db::Carried::kDone) {
        if (row.thumbnail) {
          rename_thumbnail_file(
              db, {.id = row.id, .from = planned[i].old_thumbnail, .to = *row.thumbnail},
              fmt::format("carry {} -> {}", row.from, row.to));
        }
        ++carried;
      }
    }
  }
  return carried;
}

}  // namespace

Result<CarriedRows> carry_gone_rows(db::CatalogDb& db, std::span<const GoneRow> gone_rows,
                                    const FilesToTake& files, const fs::path& thumbs_dir) {
  CarriedRows carried;
  if (gone_rows.empty() && files.stale.empty()) return carried;
  std::vector<std::int64_t> ids;
  std::unordered_set<std::int64_t> new_files_only;
  for (const GoneRow& row : gone_rows) {
    ids.push_back(row.id);
    if (row.new_files_only) new_files_only.insert(row.id);
  }
  std::unordered_set<std::int64_t> stays_with_its_file;
  for (const StaleFile& file : files.stale) {
    ids.push_back(file.row_id);
    stays_with_its_file.insert(file.row_id);
  }
  Result<std::vector<db::RowContent>> rows = db::read_row_contents(db, ids);
  if (!rows) return fail(std::move(rows.error()));
  // std::vector<bool> has no span.
  const auto only_new = std::make_unique<bool[]>(rows->size());
  // A row whose file is in place but holds another content follows its content only to
  // a file the catalogue holds no describing row for: one with such a row is a copy.
  for (std::size_t g = 0; g < rows->size(); ++g) {
    only_new[g] = new_files_only.contains((*rows)[g].id) ||
                  stays_with_its_file.contains((*rows)[g].id);
  }
  Result<std::vector<FoundFile>> found = files_to_compare(db, *rows, files);
  if (!found) return fail(std::move(found.error()));
  const auto content_hash = [&](std::size_t index) -> std::optional<std::string> {
    if (files.hashes) return files.hashes->hash_of((*found)[index].path);
    Result<std::string> hash = media::sha256_file_hex((*found)[index].path);
    if (!hash) return std::nullopt;
    return std::move(*hash);
  };
  const Pairing pairing =
      pair_rows(*rows, *found, content_hash, std::span(only_new.get(), rows->size()));
  std::vector<PlannedCarry> planned;
  std::unordered_set<std::size_t> paired;
  for (const auto& [g, f] : pairing.pairs) {
    paired.insert(g);
    const db::RowContent& row = (*rows)[g];
    if ((*found)[f].row_id == row.id) continue;  // stays with its own file
    carried.settled.insert(row.id);
    planned.push_back(plan_carry(row, (*found)[f], files.read_again, thumbs_dir));
    // The row there holds the user's own: it stays and takes what the gone row holds.
    if ((*found)[f].row_holds_users) planned.back().row.when_taken = db::WhenTaken::kYield;
  }
  // A gone row whose content only a stale file holds, whose own row stays there, gives
  // that row what it holds of the user's and goes.
  for (const auto& [g, f] : pairing.kept_apart) {
    const db::RowContent& row = (*rows)[g];
    if (stays_with_its_file.contains(row.id) || !paired.insert(g).second) continue;
    carried.settled.insert(row.id);
    planned.push_back({.row = {.id = row.id,
                               .from = row.file_path,
                               .to = (*found)[f].path,
                               .when_taken = db::WhenTaken::kYield}});
  }
  carried.carried = carry_rows(db, planned, thumbs_dir);
  return carried;
}

}  // namespace sorvi::scan
