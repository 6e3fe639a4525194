#include "core/db_engine/embedding_blob.h"

#include <bit>
#include <cstdint>

namespace sorvi::db {

std::string encode_embedding(std::span<const float> vector) {
  std::string blob;
  blob.reserve(vector.size() * 4);
  for (float value : vector) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) blob += static_cast<char>((bits >> shift) & 0xFF);
  }
  return blob;
}

std::optional<std::vector<float>> decode_embedding(std::string_view blob) {
  if (blob.size() % 4 != 0) return std::nullopt;
  std::vector<float> vector;
  vector.reserve(blob.size() / 4);
  for (std::size_t at = 0; at < blob.size(); at += 4) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(blob[at + i])) << (8 * i);
    }
    vector.push_back(std::bit_cast<float>(bits));
  }
  return vector;
}

}  // namespace sorvi::db
