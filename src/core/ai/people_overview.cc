#include "core/ai/people_overview.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/ai/face_grouping.h"
#include "core/ai/face_grouping_memory.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db/catalogue_identity.h"
#include "core/db/face_box.h"
#include "core/db/face_queries.h"
#include "core/db/media_store.h"
#include "core/db/people_store.h"
#include "core/db/record_rows.h"
#include "core/db/settings.h"
#include "core/system/free_memory.h"

namespace sorvi::ai {
namespace {

constexpr float kAreaTie = 1e-6f;

// What a tile shows of its media item.
struct TileItem {
  std::int64_t id = 0;
  std::string file_path;
  std::optional<std::string> thumbnail_path;
  std::string media_type;
  std::optional<std::int32_t> width, height;
};

// Media items by id, each read once per build (a group photo stands behind many tiles);
// only what a tile shows is kept of each, as tens of thousands of groups' items are.
class ItemReader {
 public:
  explicit ItemReader(db::CatalogDb& db) : db_(db) {}

  Result<const TileItem*> get(std::int64_t id) {
    auto [at, fresh] = items_.try_emplace(id);
    if (fresh) {
      Result<std::optional<MediaItem>> read = db::get_media_item_by_id(db_, id);
      if (!read) {
        items_.erase(at);
        return fail(std::move(read.error()));
      }
      if (*read) {
        MediaItem& item = **read;
        at->second = TileItem{item.id, std::move(item.file_path), std::move(item.thumbnail_path),
                              std::move(item.media_type), item.width, item.height};
      }
    }
    return at->second ? &*at->second : nullptr;
  }

