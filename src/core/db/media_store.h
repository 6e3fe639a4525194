#pragma once
// Writes and reads of whole media rows: the indexer's upsert, the scan walk's seeding
// of minimal rows, and the reads of one row by id or by path.
//
// Each function takes the CatalogDb's lock for all its statements and returns the
// database's error as an AppError. A copy of a MediaItem is a deep copy.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/media_item.h"

namespace sorvi::db {

// Inserts the record's row (its id is ignored; a new row never takes the id of a row
// set aside or removed, retired_media_ids.h) or, when a row with its file_path
// exists, updates that row: file_name, file_size, media_type, width, height and
// modified_at take the new values (NULL included); capture_kind takes the new value
// trimmed unless it is blank or the user chose the stored one (capture_kind_by_hand,
// set by update_capture_kind: no indexing or analysis overrides the user); is_protected
// keeps the stored flag, so re-indexing never
// clears the user's protection (a new row takes the record's flag); every other column
// takes the new value unless it is NULL. indexed_at, clip_embedding, highlight_score
// and is_duplicate_extra are never touched by an update. A blur score is written with
// the current version of its measure (kBlurScoreVersion) in blur_score_version; a
// record without one leaves both columns as they are; video_time_version and
// dated_by_file_time are left as they are (a new row is not dated by its file's time).
// Returns the row's id.
Result<std::int64_t> upsert_media_item(CatalogDb& db, const MediaItem& item);

// The same for a record read from its row earlier (the analysis's), but only while the
// row with the record's id still holds the record's path: a file archived, renamed or
// removed since its row was read gets no row back and changes no other. Given an
// `embedding` (a packed image-text vector, embedding_blob.h), stores it as the row's
// clip_embedding first; an embedding that cannot be written is passed over. All in one
// transaction. Tells whether the row was written.
Result<bool> rewrite_media_item(CatalogDb& db, const MediaItem& item,
                                std::optional<std::string_view> embedding = std::nullopt);

// What indexing writes beside a file's MediaItem.
struct IndexedExtras {
  // The stored form of the look of the thumbnail the record names (look_signatures.h).
  // Kept only when the record names a thumbnail and a difference hash, which with its
  // file time make the look's source; otherwise the row would keep older ones.
  std::optional<std::string_view> look;
  // The video's container was asked for its recording time: the row is marked with
  // kVideoTimeVersion.
  bool recording_time_read = false;
  // The photo's picture did not decode: the thumbnail, difference hash and blur score
  // a row kept from an earlier version of the file are dropped with its look, since
  // they show a picture the file no longer holds.
  bool picture_unreadable = false;
  // Why the file could not be read, kept in the row's read_failure until it is read
  // again (read_failures.h); none clears it.
  std::optional<std::string> read_failure;
  // The record's captured_at is only the file's time (no capture time in its metadata).
  bool dated_by_file_time = false;
  // The photo's EXIF was read: the row's software becomes `software`, what the EXIF
  // Software tag names (NULL for none), which tells an editor's file from a camera's.
  // A row whose EXIF was not read (a video) keeps what it holds.
  bool software_read = false;
  std::optional<std::string_view> software;
  // The size of the thumbnail file the record names, as written; kept in the row's
  // thumbnail_size only when the record names a thumbnail (a row that keeps an earlier
  // thumbnail forgets its size: the next scan measures it again).
  std::optional<std::int64_t> thumbnail_size;
};

// The write of indexing: upsert_media_item, with the row's video time version, whether
// its capture time is only the file's (dated_by_file_time: the calendar leaves such
// items out unless asked to date them by file time, and the home screen counts them as
// missing capture dates), and its thumbnail's look, in one transaction (the caller's, when the connection is already in
// one). A row whose stored content hash is the record's (a file renamed, copied or
// touched, its content as it was) keeps its capture kind, which the analysis may have
// refined, and, when the record is dated only by the file's time, its capture time. A look that cannot be stored is passed over: the analysis takes it from the
// thumbnail. Returns the row's id; fails as upsert_media_item does.
Result<std::int64_t> upsert_indexed_media_item(CatalogDb& db, const MediaItem& item,
                                               const IndexedExtras& extras);

// Writes a first, minimal row per record (file_path, file_name, file_size, media_type,
// captured_at, modified_at) in one transaction: all records or none. A new row is dated
// by its file's time until it is indexed. An existing row takes the new name, size,
// type and modification time and keeps a stored capture time. An empty list does
// nothing.
Status seed_media_rows(CatalogDb& db, std::span<const MediaItem> items);

// Writes place names into the row with this id, but only while it still holds this path:
// a file renamed, archived or removed since its row was read keeps no names and gets no
// row back. A name given as none keeps the stored one. Tells whether the row was written.
Result<bool> store_place_names(CatalogDb& db, std::int64_t id, std::string_view file_path,
                               const std::optional<std::string>& country,
                               const std::optional<std::string>& city);

// The whole row (transcript included), or none when no row has the id or path. The
// path is compared exactly.
Result<std::optional<MediaItem>> get_media_item_by_id(CatalogDb& db, std::int64_t id);

// Whether the row's captured_at is only its file's time (IndexedExtras); none when no
// row has the id.
Result<std::optional<bool>> is_dated_by_file_time(CatalogDb& db, std::int64_t id);
Result<std::optional<MediaItem>> get_media_item_by_path(CatalogDb& db, std::string_view path);

}  // namespace sorvi::db
