#include "core/db/face_store.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/db/archived_media.h"
#include "core/db/face_match_state.h"
#include "core/db/face_previews.h"
#include "core/db/face_queries.h"
#include "core/db/id_lists.h"
#include "core/db/row_readers.h"

namespace sorvi::db {

namespace {

// What identifies the picture a face was found in, from its media row: its upright size
// and difference hash, which a new scan of an edited picture changes but a change of
// its metadata alone does not.
constexpr std::string_view kPictureKeySql = "printf('%s x %s %s', width, height, phash)";

// Every face is added through this statement: a new face never takes the id of one set
// aside (archived_media.h), whose preview file is named after that id.
const std::string& insert_face_sql() {
  static const std::string insert = fmt::format(
      "INSERT INTO face_instances (id, media_item_id, bbox_json, embedding, person_id, "
      "match_confidence, source_frame_secs, picture_key) VALUES ({}, ?1, ?2, ?3, ?4, ?5, ?6, "
      "(SELECT {} FROM media_items WHERE id = ?1))",
      kNewFaceIdSql, kPictureKeySql);
  return insert;
}

Result<std::int64_t> insert_face(Connection& connection, std::int64_t media_item_id,
                                 std::string_view bbox_json, std::string_view embedding,
                                 std::optional<std::int64_t> person_id,
                                 std::optional<double> match_confidence,
                                 std::optional<double> source_frame_secs) {
  Status inserted = connection.execute(insert_face_sql(), media_item_id, bbox_json, Blob{embedding},
                                       person_id, match_confidence, source_frame_secs);
  if (!inserted) return fail(std::move(inserted.error()));
  return connection.last_insert_rowid();
}

// A face the item had before a picture's faces are stored again.
struct OldFace {
  std::int64_t id = 0;
  std::string bbox_json;
  std::optional<std::int64_t> person_id;
  std::optional<double> match_confidence;
  std::optional<std::string> preview;
  std::optional<std::string> picture_key;
  std::optional<double> frame_secs;
};

Result<std::vector<OldFace>> old_faces(Connection& connection, std::int64_t media_item_id) {
  Result<Statement> select = connection.query(
      "SELECT id, bbox_json, person_id, match_confidence, face_preview_path, picture_key, "
      "source_frame_secs FROM face_instances WHERE media_item_id = ?1 ORDER BY id",
      media_item_id);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, [](const Statement& row) -> Result<OldFace> {
    OldFace face;
    ColumnReader r(row);
    r.read(face.id, &Statement::column_int);
    r.read(face.bbox_json, &Statement::column_text);
    r.read(face.person_id, &Statement::column_optional_int);
    r.read(face.match_confidence, &Statement::column_optional_real);
    r.read(face.preview, &Statement::column_optional_text);
    r.read(face.picture_key, &Statement::column_optional_text);
    r.read(face.frame_secs, &Statement::column_optional_real);
    return r.finish(std::move(face));
  });
}

Result<std::optional<std::string>> current_picture_key(Connection& connection,
                                                       std::int64_t media_item_id) {
  static const std::string sql =
      fmt::format("SELECT {} FROM media_items WHERE id = ?1", kPictureKeySql);
  Result<Statement> select = connection.query(sql, media_item_id);
  if (!select) return fail(std::move(select.error()));
  return first_row(*select, text_row);
}

bool same_frame(std::optional<double> a, std::optional<double> b) {
  if (!a || !b) return !a && !b;
  return std::fabs(*a - *b) < kSameFrameSecs;
}

// Intersection over union of two stored boxes; 0 for a box that does not parse.
double overlap(std::string_view a_json, std::string_view b_json) {
  const std::vector<float> a = parse_bbox(a_json);
  const std::vector<float> b = parse_bbox(b_json);
  if (a.size() < 4 || b.size() < 4) return 0;
  const auto shared = [](double start_a, double size_a, double start_b, double size_b) {
    return std::max(0.0, std::min(start_a + size_a, start_b + size_b) - std::max(start_a, start_b));
  };
  const double inter = shared(a[0], a[2], b[0], b[2]) * shared(a[1], a[3], b[1], b[3]);
  const double joined = double(a[2]) * a[3] + double(b[2]) * b[3] - inter;
  const double share = inter / joined;
  return joined > 0 && std::isfinite(share) ? share : 0;
}

// For each new face, the index in `old` of the face it is found again as, if any: pairs
// overlapping by kSameFaceOverlap or more, the highest overlaps first, each face in at
// most one pair.
std::vector<std::optional<std::size_t>> found_again(const std::vector<NewFace>& faces,
                                                    const std::vector<const OldFace*>& old) {
  struct Pair {
    double overlap;
    std::size_t face;
    std::size_t old;
  };
  std::vector<Pair> pairs;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    for (std::size_t o = 0; o < old.size(); ++o) {
      const double shared = overlap(faces[f].bbox_json, old[o]->bbox_json);
      if (shared >= kSameFaceOverlap) pairs.push_back({shared, f, o});
    }
  }
  std::ranges::stable_sort(pairs, std::ranges::greater{}, &Pair::overlap);
  std::vector<std::optional<std::size_t>> match(faces.size());
  std::vector<bool> taken(old.size());
  for (const Pair& pair : pairs) {
    if (match[pair.face] || taken[pair.old]) continue;
    match[pair.face] = pair.old;
    taken[pair.old] = true;
  }
  return match;
}

