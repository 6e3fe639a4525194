#pragma once
// Embedding vectors as the catalogue stores them: packed little-endian IEEE-754 32-bit
// floats, element 0 first, no header; the dimension is the byte length divided by 4.
// Pure functions, safe anywhere.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi::db {

// The blob of a vector; an empty vector gives an empty blob.
std::string encode_embedding(std::span<const float> vector);

// The vector of a blob, or none when its length is not a multiple of 4 (no vector).
std::optional<std::vector<float>> decode_embedding(std::string_view blob);

}  // namespace sorvi::db
