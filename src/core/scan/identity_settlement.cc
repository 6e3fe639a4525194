#include "core/scan/identity_settlement.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/path_text.h"
#include "base/text.h"
#include "core/db/waiting_media.h"
#include "core/db/carried_rows.h"
#include "core/db/face_previews.h"
#include "core/db/media_removal.h"
#include "core/media/content_hash.h"
#include "core/scan/base_media_item.h"
#include "core/scan/files_on_record.h"
#include "core/scan/media_reading.h"
#include "core/scan/photo_identity.h"
#include "core/scan/row_contents_by_chunk.h"
#include "core/scan/row_freshness.h"
#include "core/scan/stored_file_state.h"
#include "core/scan/thumbnail_renames.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;

Picture picture_of(const db::RowContent& row) {
  return {row.media_type, row.file_size, row.file_hash, row.modified_at.value_or("")};
}

// What the rule is asked, with what applying its answer needs: each row's content and,
// for a waiting row, the archive id it waits under.
class Observation {
 public:
  std::vector<RowSeen> rows;
  std::vector<db::RowContent> contents;                  // in the order of `rows`
  std::vector<std::optional<std::string>> waiting_under;  // in the order of `rows`
  std::vector<FileSeen> files;
  std::vector<bool> changed_file;  // in the order of `files`: a changed row's file

  void add_row(RowSeen row, const db::RowContent& content,
               const std::optional<std::string>& waiting = std::nullopt) {
    rows.push_back(std::move(row));
    contents.push_back(content);
    waiting_under.push_back(waiting);
  }

  // The SHA-256 of a file, read when the rule asks for it unless `known` holds it.
  HashOf hashing(const KnownHashes* known) const {
    return [this, known](std::size_t index) -> std::optional<std::string> {
      if (known) return known->hash_of(files[index].path);
      Result<std::string> hash = media::sha256_file_hex(os_path(files[index].path));
      if (!hash) return std::nullopt;
      return std::move(*hash);
    };
  }

  std::optional<std::size_t> file_at(std::string_view path) const {
    const auto found = file_index_.find(std::string(path));
    if (found == file_index_.end()) return std::nullopt;
    return found->second;
  }

  std::size_t add_file(FileSeen file) {
    files.push_back(std::move(file));
    changed_file.push_back(false);
    file_index_.emplace(files.back().path, files.size() - 1);
    return files.size() - 1;
  }

  // The file at `path` as it is now, with `row` describing it if any; none when it
  // cannot be examined.
  std::optional<std::size_t> look_at(const std::string& path,
                                     std::optional<std::int64_t> row = std::nullopt,
                                     bool row_holds_users = false) {
    if (const std::optional<std::size_t> known = file_at(path)) return known;
    Result<BaseRecord> base = base_record_for_path(path);
    if (!base || !base->item.file_size) return std::nullopt;
    return add_file({.path = path,
                     .name = base->item.file_name,
                     .picture = {base->item.media_type, base->item.file_size, std::nullopt,
                                 base->item.modified_at.value_or("")},
                     .row = row,
                     .row_holds_users = row_holds_users});
  }

 private:
  std::unordered_map<std::string, std::size_t> file_index_;  // keys: the files' paths
};

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The rows of files gone from their paths as a first read of them leaves them: a whole
// library's may be gone (a drive away), and a row whose picture no file seen has the
// size of settles alone, by its own place, so only the others are read in full later.
struct GoneRowsRead {
  // By id, in id order; kNoSize for a row that never knew its file's size.
  std::vector<std::pair<std::int64_t, std::int64_t>> sizes;
  // Of the rows gone from a folder that is there, which wait or go without a file.
  std::unordered_map<std::int64_t, std::string> paths;
  // The rows not in question that hold the picture of one in question.
  std::vector<db::RowContent> copies;
  // The rows read in full: changed and renamed ones at once, the others a file may hold
  // once the files are known.
  std::unordered_map<std::int64_t, db::RowContent> whole;