// The face counts of the media items, from their rows.
Status recount_faces(Connection& connection, const std::vector<std::int64_t>& media_ids) {
  for (std::span<const std::int64_t> chunk : chunks_of(media_ids)) {
    Result<Statement> update = prepare_with_list(
        connection,
        fmt::format("UPDATE media_items SET face_count = (SELECT COUNT(*) FROM face_instances f "
                    "WHERE f.media_item_id = media_items.id) WHERE id IN ({})",
                    placeholders(chunk.size())),
        chunk);
    if (!update) return fail(std::move(update.error()));
    if (Status done = update->run(); !done) return done;
  }
  return {};
}

}  // namespace

Result<std::int64_t> insert_face_instance(CatalogDb& db, std::int64_t media_item_id,
                                          std::string_view bbox_json, std::string_view embedding,
                                          std::optional<std::int64_t> person_id,
                                          std::optional<double> match_confidence,
                                          std::optional<double> source_frame_secs) {
  auto connection = db.lock();
  return insert_face(*connection, media_item_id, bbox_json, embedding, person_id,
                     match_confidence, source_frame_secs);
}

Status set_face_preview_path(CatalogDb& db, std::int64_t face_id, std::string_view path) {
  return db.lock()->execute("UPDATE face_instances SET face_preview_path = ?1 WHERE id = ?2", path,
                            face_id);
}

