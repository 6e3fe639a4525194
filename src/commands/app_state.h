#pragma once
// What every command handler may receive besides its JSON arguments.
//
// AppState: the one state object of the running application, built once by start-up
// and never changed afterwards; safe to share between threads.
//
// AppHandle: the handle of the running application that jobs use to reach the
// interface (events) and the user (dialogs). Cheap to copy; safe to move to another
// thread.

#include <filesystem>
#include <memory>

#include "base/dialogs.h"
#include "base/event_sink.h"
#include "core/ai/ai_settings.h"
#include "core/ai/face_grouping_memory.h"
#include "core/analysis/kept_duplicate_groups.h"
#include "core/db_engine/catalog_db.h"
#include "core/db_engine/catalog_memo.h"
#include "core/db_engine/catalog_readers.h"
#include "core/db/clip_vector_index.h"
#include "core/organise/file_system.h"

namespace sorvi {

// How many read-only connections the commands share: one for each reader and figure
// thread of the dispatcher, and one for the tasks that read (a text search); of them,
// one for each reader thread is kept for short reads (the asset scope's look at the
// library folders is one), which long ones (figures, searches) cannot take.
inline constexpr unsigned kCatalogueReaders = 9;
inline constexpr unsigned kShortReadConnections = 4;

struct AppState {
  std::filesystem::path thumbs_dir;  // "thumbs" inside the data directory
  std::filesystem::path data_dir;    // the application data directory
  db::SharedDb db;                   // the running application's catalogue
  // Read-only connections to the same file for the commands that only read, and the
  // figures worked out of it once per state of the catalogue (commands/catalog_access.h).
  // None in a state made without them: those commands then read under the outer lock.
  std::shared_ptr<db::CatalogReaders> readers;
  std::shared_ptr<db::CatalogMemo> memo = std::make_shared<db::CatalogMemo>();
  // Where the on-device AI finds its interpreters and model files.
  ai::AiSettings ai_settings;
  // The catalogue's image embeddings kept in memory for free-text search.
  std::shared_ptr<db::ClipVectorIndex> clip_vectors = std::make_shared<db::ClipVectorIndex>();
  // The people overview's last grouping of unnamed faces; kept between starts when
  // start-up makes it so (app/kept_between_starts.h).
  std::shared_ptr<ai::FaceGroupingMemory> face_groups = std::make_shared<ai::FaceGroupingMemory>();
  // The duplicate analysis's last run per threshold: a change regroups only the
  // components it touched.
  std::shared_ptr<analysis::KeptDuplicateGroups> duplicate_groups =
      std::make_shared<analysis::KeptDuplicateGroups>();
  // What the file operations (apply, archive, undo) move and copy files through.
  std::shared_ptr<organise::FileSystem> file_system = organise::make_real_file_system();
};

struct AppHandle {
  std::shared_ptr<EventSink> events;
  std::shared_ptr<Dialogs> dialogs;
};

}  // namespace sorvi