  static constexpr std::int64_t kNoSize = -1;

  bool has_row(std::int64_t id) const {
    const auto at = std::ranges::lower_bound(sizes, id, {}, [](const auto& row) { return row.first; });
    return at != sizes.end() && at->first == id;
  }
};

// A gone row that no file seen may hold: it waits, or goes once it may not, alone.
struct AloneRow {
  std::size_t rows_before = 0;  // of the observation's rows, in the order of settling
  db::FoundRow row;
};

// What the copies of some rows' pictures are looked for by: their hashes, and the sizes of
// those without one.
struct ContentKeys {
  std::vector<std::string> hashes;
  std::vector<std::int64_t> sizes_without_hash;

  void add(const Picture& picture) {
    if (picture.hash) {
      hashes.push_back(*picture.hash);
    } else if (picture.size) {
      sizes_without_hash.push_back(*picture.size);
    }
  }
};

// The sizes of the pictures the rows wait for.
std::unordered_set<std::int64_t> sizes_of(const std::vector<db::RowAside>& waiting) {
  std::unordered_set<std::int64_t> sizes;
  for (const db::RowAside& row : waiting) {
    if (row.content.file_size) sizes.insert(*row.content.file_size);
  }
  return sizes;
}

// Adds the rows that hold one of the pictures of `keys` and are not in question.
Status find_copies(db::CatalogDb& db, const ContentKeys& keys,
                   const std::function<bool(std::int64_t)>& in_question,
                   std::vector<db::RowContent>& copies) {
  if (keys.hashes.empty() && keys.sizes_without_hash.empty()) return {};
  Result<std::vector<db::RowContent>> found =
      db::rows_with_content(db, keys.hashes, keys.sizes_without_hash);
  if (!found) return fail(std::move(found.error()));
  for (db::RowContent& copy : *found) {
    if (!in_question(copy.id)) copies.push_back(std::move(copy));
  }
  return {};
}

// Adds, in id order, the copies not in question whose files are there as their rows
// describe them.
void observe_copies(std::vector<db::RowContent>& copies,
                    const std::function<bool(std::int64_t)>& in_question, Observation& observed) {
  std::ranges::sort(copies, {}, &db::RowContent::id);
  for (std::size_t c = 0; c < copies.size(); ++c) {
    const db::RowContent& copy = copies[c];
    if ((c > 0 && copies[c - 1].id == copy.id) || in_question(copy.id) ||
        observed.file_at(copy.file_path)) {
      continue;
    }
    Result<BaseRecord> base = base_record_for_path(copy.file_path);
    if (!base || !row_describes_file({.id = copy.id,
                                      .file_size = copy.file_size,
                                      .modified_at = copy.modified_at},
                                     base->item)) {
      continue;
    }
    observed.add_file({.path = copy.file_path,
                       .name = base->item.file_name,
                       .picture = {base->item.media_type, base->item.file_size, copy.file_hash,
                                   base->item.modified_at.value_or("")},
                       .row = copy.id,
                       .row_holds_users = copy.holds_users});
  }
}