Result<std::vector<std::int64_t>> store_faces_of_media(
    CatalogDb& db, std::int64_t media_item_id, const std::vector<NewFace>& faces, bool merge,
    std::optional<double> source_frame_secs, const std::filesystem::path& face_preview_dir,
    const WriteFacePreviews& write_previews) {
  std::vector<std::string> dropped_previews;
  std::vector<std::int64_t> ids;
  {
    auto connection = db.lock();
    // Immediate: the faces are read before they are written, while the enrichment job
    // and a command may store faces through connections of their own.
    Result<Transaction> transaction = Transaction::begin(*connection);
    if (!transaction) return fail(std::move(transaction.error()));
    Result<std::optional<std::string>> key = current_picture_key(*connection, media_item_id);
    if (!key) return fail(std::move(key.error()));
    Result<std::vector<OldFace>> before = old_faces(*connection, media_item_id);
    if (!before) return fail(std::move(before.error()));

    // The faces of this picture; those of another frame stay untouched when merging.
    std::vector<const OldFace*> same_picture;
    for (const OldFace& face : *before) {
      if (!merge || same_frame(face.frame_secs, source_frame_secs)) same_picture.push_back(&face);
    }
    const auto unchanged = [&](const OldFace& face) {
      return !face.picture_key || face.picture_key == *key;
    };
    std::vector<const OldFace*> comparable;
    for (const OldFace* face : same_picture) {
      if (unchanged(*face)) comparable.push_back(face);
    }
    const std::vector<std::optional<std::size_t>> match = found_again(faces, comparable);

    // New faces are added before any old one goes, so that none takes a freed id: the
    // freed face's preview file is removed after the commit.
    ids.reserve(faces.size());
    std::vector<bool> kept(comparable.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
      const NewFace& face = faces[i];
      if (match[i]) {
        const OldFace& old = *comparable[*match[i]];
        kept[*match[i]] = true;
        static const std::string update = fmt::format(
            "UPDATE face_instances SET bbox_json = ?1, embedding = ?2, picture_key = (SELECT {} "
            "FROM media_items WHERE id = ?3) WHERE id = ?4",
            kPictureKeySql);
        Status found = connection->execute(update, face.bbox_json, Blob{face.embedding},
                                           media_item_id, old.id);
        if (!found) return fail(std::move(found.error()));
        ids.push_back(old.id);
        continue;
      }
      Result<std::int64_t> id = insert_face(*connection, media_item_id, face.bbox_json,
                                            face.embedding, std::nullopt, std::nullopt,
                                            source_frame_secs);
      if (!id) return fail(std::move(id.error()));
      ids.push_back(*id);
    }
    if (!merge) {
      std::vector<std::int64_t> gone;
      for (const OldFace* face : same_picture) {
        const auto at = std::ranges::find(comparable, face);
        if (at != comparable.end() && kept[static_cast<std::size_t>(at - comparable.begin())]) {
          continue;
        }
        // What the user said about an unchanged picture stays, found again or not.
        if (at != comparable.end() &&
            face_match_state(face->person_id, face->match_confidence) ==
                FaceMatchState::kConfirmed) {
          continue;
        }
        gone.push_back(face->id);
        if (face->preview) dropped_previews.push_back(*face->preview);
      }
      for (std::span<const std::int64_t> chunk : chunks_of(gone)) {
        Result<Statement> remove = prepare_with_list(
            *connection,
            fmt::format("DELETE FROM face_instances WHERE id IN ({})", placeholders(chunk.size())),
            chunk);
        if (!remove) return fail(std::move(remove.error()));
        if (Status done = remove->run(); !done) return fail(std::move(done.error()));
      }
    }

    const std::vector<std::optional<std::string>> previews = write_previews(ids);
    for (std::size_t i = 0; i < ids.size() && i < previews.size(); ++i) {
      if (!previews[i]) continue;
      // A face found again whose preview was kept elsewhere leaves that file behind.
      if (match[i]) {
        const std::optional<std::string>& before = comparable[*match[i]]->preview;
        if (before && *before != *previews[i]) dropped_previews.push_back(*before);
      }
      if (Status set = connection->execute(
              "UPDATE face_instances SET face_preview_path = ?1 WHERE id = ?2", *previews[i],
              ids[i]);
          !set) {
        return fail(std::move(set.error()));
      }
    }
    if (Status counted = recount_faces(*connection, {media_item_id}); !counted) {
      return fail(std::move(counted.error()));
    }
    Result<std::vector<std::string>> unshared =
        previews_no_face_names(*connection, std::move(dropped_previews));
    if (!unshared) return fail(std::move(unshared.error()));
    dropped_previews = std::move(*unshared);
    if (Status committed = transaction->commit(); !committed) {
      return fail(std::move(committed.error()));
    }
  }
  remove_face_previews(dropped_previews, face_preview_dir);
  return ids;
}

Status set_face_count(CatalogDb& db, std::int64_t media_item_id, std::int32_t count) {
  return db.lock()->execute("UPDATE media_items SET face_count = ?1 WHERE id = ?2", count,
                            media_item_id);
}

Status set_face_person(CatalogDb& db, std::int64_t face_id, std::optional<std::int64_t> person_id,
                       std::optional<double> match_confidence) {
  return db.lock()->execute(
      "UPDATE face_instances SET person_id = ?1, match_confidence = ?2 WHERE id = ?3", person_id,
      match_confidence, face_id);
}