 private:
  db::CatalogDb& db_;
  std::map<std::int64_t, std::optional<TileItem>> items_;
};

TrombinoscopeRow row_for(std::string kind, std::int64_t face_id, std::vector<float> bbox,
                         const std::optional<std::string>& preview, const TileItem& item) {
  TrombinoscopeRow row;
  row.row_kind = std::move(kind);
  row.representative_face_id = face_id;
  row.media_item_id = item.id;
  row.file_path = item.file_path;
  row.thumbnail_path = item.thumbnail_path;
  row.media_type = item.media_type;
  row.width = item.width;
  row.height = item.height;
  row.bbox = std::move(bbox);
  row.face_preview_path = preview;
  return row;
}

// The person's tile, or none when no face of theirs leads to an item.
Result<std::optional<TrombinoscopeRow>> named_row(db::CatalogDb& db, ItemReader& items,
                                                  const PersonSummary& person) {
  std::optional<db::LargestFace> face;
  const TileItem* item = nullptr;
  Result<std::optional<std::int64_t>> cover = db::get_person_cover(db, person.id);
  if (!cover) return fail(std::move(cover.error()));
  if (*cover) {
    auto in_cover = db::list_person_faces_in_media(db, person.id, **cover);
    if (!in_cover) return fail(std::move(in_cover.error()));
    if (*in_cover) {
      Result<const TileItem*> cover_item = items.get(**cover);
      if (!cover_item) return fail(std::move(cover_item.error()));
      if (*cover_item) {
        face = std::move(*in_cover);
        item = *cover_item;
      }
    }
  }
  if (!item) {
    auto largest = db::list_faces_of_person(db, person.id);
    if (!largest) return fail(std::move(largest.error()));
    if (!*largest) return std::nullopt;
    Result<const TileItem*> face_item = items.get((*largest)->media_item_id.value_or(0));
    if (!face_item) return fail(std::move(face_item.error()));
    if (!*face_item) return std::nullopt;
    face = std::move(*largest);
    item = *face_item;
  }
  TrombinoscopeRow row =
      row_for("named", face->id, db::parse_bbox(face->bbox_json), face->face_preview_path, *item);
  row.person_id = person.id;
  row.display_name = person.display_name;
  row.face_count = person.face_count;
  row.social_category = person.social_category;
  return row;
}

// An unassigned face as its group's tile weighs it: a hundred thousand faces' boxes and
// preview paths are not held through the grouping, only read again for the faces that
// stand for a group.
struct UnnamedFace {
  std::int64_t id = 0;
  std::int64_t media_item_id = 0;
  float area = 0;
  bool has_preview = false;
};

// The face that stands for a group: the largest, ties (within kAreaTie) going to one
// with a preview, then to the lower id.
const UnnamedFace& representative(const std::vector<const UnnamedFace*>& members) {
  const UnnamedFace* choice = members.front();
  for (const UnnamedFace* face : members) {
    if (face == choice) continue;
    bool replace = false;
    if (face->area > choice->area + kAreaTie) {
      replace = true;
    } else if (std::fabs(face->area - choice->area) <= kAreaTie) {
      replace = face->has_preview != choice->has_preview ? face->has_preview : face->id < choice->id;
    }
    if (replace) choice = face;
  }
  return *choice;
}

constexpr std::int64_t kFacesPerPage = 4096;

// The unassigned sure faces as the tiles need them (their embeddings' bytes left out),
// with each one's fingerprint and, where asked for, their embeddings in one block, in
// ascending id order.
struct UnnamedFaces {
  std::vector<UnnamedFace> faces;
  std::vector<FaceGroupingMemory::Face> grouped;
  FaceEmbeddings embeddings{FaceEmbeddings::Precision::half};
};

// Faces' vectors are decoded as read: a hundred thousand faces' bytes are never held
// beside their vectors, which stay in half precision as they are stored (in full where
// an earlier build stored them so). Past the faces compared pair by pair, the vectors are
// set aside as they are read (face_embeddings.h): a library's faces are then grouped with
// only a byte a value held.
using SetAsideIn = std::optional<std::filesystem::path>;

// A block for the vectors of `count` faces.
FaceEmbeddings embeddings_block(std::size_t count, const SetAsideIn& set_aside_in) {
  if (set_aside_in && count > kComparedPairwiseUpTo) {
    return FaceEmbeddings::set_aside(FaceEmbeddings::Precision::half, *set_aside_in);
  }
  return FaceEmbeddings(FaceEmbeddings::Precision::half);
}

// Adds the vector of `blob`, which holds one of `dimension` values, to `block`, meant
// for `count` faces.
void add_embedding(FaceEmbeddings& block, std::string_view blob, std::size_t dimension,
                   std::size_t count) {
  if (block.size() == 0) block.reserve(count, count * dimension);
  if (auto halves = db::decode_half_embedding(blob)) {
    block.add(*halves);
  } else {
    block.add(*db::decode_embedding(blob));
  }
}

// Read a page at a time; bytes that hold no vector leave their face out.
Result<UnnamedFaces> read_unnamed_faces(db::CatalogDb& db, std::optional<std::int64_t> limit,
                                        double min_detection_score, bool with_embeddings,
                                        const SetAsideIn& set_aside_in = std::nullopt) {
  Result<std::int64_t> count = db::count_unassigned_faces(db, min_detection_score);
  if (!count) return fail(std::move(count.error()));
  std::int64_t left = std::min(*count, limit.value_or(*count));
  const auto expected = static_cast<std::size_t>(left);
  UnnamedFaces out;
  if (with_embeddings) out.embeddings = embeddings_block(expected, set_aside_in);
  out.faces.reserve(expected);
  out.grouped.reserve(expected);
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  std::size_t pages = 0;
  // The count bounds the reads: faces added since (outside one read) wait for the next
  // overview.
  while (left > 0) {
    const std::int64_t asked = std::min(left, kFacesPerPage);
    auto page = db::list_unassigned_faces_after(db, after, asked, min_detection_score);
    if (!page) return fail(std::move(page.error()));
    for (db::UnassignedFace& face : *page) {
      const std::optional<std::size_t> dimension = db::embedding_dimension(face.embedding);
      if (!dimension) continue;
      if (with_embeddings) add_embedding(out.embeddings, face.embedding, *dimension, expected);
      out.grouped.push_back({face.id, FaceGroupingMemory::fingerprint(face.embedding)});
      out.faces.push_back({.id = face.id,
                           .media_item_id = face.media_item_id,
                           .area = db::face_area(face.bbox_json),
                           .has_preview = face.face_preview_path.has_value()});
    }
    if (std::cmp_less(page->size(), asked)) break;
    left -= asked;
    after = page->back().id;
    // The pages' bytes, freed between the kept faces, go back now and then.
    if (++pages % 8 == 0) system::give_back_free_memory();
  }
  // The last pages' too, before the grouping takes its own.
  system::give_back_free_memory();
  return out;
}

// The vectors of `faces`, as read_unnamed_faces found them earlier in the same read, in
// their order.
Result<FaceEmbeddings> read_unnamed_embeddings(db::CatalogDb& db,
                                               const std::vector<FaceGroupingMemory::Face>& faces,
                                               double min_detection_score,
                                               const SetAsideIn& set_aside_in) {
  FaceEmbeddings out = embeddings_block(faces.size(), set_aside_in);
  std::size_t next = 0;
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  std::size_t pages = 0;
  while (next < faces.size()) {
    auto page = db::list_unassigned_face_embeddings(db, after, kFacesPerPage, min_detection_score);
    if (!page) return fail(std::move(page.error()));
    // Those left out before (no vector, or past a limit) are passed over again.
    for (const auto& [id, blob] : *page) {
      if (next == faces.size() || id != faces[next].id) continue;
      add_embedding(out, blob, *db::embedding_dimension(blob), faces.size());
      ++next;
    }
    if (std::cmp_less(page->size(), kFacesPerPage)) break;
    after = page->back().first;
    if (++pages % 8 == 0) system::give_back_free_memory();
  }
  // The same read finds the same faces.
  assert(next == faces.size());
  system::give_back_free_memory();
  return out;
}

// The tiles of the unnamed groups: `faces` each in group `group_of` (numbered from 0).
Status add_unnamed_rows(db::CatalogDb& db, ItemReader& items, const std::vector<UnnamedFace>& faces,
                        const std::vector<std::size_t>& group_of,
                        std::vector<TrombinoscopeRow>& rows) {
  std::vector<std::vector<const UnnamedFace*>> groups;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (group_of[i] >= groups.size()) groups.resize(group_of[i] + 1);
    groups[group_of[i]].push_back(&faces[i]);
  }
  rows.reserve(rows.size() + groups.size());
  // The boxes and previews of the faces that stand for the groups, a share of the groups
  // at a time.
  constexpr std::size_t kTilesPerRead = 4096;
  for (std::size_t from = 0; from < groups.size(); from += kTilesPerRead) {
    const std::span<const std::vector<const UnnamedFace*>> share =
        std::span(groups).subspan(from, std::min(kTilesPerRead, groups.size() - from));
    std::vector<const UnnamedFace*> shown;
    std::vector<std::int64_t> ids;
    for (const std::vector<const UnnamedFace*>& members : share) {
      shown.push_back(&representative(members));
      ids.push_back(shown.back()->id);
    }
    Result<std::vector<FaceRecord>> records = db::list_faces_by_ids(db, ids);
    if (!records) return fail(std::move(records.error()));
    for (std::size_t g = 0; g < share.size(); ++g) {
      const UnnamedFace& face = *shown[g];
      const auto record = std::lower_bound(
          records->begin(), records->end(), face.id,
          [](const FaceRecord& r, std::int64_t id) { return r.id < id; });
      // Read in the same transaction as the face, so found; without its record, no tile.
      if (record == records->end() || record->id != face.id) continue;
      Result<const TileItem*> item = items.get(face.media_item_id);
      if (!item) return fail(std::move(item.error()));
      if (!*item) continue;
      TrombinoscopeRow row = row_for("unnamed_cluster", face.id, std::move(record->bbox),
                                     record->face_preview_path, **item);
      row.face_count = static_cast<std::int64_t>(share[g].size());
      row.face_instance_ids.reserve(share[g].size());
      for (const UnnamedFace* member : share[g]) row.face_instance_ids.push_back(member->id);
      std::sort(row.face_instance_ids.begin(), row.face_instance_ids.end());
      rows.push_back(std::move(row));
    }
  }
  return {};
}

Status add_named_rows(db::CatalogDb& db, ItemReader& items, std::vector<TrombinoscopeRow>& rows) {
  Result<std::vector<PersonSummary>> people = db::list_people_with_counts(db);
  if (!people) return fail(std::move(people.error()));
  for (const PersonSummary& person : *people) {
    if (person.face_count < 1) continue;
    Result<std::optional<TrombinoscopeRow>> row = named_row(db, items, person);
    if (!row) return fail(std::move(row.error()));
    if (*row) rows.push_back(std::move(**row));
  }
  return {};
}

// Every tile from one read, the unnamed faces grouped as `group_of` says.
Status add_rows(db::CatalogDb& db, const std::vector<UnnamedFace>& faces,
                const std::vector<std::size_t>& group_of, std::vector<TrombinoscopeRow>& rows) {
  ItemReader items(db);
  if (Status named = add_named_rows(db, items, rows); !named) return named;
  return add_unnamed_rows(db, items, faces, group_of, rows);
}

// Which catalogue `read` reads, in a read of its own.
Result<std::optional<std::string>> catalogue_identity(const CatalogRead& read) {
  std::optional<std::string> identity;
  Status asked = read([&](db::CatalogDb& db) -> Status {
    Result<std::optional<std::string>> told = db::catalogue_identity(db);
    if (!told) return fail(std::move(told.error()));
    identity = std::move(*told);
    return {};
  });
  if (!asked) return fail(std::move(asked.error()));
  return identity;
}

// The overview with the faces' vectors set aside in `set_aside_in`, or held.
Result<std::vector<TrombinoscopeRow>> build_rows(const CatalogRead& read,
                                                 std::optional<std::int64_t> unnamed_limit,
                                                 FaceGroupingMemory* memory,
                                                 const SetAsideIn& set_aside_in) {
  if (memory) memory->take_kept_file([&] { return catalogue_identity(read); });
  std::vector<TrombinoscopeRow> rows;
  // The first read: the faces to group, and every tile when their groups are kept.
  std::optional<UnnamedFaces> first;
  Status read_first = read([&](db::CatalogDb& db) -> Status {
    // Faces the detector is unsure of (a painting, a pet, a blurred stranger) form no group.
    const db::AppSettings settings = db::load_settings(db);
    // Where groups are kept the faces are most often among them, as at a start: their
    // vectors are read only when they are not.
    const bool kept_likely = memory && memory->holds_groups();
    Result<UnnamedFaces> faces =
        read_unnamed_faces(db, unnamed_limit, settings.face_min_detection_score, !kept_likely,
                           set_aside_in);
    if (!faces) return fail(std::move(faces.error()));
    if (memory) {
      if (std::optional<std::vector<std::size_t>> kept = memory->kept_groups(faces->grouped)) {
        return add_rows(db, faces->faces, *kept, rows);
      }
    }
    if (kept_likely) {
      Result<FaceEmbeddings> vectors = read_unnamed_embeddings(
          db, faces->grouped, settings.face_min_detection_score, set_aside_in);
      if (!vectors) return fail(std::move(vectors.error()));
      faces->embeddings = std::move(*vectors);
    }
    first = std::move(*faces);
    // The faces' pages fill this connection's cache and serve no later read: let go of
    // them before the grouping takes its memory.
    db.lock()->release_cache();
    system::give_back_free_memory();
    return {};
  });
  if (!read_first) return fail(std::move(read_first.error()));

  if (first) {
    // Grouped afresh with no connection held; only what identifies a face is kept for
    // the second read.
    std::vector<UnnamedFace>().swap(first->faces);
    Result<std::vector<std::size_t>> grouped =
        memory ? memory->groups(first->grouped, [&] { return std::move(first->embeddings); })
               : group_faces(std::move(first->embeddings));
    // Kept groups may have answered without them.
    first->embeddings = FaceEmbeddings();
    if (!grouped) return fail(std::move(grouped.error()).with_context("group unnamed faces"));
    const std::vector<std::size_t>& group_of = *grouped;
    Status read_second = read([&](db::CatalogDb& db) -> Status {
      const db::AppSettings settings = db::load_settings(db);
      Result<UnnamedFaces> now =
          read_unnamed_faces(db, unnamed_limit, settings.face_min_detection_score, false);
      if (!now) return fail(std::move(now.error()));
      // The faces' pages again serve nothing after: let go of them before the tiles take
      // their memory.
      db.lock()->release_cache();
      const FaceGroupingMemory::StillGrouped still =
          FaceGroupingMemory::still_grouped(first->grouped, group_of, now->grouped);
      std::vector<UnnamedFace> faces;
      faces.reserve(still.at.size());
      for (std::size_t at : still.at) faces.push_back(now->faces[at]);
      return add_rows(db, faces, still.group_of, rows);
    });
    if (!read_second) return fail(std::move(read_second.error()));
  }

  std::stable_sort(rows.begin(), rows.end(),
                   [](const TrombinoscopeRow& a, const TrombinoscopeRow& b) {
                     if (a.face_count != b.face_count) return a.face_count > b.face_count;
                     return a.representative_face_id < b.representative_face_id;
                   });
  return rows;
}

}  // namespace

