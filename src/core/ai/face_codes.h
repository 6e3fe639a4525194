#pragma once
// Face embeddings in one byte per value, to tell cheaply which pairs of faces cannot be
// alike: the people grouping holds these codes for a hundred thousand faces in a quarter
// of their floats' memory, and compares exactly (embedding_dot.h) only the pairs the
// codes leave in doubt.
//
// A face's code is its values divided by one scale (its largest magnitude over 127) and
// rounded; with it go the norms that bound what the rounding lost. From two codes,
// `may_reach` gives a bound the exact dot product cannot exceed, whatever the order of
// its additions: a pair it says cannot reach the threshold is one the exact comparison
// would leave out too, so leaving it out changes no group.
//
// Pure functions; safe anywhere.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sorvi::ai {

struct FaceCode {
  float scale = 0;          // value = scale * code + residual
  float coded_norm = 0;     // at least the norm of scale * code
  float residual_norm = 0;  // at least the norm of the residuals
  float norm = 0;           // at least the norm of the values
};

// Writes the code of `values` (finite) into `out` (values.size() bytes).
FaceCode code_face(std::span<const float> values, std::int8_t* out);

// Whether the embedding_dot of the two faces coded `a` (bytes `a_code`) and `b` may be
// `threshold` or more; false only when it is surely below. Both of `dimension` values.
bool may_reach(const FaceCode& a, const std::int8_t* a_code, const FaceCode& b,
               const std::int8_t* b_code, std::size_t dimension, float threshold);

}  // namespace sorvi::ai
