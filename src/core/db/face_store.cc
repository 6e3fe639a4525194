#include "core/db/face_store.h"

#include <fmt/format.h>

#include "core/db/archived_media.h"
#include "core/db/face_previews.h"
#include "core/db/face_queries.h"
#include "core/db/id_lists.h"
#include "core/db/row_readers.h"

namespace sorvi::db {

Result<std::int64_t> insert_face_instance(CatalogDb& db, std::int64_t media_item_id,
                                          std::string_view bbox_json, std::string_view embedding,
                                          std::optional<std::int64_t> person_id,
                                          std::optional<double> match_confidence,
                                          std::optional<double> source_frame_secs) {
  auto connection = db.lock();
  // A new face never takes the id of one set aside (archived_media.h): its preview file
  // is named after the id.
  static const std::string insert = fmt::format(
      "INSERT INTO face_instances (id, media_item_id, bbox_json, embedding, person_id, "
      "match_confidence, source_frame_secs) VALUES ({}, ?1, ?2, ?3, ?4, ?5, ?6)",
      kNewFaceIdSql);
  Status inserted = connection->execute(insert, media_item_id, bbox_json, Blob{embedding},
                                        person_id, match_confidence, source_frame_secs);
  if (!inserted) return fail(std::move(inserted.error()));
  return connection->last_insert_rowid();
}

Status set_face_preview_path(CatalogDb& db, std::int64_t face_id, std::string_view path) {
  return db.lock()->execute("UPDATE face_instances SET face_preview_path = ?1 WHERE id = ?2", path,
                            face_id);
}

Result<std::vector<std::int64_t>> store_faces_of_media(
    CatalogDb& db, std::int64_t media_item_id, const std::vector<NewFace>& faces, bool merge,
    std::optional<double> source_frame_secs, const std::filesystem::path& face_preview_dir,
    const WriteFacePreviews& write_previews) {
  if (!merge) {
    if (Status removed = delete_face_preview_files(db, media_item_id, face_preview_dir); !removed) {
      return fail(std::move(removed.error()));
    }
  }
  auto connection = db.lock();
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  if (!merge) {
    if (Status deleted = connection->execute("DELETE FROM face_instances WHERE media_item_id = ?1",
                                             media_item_id);
        !deleted) {
      return fail(std::move(deleted.error()));
    }
  }
  std::vector<std::int64_t> ids;
  ids.reserve(faces.size());
  for (const NewFace& face : faces) {
    Status inserted = connection->execute(
        "INSERT INTO face_instances (media_item_id, bbox_json, embedding, source_frame_secs)\n"
        "              VALUES (?1, ?2, ?3, ?4)",
        media_item_id, face.bbox_json, Blob{face.embedding}, source_frame_secs);
    if (!inserted) return fail(std::move(inserted.error()));
    ids.push_back(connection->last_insert_rowid());
  }
  const std::vector<std::optional<std::string>> previews = write_previews(ids);
  for (std::size_t i = 0; i < ids.size() && i < previews.size(); ++i) {
    if (!previews[i]) continue;
    if (Status set = connection->execute(
            "UPDATE face_instances SET face_preview_path = ?1 WHERE id = ?2", *previews[i], ids[i]);
        !set) {
      return fail(std::move(set.error()));
    }
  }
  if (Status counted = connection->execute(
          "UPDATE media_items SET face_count = (SELECT COUNT(*) FROM face_instances WHERE "
          "media_item_id = ?1) WHERE id = ?1",
          media_item_id);
      !counted) {
    return fail(std::move(counted.error()));
  }
  if (Status committed = transaction->commit(); !committed)
    return fail(std::move(committed.error()));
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

Status delete_face_instances(CatalogDb& db, const std::vector<std::int64_t>& face_ids,
                             const std::filesystem::path& face_preview_dir) {
  if (face_ids.empty()) return {};
  const std::vector<std::int64_t> ids = distinct_sorted(face_ids);
  const auto chunks = chunks_of(ids);

  std::vector<std::int64_t> media_ids;
  std::vector<std::string> previews;
  {
    auto connection = db.lock();
    for (std::span<const std::int64_t> chunk : chunks) {
      Result<Statement> select = prepare_with_list(
          *connection,
          fmt::format("SELECT media_item_id, face_preview_path FROM face_instances WHERE id IN ({})",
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
  }

  remove_face_previews(previews, face_preview_dir);

  {
    auto connection = db.lock();
    // Chunks in one transaction, so that a long list is deleted all or not at all.
    Result<Transaction> transaction = Transaction::begin(*connection);
    if (!transaction) return fail(std::move(transaction.error()));
    for (std::span<const std::int64_t> chunk : chunks) {
      Result<Statement> remove = prepare_with_list(
          *connection,
          fmt::format("DELETE FROM face_instances WHERE id IN ({})", placeholders(chunk.size())),
          chunk);
      if (!remove) return fail(std::move(remove.error()));
      if (Status done = remove->run(); !done) return done;
    }
    if (Status committed = transaction->commit(); !committed) return committed;
  }

  for (std::int64_t media_id : distinct_sorted(std::move(media_ids))) {
    Result<std::int64_t> count = count_faces_of_media(db, media_id);
    if (!count) return fail(std::move(count.error()));
    if (Status set = set_face_count(db, media_id, static_cast<std::int32_t>(*count)); !set) {
      return set;
    }
  }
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