Result<std::vector<TrombinoscopeRow>> build_trombinoscope(const CatalogRead& read,
                                                          std::optional<std::int64_t> unnamed_limit,
                                                          FaceGroupingMemory* memory,
                                                          const std::filesystem::path& scratch_folder) {
  std::error_code no_folder;
  SetAsideIn folder =
      scratch_folder.empty() ? std::filesystem::temp_directory_path(no_folder) : scratch_folder;
  // Without a folder to set them aside in, the vectors are held.
  if (no_folder) folder.reset();
  Result<std::vector<TrombinoscopeRow>> rows = build_rows(read, unnamed_limit, memory, folder);
  // A scratch file that failed (a full disk) costs the memory it would have saved, not
  // the groups: they are made again with the vectors held.
  if (!rows && folder && rows.error().code() == kScratchFileFailure) {
    rows = build_rows(read, unnamed_limit, memory, std::nullopt);
  }
  return rows;
}

Result<std::vector<TrombinoscopeRow>> build_trombinoscope(db::CatalogDb& db,
                                                          std::optional<std::int64_t> unnamed_limit,
                                                          FaceGroupingMemory* memory) {
  return build_trombinoscope(
      [&db](const std::function<Status(db::CatalogDb&)>& body) { return body(db); },
      unnamed_limit, memory);
}

}  // namespace sorvi::ai