// The rows in question and the files they may be in, with the copies of their pictures
// (identical files whose rows describe them, and a waiting row's own file that got a row
// meanwhile). The gone rows none of those files may hold settle alone: they are left out
// of `observed`, and those gone from a folder that is there are listed in `alone`, in the
// order of `gone`, each with the number of rows of `observed` that come before it.
Status observe(db::CatalogDb& db, std::span<const GoneRow> gone, const FilesSeen& seen,
               const SettleOptions& options, std::int64_t now, Observation& observed,
               std::vector<AloneRow>& alone) {
  GoneRowsRead read;
  std::unordered_set<std::int64_t> with_folder;
  std::vector<std::int64_t> gone_ids;  // sorted: a million of them take 8 MB so
  gone_ids.reserve(gone.size());
  for (const GoneRow& row : gone) {
    gone_ids.push_back(row.id);
    if (!row.missing) with_folder.insert(row.id);
  }
  std::ranges::sort(gone_ids);
  gone_ids.erase(std::ranges::unique(gone_ids).begin(), gone_ids.end());
  std::vector<db::RowAside> waiting;
  if (options.with_waiting_rows) {
    Result<std::vector<db::RowAside>> rows = db::waiting_rows(db);
    if (!rows) return fail(std::move(rows.error()));
    waiting = std::move(*rows);
  }
  std::unordered_set<std::int64_t> waiting_ids;
  for (const db::RowAside& row : waiting) waiting_ids.insert(row.content.id);
  // A row that may wait takes no copy of its picture, nor joins one; a copy found for it
  // could matter only to a waiting row of its size.
  const bool may_wait = options.wait > std::chrono::seconds(0);
  const std::unordered_set<std::int64_t> waiting_sizes = sizes_of(waiting);
  const auto copies_matter = [&](const db::RowContent& row) {
    return !may_wait || (row.file_size && waiting_sizes.contains(*row.file_size));
  };
  // A changed row whose file cannot be examined is no part of the question, nor are its
  // copies; it may be a copy itself.
  std::unordered_set<std::int64_t> changed_in_question;
  const auto in_question = [&](std::int64_t id) {
    return std::ranges::binary_search(gone_ids, id) || changed_in_question.contains(id) ||
           waiting_ids.contains(id);
  };

  // The changed rows, and the renamed ones among those in question, are read whole at once.
  std::vector<std::int64_t> whole_ids;
  for (const StaleFile& file : seen.stale) whole_ids.push_back(file.row_id);
  for (const SeenMove& move : seen.moved) {
    if (std::ranges::binary_search(gone_ids, move.row_id)) whole_ids.push_back(move.row_id);
  }
  Status whole_read = for_each_row_content(
      db, whole_ids, RowsTold::kWhatTheyHold, [&](std::span<const db::RowContent> rows) {
        for (const db::RowContent& row : rows) read.whole.emplace(row.id, row);
        return Status{};
      });
  if (!whole_read) return whole_read;
  std::vector<std::int64_t> row_sizes;
  Status first_read = for_each_row_content(
      db, gone_ids, RowsTold::kNothingMore, [&](std::span<const db::RowContent> rows) -> Status {
    ContentKeys keys;
    for (const db::RowContent& row : rows) {
      read.sizes.emplace_back(row.id, row.file_size.value_or(GoneRowsRead::kNoSize));
      if (with_folder.contains(row.id)) read.paths.emplace(row.id, row.file_path);
      if (copies_matter(row)) keys.add(picture_of(row));
    }
    return find_copies(db, keys, in_question, read.copies);
  });
  if (!first_read) return first_read;

  // A rename tells what the file at its end holds: the picture of the row it moved.
  for (const SeenMove& move : seen.moved) {
    const auto row = read.whole.find(move.row_id);
    if (row == read.whole.end() || observed.file_at(move.to)) continue;
    observed.add_file({.path = move.to,
                       .name = std::string(last_path_component(move.to)),
                       .picture = picture_of(row->second)});
  }
  ContentKeys changed_keys;
  for (const StaleFile& file : seen.stale) {
    const auto row = read.whole.find(file.row_id);
    if (row == read.whole.end()) continue;
    // A file that cannot be examined now is no part of the question: it is indexed, or
    // fails, later.
    const std::optional<std::size_t> at = observed.look_at(file.path);
    if (!at) continue;
    observed.changed_file[*at] = true;
    changed_in_question.insert(row->second.id);
    if (row->second.file_size) row_sizes.push_back(*row->second.file_size);
    if (copies_matter(row->second)) changed_keys.add(picture_of(row->second));
    observed.add_row({.id = row->second.id,
                      .path = row->second.file_path,
                      .name = row->second.file_name,
                      .picture = picture_of(row->second),
                      .holds_users = row->second.holds_users,
                      .place = RowPlace::kChanged,
                      .file = *at,
                      .may_wait = may_wait},
                     row->second);
  }
  for (const db::RowAside& row : waiting) {
    if (row.content.file_size) row_sizes.push_back(*row.content.file_size);
    changed_keys.add(picture_of(row.content));
  }
  if (Status copies = find_copies(db, changed_keys, in_question, read.copies); !copies) {
    return copies;
  }

  // New files matter only to rows whose files are gone; a swap needs none.
  if (!read.sizes.empty() || !waiting.empty()) {
    if (!seen.unknown.empty()) {
      for (const auto& [id, size] : read.sizes) {
        if (size != GoneRowsRead::kNoSize) row_sizes.push_back(size);
      }
    }
    std::ranges::sort(row_sizes);
    for (const std::string& path : seen.unknown) {
      if (observed.file_at(path)) continue;
      Result<BaseRecord> base = base_record_for_path(path);
      if (!base || !base->item.file_size ||
          !std::ranges::binary_search(row_sizes, *base->item.file_size)) {
        continue;
      }
      observed.add_file({.path = path,
                         .name = base->item.file_name,
                         .picture = {base->item.media_type, base->item.file_size, std::nullopt,
                                     base->item.modified_at.value_or("")}});
    }
    // A waiting row's own path may hold its picture again.
    for (const db::RowAside& row : waiting) {
      const std::string& path = row.content.file_path;
      if (observed.file_at(path)) continue;
      Result<std::optional<StoredFileState>> there = read_stored_file_state(db, path);
      if (!there) return fail(std::move(there.error()));
      if (!*there) observed.look_at(path);  // one with a row is found below, as a copy
    }
  }
  observe_copies(read.copies, in_question, observed);

  // Only the gone rows of a size some file has can take, or join, a file.
  std::unordered_set<std::int64_t> file_sizes;
  for (const FileSeen& file : observed.files) {
    if (file.picture.size) file_sizes.insert(*file.picture.size);
  }
  std::vector<std::int64_t> with_files;
  for (const auto& [id, size] : read.sizes) {
    if (file_sizes.contains(size) && !read.whole.contains(id)) with_files.push_back(id);
  }
  Status second_read = for_each_row_content(
      db, with_files, RowsTold::kWhatTheyHold, [&](std::span<const db::RowContent> rows) {
    for (const db::RowContent& row : rows) read.whole.emplace(row.id, row);
    return Status{};
  });
  if (!second_read) return second_read;
  for (const GoneRow& gone_row : gone) {
    if (!read.has_row(gone_row.id)) continue;  // no row any more
    const auto row = read.whole.find(gone_row.id);
    if (row == read.whole.end()) {
      // One missing with its folder stays where it is.
      if (!gone_row.missing) {
        alone.push_back({observed.rows.size(), {gone_row.id, read.paths.at(gone_row.id)}});
      }
      continue;
    }
    observed.add_row({.id = row->second.id,
                      .path = row->second.file_path,
                      .name = row->second.file_name,
                      .picture = picture_of(row->second),
                      .holds_users = row->second.holds_users,
                      .place = gone_row.missing ? RowPlace::kMissing : RowPlace::kGone,
                      .may_wait = may_wait},
                     row->second);
  }
  for (const db::RowAside& row : waiting) {
    const bool waits_on = now - row.since < options.wait.count();
    observed.add_row({.id = row.content.id,
                      .path = row.content.file_path,
                      .name = row.content.file_name,
                      .picture = picture_of(row.content),
                      .holds_users = row.content.holds_users,
                      .place = RowPlace::kWaiting,
                      .may_wait = waits_on},
                     row.content, row.archive_id);
  }
  return {};
}

