#pragma once
// Embedding vectors as the catalogue stores them, in one of two forms:
// - full: packed little-endian IEEE-754 32-bit floats, element 0 first, no header; the
//   dimension is the byte length divided by 4 (image-text embeddings, and faces stored
//   by earlier builds);
// - half: the byte kHalfEmbeddingTag, then little-endian IEEE-754 16-bit floats, element
//   0 first; an odd byte length, which no full blob has (faces). A face's unit vector
//   keeps its direction to about 1e-3 in half precision (11 bits of mantissa per
//   element), far inside the margins face matching and grouping decide by, in half the
//   bytes.
// Pure functions, safe anywhere.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi::db {

inline constexpr std::uint8_t kHalfEmbeddingTag = 0x68;

// The full blob of a vector; an empty vector gives an empty blob.
std::string encode_embedding(std::span<const float> vector);

// The half blob of a vector: each element rounded to the nearest 16-bit float (values
// beyond its range become infinite, which no normalised embedding reaches).
std::string encode_half_embedding(std::span<const float> vector);

// The vector of a blob of either form, or none for bytes that are neither (a length
// that is not a multiple of 4 and not a tagged half blob).
std::optional<std::vector<float>> decode_embedding(std::string_view blob);

// The values of a half blob as they are stored, or none for a blob of another form: a
// face's vector in half the memory of its floats.
std::optional<std::vector<_Float16>> decode_half_embedding(std::string_view blob);

// The length of the vector decode_embedding gives for the blob, told from its size and
// first byte alone; none where it gives none.
std::optional<std::size_t> embedding_dimension(std::string_view blob);

}  // namespace sorvi::db
