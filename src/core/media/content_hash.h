#pragma once
// SHA-256 content hashes as the catalogue stores them in `file_hash`: 64 lower-case
// hexadecimal digits. Pure functions, safe from any thread.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/app_error.h"

struct evp_md_ctx_st;

namespace sorvi::media {

// A SHA-256 over bytes given in pieces. Move-only; one thread at a time.
class Sha256Hasher {
 public:
  Sha256Hasher();
  Sha256Hasher(Sha256Hasher&&) noexcept;
  ~Sha256Hasher();
  void update(std::span<const std::byte> bytes);
  // The digest as 64 lower-case hexadecimal digits; ends the hash.
  std::string hex();

 private:
  struct ContextFree {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, ContextFree> context_;
};

// The hash of bytes already in memory.
std::string sha256_hex(std::string_view bytes);

// The hash of a file's bytes, streamed through one 64 KiB buffer so memory use does not
// grow with the file. Fails with the operating system's open or read error, no context.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

}  // namespace sorvi::media