// Carries this many rows in one commit: each commit waits for the disk.
constexpr std::size_t kCarriesPerCommit = 512;

// A carry with what it asks of the thumbnails folder.
struct PlannedCarry {
  db::RowCarry row;
  std::string old_thumbnail;  // meaningful only when row.thumbnail is set
};

// The carry of `row` to `to`, with its thumbnail renamed to the name the new path gives
// it, so that an unchanged file is not read again; none when the file there changed
// since its row read it.
PlannedCarry plan_carry(const db::RowContent& row, const FileSeen& to, bool into_changed_file,
                        const fs::path& thumbs_dir) {
  PlannedCarry planned{.row = {.id = row.id, .from = row.file_path, .to = to.path},
                       .old_thumbnail =
                           thumbnail_path_for(row.file_path, row.media_type, thumbs_dir).string()};
  if (!into_changed_file && row.thumbnail_path == planned.old_thumbnail &&
      row.media_type == to.picture.media_type) {
    planned.row.thumbnail = thumbnail_path_for(to.path, to.picture.media_type, thumbs_dir).string();
  }
  return planned;
}

// The thumbnail file of a row carried or given back, renamed after the row's new path.
void follow_thumbnail(db::CatalogDb& db, const PlannedCarry& planned) {
  const db::RowCarry& row = planned.row;
  if (!row.thumbnail) return;
  rename_thumbnail_file(db, {.id = row.id, .from = planned.old_thumbnail, .to = *row.thumbnail},
                        fmt::format("carry {} -> {}", row.from, row.to));
}

