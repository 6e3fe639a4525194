#pragma once
// Content hashes of files read while no lock was held, for a step under a lock that
// needs them (pairing gone rows with files by content, row_carrier.h): such a step reads
// no file, but for one changed since it was read (its size or modification time, as
// still_as_read judges a file), which it hashes afresh. Internal to the scan.
//
// Filled by one thread, then read by one thread at a time.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "records/media_item.h"

namespace sorvi::scan {

class KnownHashes {
 public:
  // Keeps the hash of a file read as `read` (a record with the file's path, size,
  // modification time and content hash); a record without a hash is passed over.
  void keep(const MediaItem& read);

  // The SHA-256 of the file at `path`: the one kept when the file is still as it was
  // read, else read now; none when it cannot be read.
  std::optional<std::string> hash_of(const std::filesystem::path& path) const;

 private:
  struct Known {
    std::optional<std::int64_t> file_size;
    std::optional<std::string> modified_at;
    std::string hash;
  };
  std::unordered_map<std::string, Known> known_;
};

}  // namespace sorvi::scan
