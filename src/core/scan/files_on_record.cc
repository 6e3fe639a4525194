#include "core/scan/files_on_record.h"

#include <string_view>
#include <unordered_map>

#include "core/db/sqlite.h"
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
    for (const std::string& file : chunk) {
      const auto row = stored->find(file);
      if (row == stored->end()) {
        sorted.unknown.push_back(file);
        continue;
      }
      const Result<BaseRecord> base = base_record_for_path(file);
      if (base && !row_describes_file(row->second, base->item)) {
        sorted.stale.push_back({file, row->second.id});
      }
    }
  }
  return sorted;
}

}  // namespace sorvi::scan