// Carries the planned rows, a batch per commit; the number that followed their pictures.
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
        follow_thumbnail(db, planned[i]);
        ++carried;
      }
    }
  }
  return carried;
}

}  // namespace

Result<Settled> settle_identities(db::CatalogDb& db, std::span<const GoneRow> gone,
                                  const FilesSeen& files, const SettleOptions& options) {
  const std::int64_t now = unix_now();
  Observation observed;
  std::vector<AloneRow> alone;
  if (Status seen = observe(db, gone, files, options, now, observed, alone); !seen) {
    return fail(std::move(seen.error()));
  }
  Settled settled;
  if (observed.rows.empty() && alone.empty()) return settled;
  const std::vector<RowFate> fates =
      decide_identities(observed.rows, observed.files, observed.hashing(options.hashes));

  std::vector<db::FoundRow> to_wait, to_remove;
  std::vector<PlannedCarry> carries, returning_thumbnails;
  std::vector<db::WaitingReturn> takes_back, joins, live_joins;
  std::vector<std::pair<std::string, std::int64_t>> to_forget;
  const bool may_wait = options.wait > std::chrono::seconds(0);
  auto next_alone = alone.begin();
  const auto settle_alone_up_to = [&](std::size_t rows_before) {
    for (; next_alone != alone.end() && next_alone->rows_before <= rows_before; ++next_alone) {
      settled.moved_on.insert(next_alone->row.id);
      (may_wait ? to_wait : to_remove).push_back(std::move(next_alone->row));
    }
  };
  for (std::size_t r = 0; r < observed.rows.size(); ++r) {
    settle_alone_up_to(r);
    const RowFate& fate = fates[r];
    const db::RowContent& row = observed.contents[r];
    const std::optional<std::string>& waiting = observed.waiting_under[r];
    if (fate.kind == RowFate::Kind::kStays) continue;
    if (!waiting) settled.moved_on.insert(row.id);
    switch (fate.kind) {
      case RowFate::Kind::kStays:
        break;
      case RowFate::Kind::kWaits:
        if (!waiting) to_wait.push_back({row.id, row.file_path});
        break;
      case RowFate::Kind::kGoes:
        if (waiting) {
          to_forget.emplace_back(*waiting, row.id);
        } else {
          to_remove.push_back({row.id, row.file_path});
        }
        break;
      case RowFate::Kind::kTakes: {
        const FileSeen& file = observed.files[fate.file];
        const PlannedCarry planned =
            plan_carry(row, file, observed.changed_file[fate.file], options.thumbs_dir);
        if (waiting) {
          takes_back.push_back({.archive_id = *waiting,
                                .id = row.id,
                                .path = file.path,
                                .thumbnail = planned.row.thumbnail});
          returning_thumbnails.push_back(planned);
        } else {
          carries.push_back(planned);
        }
        break;
      }
      case RowFate::Kind::kJoins: {
        // A row in the library leaves its path first, as one that waits does, for the row
        // that takes that path; it joins the other once that one is in its place.
        const std::string& into = observed.files[fate.file].path;
        if (waiting) {
          joins.push_back({*waiting, row.id, into, true});
        } else {
          to_wait.push_back({row.id, row.file_path});
          live_joins.push_back({db::waiting_archive_id(now), row.id, into, true});
        }
        break;
      }
    }
  }
  settle_alone_up_to(observed.rows.size());

  const fs::path previews = db::face_preview_dir(options.thumbs_dir);
  // Rows put out of their paths leave them first, so that the rows carried there find
  // them free.
  Result<std::vector<std::int64_t>> waiting = db::set_rows_waiting(db, to_wait, now);
  if (!waiting) return fail(std::move(waiting.error()));
  // A row moved or removed since it was read joins nothing.
  const std::unordered_set<std::int64_t> set_aside(waiting->begin(), waiting->end());
  for (db::WaitingReturn& join : live_joins) {
    if (set_aside.contains(join.id)) joins.push_back(std::move(join));
  }
  Result<std::int64_t> removed = db::delete_media_items_found(db, to_remove, previews);
  if (!removed) return fail(std::move(removed.error()));
  // Joining rows are counted among those set aside.
  settled.left = static_cast<std::int64_t>(waiting->size()) + *removed;
  settled.carried = carry_rows(db, carries, options.thumbs_dir);
  if (Status back = db::return_waiting_rows(db, takes_back, previews); !back) {
    return fail(std::move(back.error()));
  }
  settled.carried += static_cast<std::int64_t>(takes_back.size());
  for (const PlannedCarry& back : returning_thumbnails) follow_thumbnail(db, back);
  // A row joins another only once that one is in its place.
  if (Status back = db::return_waiting_rows(db, joins, previews); !back) {
    return fail(std::move(back.error()));
  }
  if (Status forgotten = db::forget_waiting_rows(db, to_forget, previews); !forgotten) {
    return fail(std::move(forgotten.error()));
  }
  return settled;
}

