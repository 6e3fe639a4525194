#include "core/ai/people_overview.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/ai/face_grouping.h"
#include "core/ai/face_grouping_memory.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db/catalogue_identity.h"
#include "core/db/face_box.h"
#include "core/db/face_queries.h"
#include "core/db/media_tiles.h"
#include "core/db/people_store.h"
#include "core/db/settings.h"
#include "core/system/free_memory.h"

namespace sorvi::ai {
namespace {

constexpr float kAreaTie = 1e-6f;

// The media items of every tile, read at once: a group photo stands behind many tiles,
// and tens of thousands of groups' items are read at a start.
class TileItems {
 public:
  static Result<TileItems> read(db::CatalogDb& db, const std::vector<std::int64_t>& ids) {
    Result<std::vector<db::MediaTile>> items = db::list_media_tiles(db, ids);
    if (!items) return fail(std::move(items.error()));
    return TileItems(std::move(*items));
  }

  // The item, or none when it has no row; valid while this lives.
  const db::MediaTile* find(std::int64_t id) const {
    const auto at = std::ranges::lower_bound(items_, id, {}, &db::MediaTile::id);
    return at != items_.end() && at->id == id ? &*at : nullptr;
  }

 private:
  explicit TileItems(std::vector<db::MediaTile> items) : items_(std::move(items)) {}
  std::vector<db::MediaTile> items_;  // by ascending id
};

TrombinoscopeRow row_for(std::string kind, std::int64_t face_id, std::vector<float> bbox,
                         const std::optional<std::string>& preview, const db::MediaTile& item) {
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

// The faces that may stand for a person: their largest in their cover item, and their
// largest anywhere, which stands for them when the cover shows them not or is gone.
struct NamedChoice {
  const PersonSummary* person = nullptr;
  std::optional<std::int64_t> cover;
  std::optional<db::LargestFace> in_cover;  // when the cover item shows them
  const db::LargestFace* anywhere = nullptr;
};

// The choices of every person shown in a media item; `largest` holds their largest faces
// anywhere (db::largest_face_of_each_person) and outlives the choices.
Result<std::vector<NamedChoice>> named_choices(
    db::CatalogDb& db, const std::vector<PersonSummary>& people,
    const std::map<std::int64_t, db::LargestFace>& largest) {
  std::vector<NamedChoice> choices;
  for (const PersonSummary& person : people) {
    if (person.face_count < 1) continue;
    NamedChoice choice{.person = &person};
    Result<std::optional<std::int64_t>> cover = db::get_person_cover(db, person.id);
    if (!cover) return fail(std::move(cover.error()));
    if (*cover) {
      Result<std::optional<db::LargestFace>> in_cover =
          db::list_person_faces_in_media(db, person.id, **cover);
      if (!in_cover) return fail(std::move(in_cover.error()));
      choice.cover = *cover;
      choice.in_cover = std::move(*in_cover);
    }
    if (const auto found = largest.find(person.id); found != largest.end()) {
      choice.anywhere = &found->second;
    }
    choices.push_back(std::move(choice));
  }
  return choices;
}

// The person's tile, or none when no face of theirs leads to an item.
std::optional<TrombinoscopeRow> named_row(const NamedChoice& choice, const TileItems& items) {
  const db::LargestFace* face = nullptr;
  const db::MediaTile* item = nullptr;
  if (choice.in_cover) {
    item = items.find(*choice.cover);
    if (item) face = &*choice.in_cover;
  }
  if (!item) {
    if (!choice.anywhere) return std::nullopt;
    item = items.find(choice.anywhere->media_item_id.value_or(0));
    if (!item) return std::nullopt;
    face = choice.anywhere;
  }
  TrombinoscopeRow row =
      row_for("named", face->id, db::parse_bbox(face->bbox_json), face->face_preview_path, *item);
  const PersonSummary& person = *choice.person;
  row.person_id = person.id;
  row.display_name = person.display_name;
  row.face_count = person.face_count;
  row.social_category = person.social_category;
  return row;
}

// An unassigned face as its group's tile weighs and shows it. A hundred thousand faces
// are let go of before they are grouped afresh, which holds a library's vectors.
struct UnnamedFace {
  std::int64_t id = 0;
  std::int64_t media_item_id = 0;
  std::vector<float> box;
  float area = 0;  // of the box
  std::optional<std::string> preview;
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
      const bool has_preview = face->preview.has_value();
      replace = has_preview != choice->preview.has_value() ? has_preview : face->id < choice->id;
    }
    if (replace) choice = face;
  }
  return *choice;
}

constexpr std::int64_t kFacesPerPage = 4096;

// The unassigned sure faces as the tiles need them (their embeddings' bytes left out),
// with each one's fingerprint and, where asked for, their embeddings in one block, in
// ascending id order; and the people's faces where read with them.
struct UnnamedFaces {
  std::vector<UnnamedFace> faces;
  std::vector<FaceGroupingMemory::Face> grouped;
  FaceEmbeddings embeddings{FaceEmbeddings::Precision::half};
  std::optional<db::PeopleFaces> people;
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

// Takes `face` into `out`, with the vector of `embedding` when given (`out` being meant
// for `expected` faces); bytes that hold no vector, as its stamp tells, leave it out.
void take_face(UnnamedFaces& out, const db::UnassignedFaceView& face,
               std::optional<std::string_view> embedding, std::size_t expected) {
  if (face.embedding_stamp == 0) return;
  if (embedding) {
    // The stamp says so too, but the vector is read from these bytes.
    const std::optional<std::size_t> dimension = db::embedding_dimension(*embedding);
    if (!dimension) return;
    add_embedding(out.embeddings, *embedding, *dimension, expected);
  }
  out.grouped.push_back({face.id, FaceGroupingMemory::fingerprint_of_stamp(face.embedding_stamp)});
  std::vector<float> box = db::parse_bbox(face.bbox_json);
  const float area = db::box_area(box);
  out.faces.push_back(
      {.id = face.id,
       .media_item_id = face.media_item_id,
       .box = std::move(box),
       .area = area,
       .preview = face.face_preview_path ? std::optional<std::string>(*face.face_preview_path)
                                         : std::nullopt});
}

// The number of faces read_unnamed_faces and read_tile_faces take at most.
Result<std::size_t> unnamed_count(db::CatalogDb& db, std::optional<std::int64_t> limit,
                                  double min_detection_score) {
  Result<std::int64_t> count = db::count_unassigned_faces(db, min_detection_score);
  if (!count) return fail(std::move(count.error()));
  return static_cast<std::size_t>(std::min(*count, limit.value_or(*count)));
}

// The faces and every person's largest face, as the tiles need them, in one pass over
// the faces; their vectors left unread.
Result<UnnamedFaces> read_tile_faces(db::CatalogDb& db, std::optional<std::int64_t> limit,
                                     double min_detection_score) {
  Result<std::size_t> expected = unnamed_count(db, limit, min_detection_score);
  if (!expected) return fail(std::move(expected.error()));
  UnnamedFaces out;
  out.faces.reserve(*expected);
  out.grouped.reserve(*expected);
  Result<db::PeopleFaces> people = db::largest_faces_and_unassigned(
      db, limit.value_or(-1), min_detection_score,
      [&](const db::UnassignedFaceView& face) {
        take_face(out, face, std::nullopt, *expected);
      });
  if (!people) return fail(std::move(people.error()));
  out.people = std::move(*people);
  return out;
}

// The faces with their vectors, read a page at a time: the vectors of a page are set
// aside, where they are, with no lock held.
Result<UnnamedFaces> read_unnamed_faces(db::CatalogDb& db, std::optional<std::int64_t> limit,
                                        double min_detection_score,
                                        const SetAsideIn& set_aside_in) {
  Result<std::size_t> count = unnamed_count(db, limit, min_detection_score);
  if (!count) return fail(std::move(count.error()));
  const std::size_t expected = *count;
  auto left = static_cast<std::int64_t>(expected);
  UnnamedFaces out;
  out.embeddings = embeddings_block(expected, set_aside_in);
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
    for (const db::UnassignedFace& face : *page) {
      take_face(out,
                {face.id, face.media_item_id, face.bbox_json,
                 face.face_preview_path ? std::optional<std::string_view>(*face.face_preview_path)
                                        : std::nullopt,
                 face.embedding_stamp},
                face.embedding, expected);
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

// Every tile from one read, the unnamed faces grouped as `group_of` says (numbered from
// 0): the faces that stand for the people and the groups are chosen first, then their
// items read at once. The people's faces are read unless `faces` holds them.
Status add_rows(db::CatalogDb& db, UnnamedFaces& faces, const std::vector<std::size_t>& group_of,
                std::vector<TrombinoscopeRow>& rows) {
  Result<std::vector<PersonSummary>> people =
      faces.people ? db::list_people_with_counts(db, faces.people->media)
                   : db::list_people_with_counts(db);
  if (!people) return fail(std::move(people.error()));
  if (!faces.people) {
    Result<std::map<std::int64_t, db::LargestFace>> largest = db::largest_face_of_each_person(db);
    if (!largest) return fail(std::move(largest.error()));
    faces.people = db::PeopleFaces{.largest = std::move(*largest)};
  }
  Result<std::vector<NamedChoice>> named = named_choices(db, *people, faces.people->largest);
  if (!named) return fail(std::move(named.error()));

  std::vector<std::vector<const UnnamedFace*>> groups;
  for (std::size_t i = 0; i < faces.faces.size(); ++i) {
    if (group_of[i] >= groups.size()) groups.resize(group_of[i] + 1);
    groups[group_of[i]].push_back(&faces.faces[i]);
  }
  std::vector<const UnnamedFace*> shown;
  shown.reserve(groups.size());
  for (const std::vector<const UnnamedFace*>& members : groups) {
    shown.push_back(&representative(members));
  }

  std::vector<std::int64_t> item_ids;
  item_ids.reserve(named->size() * 2 + shown.size());
  for (const NamedChoice& choice : *named) {
    if (choice.in_cover) item_ids.push_back(*choice.cover);
    if (choice.anywhere) item_ids.push_back(choice.anywhere->media_item_id.value_or(0));
  }
  for (const UnnamedFace* face : shown) item_ids.push_back(face->media_item_id);
  Result<TileItems> items = TileItems::read(db, item_ids);
  if (!items) return fail(std::move(items.error()));

  rows.reserve(rows.size() + named->size() + groups.size());
  for (const NamedChoice& choice : *named) {
    if (std::optional<TrombinoscopeRow> row = named_row(choice, *items)) {
      rows.push_back(std::move(*row));
    }
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const UnnamedFace& face = *shown[g];
    const db::MediaTile* item = items->find(face.media_item_id);
    if (!item) continue;
    TrombinoscopeRow row = row_for("unnamed_cluster", face.id, face.box, face.preview, *item);
    row.face_count = static_cast<std::int64_t>(groups[g].size());
    row.face_instance_ids.reserve(groups[g].size());
    for (const UnnamedFace* member : groups[g]) row.face_instance_ids.push_back(member->id);
    std::sort(row.face_instance_ids.begin(), row.face_instance_ids.end());
    rows.push_back(std::move(row));
  }
  return {};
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

// The rows in the overview's order: by face count, most first, then by the face that
// stands for them.
std::vector<TrombinoscopeRow> sorted_rows(std::vector<TrombinoscopeRow> rows) {
  // The rows' places are sorted, and each row moved once: tens of thousands of rows
  // moved about by the sort cost more than their reads.
  std::vector<std::size_t> order(rows.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&rows](std::size_t a, std::size_t b) {
    if (rows[a].face_count != rows[b].face_count) return rows[a].face_count > rows[b].face_count;
    return rows[a].representative_face_id < rows[b].representative_face_id;
  });
  std::vector<TrombinoscopeRow> sorted;
  sorted.reserve(rows.size());
  for (std::size_t k : order) sorted.push_back(std::move(rows[k]));
  return sorted;
}

// The faces of `faces` at the places `at`, with the people's faces read with them.
UnnamedFaces only_at(UnnamedFaces& faces, const std::vector<std::size_t>& at) {
  UnnamedFaces out{.people = std::move(faces.people)};
  out.faces.reserve(at.size());
  for (std::size_t k : at) out.faces.push_back(std::move(faces.faces[k]));
  return out;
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
    const double least_score = settings.face_min_detection_score;
    Result<UnnamedFaces> faces =
        kept_likely ? read_tile_faces(db, unnamed_limit, least_score)
                    : read_unnamed_faces(db, unnamed_limit, least_score, set_aside_in);
    if (!faces) return fail(std::move(faces.error()));
    if (memory) {
      if (std::optional<std::vector<std::size_t>> kept = memory->kept_groups(faces->grouped)) {
        return add_rows(db, *faces, *kept, rows);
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
          read_tile_faces(db, unnamed_limit, settings.face_min_detection_score);
      if (!now) return fail(std::move(now.error()));
      // The faces' pages again serve nothing after: let go of them before the tiles take
      // their memory.
      db.lock()->release_cache();
      const FaceGroupingMemory::StillGrouped still =
          FaceGroupingMemory::still_grouped(first->grouped, group_of, now->grouped);
      UnnamedFaces faces = only_at(*now, still.at);
      return add_rows(db, faces, still.group_of, rows);
    });
    if (!read_second) return fail(std::move(read_second.error()));
  }

  return sorted_rows(std::move(rows));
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

Result<std::optional<KeptTrombinoscope>> build_trombinoscope_from_kept(
    const CatalogRead& read, std::optional<std::int64_t> unnamed_limit,
    FaceGroupingMemory& memory) {
  memory.take_kept_file([&] { return catalogue_identity(read); });
  if (!memory.holds_groups()) return std::nullopt;
  KeptTrombinoscope out;
  Status done = read([&](db::CatalogDb& db) -> Status {
    const db::AppSettings settings = db::load_settings(db);
    Result<UnnamedFaces> faces =
        read_tile_faces(db, unnamed_limit, settings.face_min_detection_score);
    if (!faces) return fail(std::move(faces.error()));
    // Kept groups are only ever replaced, never dropped.
    const FaceGroupingMemory::StillGrouped still = *memory.kept_part(faces->grouped);
    out.complete = still.at.size() == faces->faces.size();
    UnnamedFaces shown = only_at(*faces, still.at);
    return add_rows(db, shown, still.group_of, out.rows);
  });
  if (!done) return fail(std::move(done.error()));
  out.rows = sorted_rows(std::move(out.rows));
  return out;
}

}  // namespace sorvi::ai
