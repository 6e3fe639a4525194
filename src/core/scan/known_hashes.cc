#include "core/scan/known_hashes.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/path_text.h"
#include "core/media/content_hash.h"
#include "core/scan/base_media_item.h"
#include "core/system/background_thread.h"

namespace sorvi::scan {

void KnownHashes::keep(const MediaItem& read) {
  if (!read.file_hash) return;
  known_.insert_or_assign(read.file_path,
                          Known{read.file_size, read.modified_at, *read.file_hash});
}

std::optional<std::string> KnownHashes::hash_of(const std::filesystem::path& path) const {
  if (const auto kept = known_.find(path.native()); kept != known_.end()) {
    const Result<MediaItem> now = base_media_item_for_path(path);
    if (now && now->file_size == kept->second.file_size &&
        now->modified_at == kept->second.modified_at) {
      return kept->second.hash;
    }
  }
  Result<std::string> hash = media::sha256_file_hex(os_path(path));
  if (!hash) return std::nullopt;
  return std::move(*hash);
}

KnownHashes read_hashes_ahead(const std::vector<std::string>& paths, unsigned threads) {
  std::vector<std::optional<MediaItem>> records(paths.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    system::lower_this_threads_priority();
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      Result<MediaItem> base = base_media_item_for_path(paths[i]);
      if (!base) continue;
      Result<std::string> hash = media::sha256_file_hex(paths[i]);
      if (!hash) continue;
      base->file_hash = std::move(*hash);
      records[i] = std::move(*base);
    }
  };
  {
    std::vector<std::jthread> workers;
    const std::size_t count = std::min<std::size_t>(std::max(threads, 1U), paths.size());
    for (std::size_t t = 0; t < count; ++t) workers.emplace_back(work);
  }
  KnownHashes known;
  for (const std::optional<MediaItem>& record : records) {
    if (record) known.keep(*record);
  }
  return known;
}

}  // namespace sorvi::scan