Result<Settled> settle_files(db::CatalogDb& db, std::span<const GoneRow> gone,
                             std::span<const std::string> files, const SettleOptions& options) {
  Result<FilesOnRecord> on_record = files_on_record(db, files);
  if (!on_record) return fail(std::move(on_record.error()));
  return settle_identities(db, gone, {.unknown = on_record->unknown, .stale = on_record->stale},
                           options);
}

std::vector<bool> pictures_back_in_place(db::CatalogDb& db,
                                         std::span<const db::RowContent> aside,
                                         const KnownHashes* hashes) {
  Observation observed;
  for (const db::RowContent& row : aside) {
    observed.add_row({.id = row.id,
                      .path = row.file_path,
                      .name = row.file_name,
                      .picture = picture_of(row),
                      .holds_users = row.holds_users,
                      .place = RowPlace::kWaiting},
                     row);
    // A row that cannot be read counts as none: the file is looked at as it is.
    const std::optional<StoredFileState> there =
        read_stored_file_state(db, row.file_path).value_or(std::nullopt);
    Result<BaseRecord> base = base_record_for_path(row.file_path);
    const bool described = there && base && row_describes_file(*there, base->item);
    observed.look_at(row.file_path, described ? std::optional(there->id) : std::nullopt);
  }
  const std::vector<RowFate> fates =
      decide_identities(observed.rows, observed.files, observed.hashing(hashes));
  std::vector<bool> in_place;
  for (std::size_t r = 0; r < fates.size(); ++r) {
    // A row that never knew its file's size cannot tell one picture from another: it
    // comes back to the file the operation took it away with.
    in_place.push_back(!observed.rows[r].picture.size ||
                       (fates[r].kind == RowFate::Kind::kTakes &&
                        observed.files[fates[r].file].path == observed.rows[r].path));
  }
  return in_place;
}

}  // namespace sorvi::scan
