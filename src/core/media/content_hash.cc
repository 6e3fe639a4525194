/*
 * Wraps an OpenSSL digest context that the constructor starts, any number of updates feed and one
 * hex call ends. Both free functions drive this class, one with a single piece and the other block
 * by block, so equal bytes give equal text however they are cut. OpenSSL failures panic, while
 * file errors go back to the caller.
 */
#include "core/media/content_hash.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "base/encoding.h"
#include "base/panic.h"
#include "core/system/file_bytes.h"

namespace sorvi::media {
namespace {

constexpr std::size_t kReadBlockBytes = 65536;

// OpenSSL fails here only on allocation failure or a missing SHA-256, both bugs of the
// installation rather than of the input.
void check(int ok, const char* step) {
  if (ok != 1) panic(std::string("SHA-256: ") + step + " failed");
}

}  // namespace

void Sha256Hasher::ContextFree::operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }

Sha256Hasher::Sha256Hasher() : context_(EVP_MD_CTX_new()) {
  if (!context_) panic("SHA-256: out of memory");
  check(EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr), "init");
}

Sha256Hasher::~Sha256Hasher() = default;
// The source is left with a null context, so it may only be destroyed.
Sha256Hasher::Sha256Hasher(Sha256Hasher&&) noexcept = default;

void Sha256Hasher::update(std::span<const std::byte> bytes) {
  check(EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()), "update");
}

// Finalising fills only the first `length` bytes of the array, 32 for SHA-256, and only those
// become text. The context is not started again, so call this once and after the last update.
std::string Sha256Hasher::hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  check(EVP_DigestFinal_ex(context_.get(), digest.data(), &length), "final");
  return hex_lower({reinterpret_cast<const char*>(digest.data()), length});
}

std::string sha256_hex(std::string_view bytes) {
  Sha256Hasher hash;
  hash.update(std::as_bytes(std::span(bytes)));
  return hash.hex();
}

Result<std::string> sha256_file_hex(const std::filesystem::path& path) {
  auto file = system::open_for_reading(path);
  if (!file) return std::unexpected(std::move(file.error()));
  Sha256Hasher hash;
  std::vector<std::byte> block(kReadBlockBytes);
  for (;;) {
    auto got = system::read_fully(file->get(), block);
    if (!got) return std::unexpected(std::move(got.error()));
    // Zero bytes mark the end of the file; a short last block is hashed by its filled part only,
    // since the rest still holds older bytes.
    if (*got == 0) break;
    hash.update(std::span(block).first(*got));
  }
  return hash.hex();
}

}  // namespace sorvi::media
