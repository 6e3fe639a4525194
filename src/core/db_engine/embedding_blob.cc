/*
 * Packs float vectors into byte strings and back, shifting bytes explicitly so that the stored
 * order does not depend on the machine. The tag together with an odd length marks the half form,
 * so decoding and measuring test for it first and then require a multiple of 4. Bit casts carry
 * each element's exact bits between float and integer.
 */
#include "core/db_engine/embedding_blob.h"

#include <bit>
#include <cstdint>

namespace sorvi::db {
namespace {

// Going through unsigned char stops sign extension, where a byte of 0x80 could set all the higher
// bits. The bytes 00 00 80 3F give 0x3F800000, which is 1.0f.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, int width) {
  std::uint32_t bits = 0;
  for (int i = 0; i < width; ++i) {
    bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return bits;
}

void append_little_endian(std::string& blob, std::uint32_t bits, int width) {
  for (int shift = 0; shift < 8 * width; shift += 8) {
    blob += static_cast<char>((bits >> shift) & 0xFF);
  }
}

// The length test comes first and also rules out an empty blob before blob[0] is read.
bool is_half(std::string_view blob) {
  return blob.size() % 2 == 1 && static_cast<std::uint8_t>(blob[0]) == kHalfEmbeddingTag;
}

}  // namespace

std::string encode_embedding(std::span<const float> vector) {
  std::string blob;
  blob.reserve(vector.size() * 4);
  for (float value : vector) append_little_endian(blob, std::bit_cast<std::uint32_t>(value), 4);
  return blob;
}

std::string encode_half_embedding(std::span<const float> vector) {
  std::string blob;
  blob.reserve(1 + vector.size() * 2);
  blob += static_cast<char>(kHalfEmbeddingTag);
  for (float value : vector) {
    // The conversion rounds to nearest, ties to even, as IEEE-754 asks.
    append_little_endian(blob, std::bit_cast<std::uint16_t>(static_cast<_Float16>(value)), 2);
  }
  return blob;
}

std::optional<std::size_t> embedding_dimension(std::string_view blob) {
  // Integer division drops the tag: 7 bytes hold 3 elements.
  if (is_half(blob)) return blob.size() / 2;
  if (blob.size() % 4 != 0) return std::nullopt;
  return blob.size() / 4;
}

std::optional<std::vector<_Float16>> decode_half_embedding(std::string_view blob) {
  if (!is_half(blob)) return std::nullopt;
  std::vector<_Float16> vector;
  vector.reserve(blob.size() / 2);
  for (std::size_t at = 1; at < blob.size(); at += 2) {
    vector.push_back(std::bit_cast<_Float16>(static_cast<std::uint16_t>(little_endian(blob, at, 2))));
  }
  return vector;
}

std::optional<std::vector<float>> decode_embedding(std::string_view blob) {
  // Widening a 16-bit float to 32 bits is exact, so nothing more is lost here.
  if (std::optional<std::vector<_Float16>> halves = decode_half_embedding(blob)) {
    return std::vector<float>(halves->begin(), halves->end());
  }
  std::vector<float> vector;
  // An empty blob passes this test and gives an empty vector, not none.
  if (blob.size() % 4 != 0) return std::nullopt;
  vector.reserve(blob.size() / 4);
  for (std::size_t at = 0; at < blob.size(); at += 4) {
    vector.push_back(std::bit_cast<float>(little_endian(blob, at, 4)));
  }
  return vector;
}

}  // namespace sorvi::db
