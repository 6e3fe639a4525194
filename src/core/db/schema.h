#pragma once
// The catalogue's schema: its tables, columns and indexes, and the migration that
// brings a file of any older version to the current one. Versions are kept in
// PRAGMA user_version: 0 (new or empty file), 1, 2, then 3, the current version, which
// adds the table of looks (look_signatures.h). A file at a newer version than ours is
// used as it is.
//
// Every schema statement is safe to repeat (IF NOT EXISTS, columns added only when
// missing, fixed version numbers), and each step that adds something looks for it
// inside the transaction that adds it (migration_step.h): a migration interrupted
// half-way is completed by the next open, and two opens of an older file at once both
// succeed.
//
// Runs on a connection that nothing else can reach yet; no locking.

#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/migration_step.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

inline constexpr int kSchemaVersion = 3;

// Brings the file's schema to kSchemaVersion. On a failure the statements that ran
// stay applied and the version stays where it was; the database's error is returned.
// A current file made by an earlier build also gets the indexes of the library filter
// in their present form: those whose definition differs are rebuilt (which takes a few
// seconds at a million items, once), and the ones they replace are dropped.
//
// Every open of a current file also keeps blur scores apart by the version of their
// sharpness measure (kBlurScoreVersion): media_items gets the column
// blur_score_version when it lacks it, and a score written without a version, by a
// build of the first measure, is withdrawn: marked as version 1 and emptied, so that
// no count or review compares it with scores of the current measure, and the next scan
// measures the photo again (row_freshness.h). A partial index finds such scores, so
// the check costs nothing when there are none. Likewise media_items gets the column
// video_time_version (kVideoTimeVersion) when it lacks it: every video row of the
// file is then without one, dated by a build that did not read recording times, and
// the next scan reads it again (row_freshness.h). media_items also gets the column
// file_device when it lacks it (file_devices.h), and capture_kind_by_hand, which keeps
// a capture kind the user chose (media_store.h), dated_by_file_time, which tells a
// capture time that is only the file's (media_store.h; rows catalogued before are marked
// where the capture time equals the file time), and the high water of removed media
// ids with its trigger (retired_media_ids.h), and the log of changes to the stored
// image embeddings with its triggers (clip_embeddings.h); face_instances gets
// detection_score and outside_picture with the trigger that keeps faces placed in their
// pictures (face_conditions.h). media_items gets thumbnail_size, the size of each row's
// thumbnail file when it was last known whole (scan/thumbnail_check.h; none until a
// scan or indexing measures it). Every current file gets the first scene
// label of each item and the totals of labels (scene_label_index.h; made once, which
// reads every item's labels). Then every current file gets the tables of rows set
// aside with the columns the library's tables have now (archived_media.h).
Status migrate_schema(Connection& connection);

}  // namespace sorvi::db
