/*
 * Derives a repeatable id from the members of a group of items. The ids are sorted, laid out as
 * bytes in a fixed order and hashed with SipHash-1-3, and the 64-bit result is written in hex
 * after a prefix. The order in which the ids are given therefore does not matter.
 */
#include "core/analysis/media_set_hash.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include <fmt/format.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "base/panic.h"

namespace sorvi::analysis {

namespace {

struct MacFree {
  void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct MacContextFree {
  void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};

// OpenSSL's SipHash, fetched once; nothing works without it, so its absence is a broken
// installation.
EVP_MAC* siphash() {
  static const std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "SIPHASH", nullptr));
  if (!mac) panic("OpenSSL has no SipHash");
  return mac.get();
}

}  // namespace

std::uint64_t media_set_hash(std::span<const std::int64_t> ids) {
  // Sorted but not made unique: {3, 3} is hashed as 16 bytes and {3} as 8.
  std::vector<std::int64_t> sorted(ids.begin(), ids.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<unsigned char> bytes;
  bytes.reserve(sorted.size() * 8);
  for (std::int64_t id : sorted) {
    const auto value = static_cast<std::uint64_t>(id);
    // Lowest byte first, whatever the machine's own order: id 258 becomes 2, 1 and six zeros.
    for (int shift = 0; shift < 64; shift += 8) {
      bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
  }

  // OpenSSL's defaults are 2 and 4 rounds and a 16-byte result, so all three are set. The
  // parameters point at these variables, which must live until EVP_MAC_init has read them.
  std::size_t size = 8;
  unsigned int compression_rounds = 1;
  unsigned int finalization_rounds = 3;
  const std::array<OSSL_PARAM, 4> params = {
      OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &compression_rounds),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &finalization_rounds),
      OSSL_PARAM_construct_end()};
  const std::array<unsigned char, 16> key{};
  std::array<unsigned char, 8> digest{};
  std::size_t written = 0;
  const std::unique_ptr<EVP_MAC_CTX, MacContextFree> context(EVP_MAC_CTX_new(siphash()));
  if (!context || EVP_MAC_init(context.get(), key.data(), key.size(), params.data()) != 1 ||
      EVP_MAC_update(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_MAC_final(context.get(), digest.data(), &written, digest.size()) != 1 ||
      written != digest.size()) {
    panic("SipHash-1-3 failed");
  }
  // The digest holds the 64-bit result in little-endian order.
  std::uint64_t hash = 0;
  // Starts at the last byte, so that digest[0] ends up lowest: 2, 1 and six zeros give 258.
  for (int k = 7; k >= 0; --k) hash = (hash << 8) | digest[static_cast<std::size_t>(k)];
  return hash;
}

std::string media_set_id(std::string_view prefix, std::span<const std::int64_t> ids) {
  // Padded to 16 digits, so ids with one prefix have equal length: a hash of 42 ends in
  // "000000000000002a".
  return fmt::format("{}{:016x}", prefix, media_set_hash(ids));
}

}  // namespace sorvi::analysis
