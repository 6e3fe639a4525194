/*
 * Remembers content hashes by path text and hands one back only while a fresh look at the file
 * matches the size and time kept beside it.
 */
#include "core/scan/known_hashes.h"

#include "core/media/content_hash.h"
#include "core/scan/base_media_item.h"

namespace sorvi::scan {

void KnownHashes::keep(const MediaItem& read) {
  if (!read.file_hash) return;
  // A second record for the same path replaces the first.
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
  // The method is const and does not keep this hash, so a changed file is hashed again on each
  // call.
  Result<std::string> hash = media::sha256_file_hex(path);
  if (!hash) return std::nullopt;
  return std::move(*hash);
}

}  // namespace sorvi::scan
