/*
 * Checks a minisign signature file against one public key with libsodium. The key text is parsed
 * first into a key id and an Ed25519 key. Verification then splits the signature file into lines,
 * decodes its two base64 lines, compares key ids and checks two signatures: one over the message
 * or its hash, the other over the first signature joined to the trusted comment. Success means
 * both held; malformed input and failed checks return an error.
 */
#include "platform/minisign.h"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sorvi::platform {

namespace {

void init_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A repeated sodium_init() returns 1, so only a negative result is a failure.
    if (sodium_init() < 0) std::abort();
  });
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Base64 is longer than what it encodes, so the text's size is room enough: 56 characters decode
  // to 42 bytes, and the resize drops the rest.
  std::vector<std::uint8_t> out(text.size());
  std::size_t length = 0;
  // With no ignored characters and no end pointer, a stray space or trailing text makes the
  // decoding fail.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b": a final
// newline adds no empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

Result<MinisignPublicKey> MinisignPublicKey::parse(std::string_view file_text) {
  for (std::string_view line : lines_of(file_text)) {
    if (line.empty() || line.starts_with(kUntrusted)) continue;
    const auto bytes = decode_base64(line);
    // 2 algorithm bytes, 8 of key id and 32 of key make 42.
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
      return fail("invalid minisign public key");
    }
    MinisignPublicKey key;
    std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
    std::memcpy(key.key.data(), bytes->data() + 10, 32);
    return key;
  }
  return fail("invalid minisign public key: no key line");
}

Status verify_minisign(const MinisignPublicKey& key, std::string_view message,
                       std::string_view signature_file) {
  init_sodium();
  const std::vector<std::string_view> lines = lines_of(signature_file);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return fail("invalid minisign signature: not a signature file");
  }
  const auto signature = decode_base64(lines[1]);
  const auto global = decode_base64(lines[3]);
  // The first holds 2 algorithm bytes, 8 of key id and a 64-byte signature, 74 in all; the second
  // is a bare signature.
  if (!signature || signature->size() != 74 || !global || global->size() != 64) {
    return fail("invalid minisign signature: bad encoding");
  }
  const bool prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
  const bool legacy = (*signature)[0] == 'E' && (*signature)[1] == 'd';
  if (!prehashed && !legacy) return fail("invalid minisign signature: unknown algorithm");
  if (std::memcmp(signature->data() + 2, key.key_id.data(), 8) != 0) {
    return fail("signature was made with another key");
  }
  const std::uint8_t* sig = signature->data() + 10;

  // Declared outside the branch because `signed_bytes` may view it until the check below.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  std::string_view signed_bytes = message;
  if (prehashed) {
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const std::uint8_t*>(message.data()), message.size(),
                       nullptr, 0);
    signed_bytes = std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size());
  }
  if (crypto_sign_verify_detached(sig, reinterpret_cast<const std::uint8_t*>(signed_bytes.data()),
                                  signed_bytes.size(), key.key.data()) != 0) {
    return fail("signature verification failed");
  }
  // The signed text is the 64 raw signature bytes, then the comment without its prefix or line
  // ending, so a comment taken from another signature fails.
  std::string global_message(reinterpret_cast<const char*>(sig), 64);
  global_message += lines[2].substr(kTrusted.size());
  if (crypto_sign_verify_detached(global->data(),
                                  reinterpret_cast<const std::uint8_t*>(global_message.data()),
                                  global_message.size(), key.key.data()) != 0) {
    return fail("trusted comment signature verification failed");
  }
  return {};
}

}  // namespace sorvi::platform
