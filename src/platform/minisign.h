#pragma once
// Verification of minisign signatures with libsodium.
//
// A public-key file is an "untrusted comment:" line and a Base64 line of 42 bytes:
// the algorithm "Ed", an 8-byte key id and the 32-byte Ed25519 key. A signature file
// has four lines: an untrusted comment; Base64 of 74 bytes (algorithm "ED" for a
// BLAKE2b-512 prehashed message or "Ed" for the message itself, the key id, the 64-byte
// signature); "trusted comment: " and its text; Base64 of the 64-byte global signature
// over the signature and the trusted comment's text. Both signatures must verify.
//
// Plain values and pure functions; safe from any thread.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/app_error.h"

namespace sorvi::platform {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};

  // From the text of a public-key file (or its key line alone).
  static Result<MinisignPublicKey> parse(std::string_view file_text);
};

// Fails with the reason when the signature file does not verify the message.
Status verify_minisign(const MinisignPublicKey& key, std::string_view message,
                       std::string_view signature_file);

}  // namespace sorvi::platform
