#include "core/scan/files_on_record.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>
#include <unordered_map>

#include "core/db_engine/sqlite.h"
#include "core/scan/base_media_item.h"
#include "core/scan/row_freshness.h"
#include "core/scan/stored_file_state.h"

namespace sorvi::scan {

Result<FilesOnRecord> files_on_record(db::CatalogDb& db, std::span<const std::string> files) {
  FilesOnRecord sorted;
  constexpr std::size_t kChunk = db::kMaxBoundParameters;
  for (std::size_t start = 0; start < files.size(); start += kChunk) {
    const std::span<const std::string> chunk = files.subspan(start, std::min(kChunk, files.size() - start));
    const std::vector<std::string_view> paths(chunk.begin(), chunk.end());
    Result<std::unordered_map<std::string, StoredFileState>> stored =
        read_stored_file_states(db, paths);
    if (!stored) return fail(std::move(stored.error()));
    // Whether a row still describes its file takes a stat per file: at a rescan, every
    // listed file has a row, so they are taken on several threads as the seeding does.
    std::vector<std::filesystem::path> on_record;
    std::vector<const StoredFileState*> rows;
    for (const std::string& file : chunk) {
      const auto row = stored->find(file);
      if (row == stored->end()) {
        sorted.unknown.push_back(file);
      } else {
        on_record.emplace_back(file);
        rows.push_back(&row->second);
      }
    }
    const std::vector<Result<BaseRecord>> bases =
        base_records_for_paths(on_record, std::max(1U, std::thread::hardware_concurrency()));
    for (std::size_t i = 0; i < bases.size(); ++i) {
      if (bases[i] && !row_describes_file(*rows[i], bases[i]->item)) {
        sorted.stale.push_back({on_record[i].native(), rows[i]->id});
      }
    }
  }
  return sorted;
}

}  // namespace sorvi::scan