Status set_faces_person(CatalogDb& db, const std::vector<std::int64_t>& face_ids,
                        std::optional<std::int64_t> person_id,
                        std::optional<double> match_confidence) {
  if (face_ids.empty()) return {};
  const std::vector<std::int64_t> ids = distinct_sorted(face_ids);
  auto connection = db.lock();
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  // The two values take the first parameters, the ids the rest.
  constexpr std::size_t kValues = 2;
  for (std::span<const std::int64_t> chunk : chunks_of(ids, kMaxBoundParameters - kValues)) {
    // Unnumbered marks after ?2 are numbered 3, 4, ...
    Result<Statement> update = connection->prepare(
        fmt::format("UPDATE face_instances SET person_id = ?1, match_confidence = ?2 WHERE id IN "
                    "({})",
                    placeholders(chunk.size())));
    if (!update) return fail(std::move(update.error()));
    if (Status bound = update->bind_all(person_id, match_confidence); !bound) return bound;
    for (std::size_t k = 0; k < chunk.size(); ++k) {
      if (Status bound = update->bind(static_cast<int>(kValues + 1 + k), chunk[k]); !bound) {
        return bound;
      }
    }
    if (Status done = update->run(); !done) return done;
  }
  return transaction->commit();
}

Status delete_face_instances(CatalogDb& db, const std::vector<std::int64_t>& face_ids,
                             const std::filesystem::path& face_preview_dir) {
  if (face_ids.empty()) return {};
  const std::vector<std::int64_t> ids = distinct_sorted(face_ids);
  const auto chunks = chunks_of(ids);
  std::vector<std::string> previews;
  {
    auto connection = db.lock();
    Result<Transaction> transaction = Transaction::begin(*connection);
    if (!transaction) return fail(std::move(transaction.error()));
    std::vector<std::int64_t> media_ids;
    for (std::span<const std::int64_t> chunk : chunks) {
      Result<Statement> select = prepare_with_list(
          *connection,
          fmt::format("SELECT media_item_id, face_preview_path FROM face_instances WHERE id "
                      "IN ({})",
                      placeholders(chunk.size())),
          chunk);
      if (!select) return fail(std::move(select.error()));
      Result<std::vector<std::pair<std::int64_t, std::optional<std::string>>>> rows = collect_rows(
          *select,
          [](const Statement& row) -> Result<std::pair<std::int64_t, std::optional<std::string>>> {
            std::pair<std::int64_t, std::optional<std::string>> value;
            ColumnReader r(row);
            r.read(value.first, &Statement::column_int);
            r.read(value.second, &Statement::column_optional_text);
            return r.finish(std::move(value));
          });
      if (!rows) return fail(std::move(rows.error()));
      for (auto& [media_id, preview] : *rows) {
        media_ids.push_back(media_id);
        if (preview) previews.push_back(std::move(*preview));
      }
    }
    for (std::span<const std::int64_t> chunk : chunks) {
      Result<Statement> remove = prepare_with_list(
          *connection,
          fmt::format("DELETE FROM face_instances WHERE id IN ({})", placeholders(chunk.size())),
          chunk);
      if (!remove) return fail(std::move(remove.error()));
      if (Status done = remove->run(); !done) return done;
    }
    if (Status counted = recount_faces(*connection, distinct_sorted(std::move(media_ids)));
        !counted) {
      return counted;
    }
    Result<std::vector<std::string>> unshared =
        previews_no_face_names(*connection, std::move(previews));
    if (!unshared) return fail(std::move(unshared.error()));
    previews = std::move(*unshared);
    if (Status committed = transaction->commit(); !committed) return committed;
  }
  remove_face_previews(previews, face_preview_dir);
  return {};
}

Status delete_faces_of_media(CatalogDb& db, std::int64_t media_item_id,
                             const std::filesystem::path& face_preview_dir) {
  if (Status removed = delete_face_preview_files(db, media_item_id, face_preview_dir); !removed) {
    return removed;
  }
  return db.lock()->execute("DELETE FROM face_instances WHERE media_item_id = ?1", media_item_id);
}

}  // namespace sorvi::db
