#pragma once
// Grouping unnamed faces into people, apart from the catalogue: average link
// (average_link.h) over the links between alike faces (alike_faces.h), so that a group
// is one person and a face joins it only when it is close to the group as a whole. A
// face alike to no group stays alone: a doubtful face is better left for the user than
// put under another person's name.
//
// Only embeddings of one length are compared; an empty embedding, or one that is not a
// number throughout, stays alone. Pure functions; safe anywhere.

#include <cstddef>
#include <span>
#include <vector>

#include "core/ai/alike_faces.h"

namespace sorvi::ai {

// Embeddings one after another in one block, each of its own length: the vectors of a
// hundred thousand faces without a block of their own each, compared where they lie
// when they share a length. Held in full or, for embeddings stored in half precision, in
// half precision: a hundred thousand faces' vectors then take half the memory, and group
// exactly as their floats do (every half is a float). One thread at a time.
class FaceEmbeddings {
 public:
  enum class Precision { full, half };

  explicit FaceEmbeddings(Precision precision = Precision::full) : precision_(precision) {}
  explicit FaceEmbeddings(std::span<const std::vector<float>> embeddings);

  Precision precision() const { return precision_; }
  // Room for `faces` embeddings of `values` values in all.
  void reserve(std::size_t faces, std::size_t values);
  // In half precision, a vector of floats turns the block to full precision first (the
  // values so far widened): no value is ever rounded.
  void add(std::span<const float> embedding);
  // In full precision, the values are widened.
  void add(std::span<const _Float16> embedding);

  // Keeps the embeddings of the faces marked in `kept` (one mark per face), in order, and
  // gives the memory of the others back at once: the block shrinks where it lies, with no
  // second block beside it.
  void keep_only(const std::vector<bool>& kept);

  std::size_t size() const { return starts_.size(); }
  std::size_t length(std::size_t face) const { return end(face) - starts_[face]; }
  // Whether every value of `face` is a number (neither infinite nor NaN).
  bool finite(std::size_t face) const;
  // The embeddings of `faces` (ascending, each of length `length`) as rows: where they
  // lie when they follow one another, else gathered into `gathered`. Valid until the
  // next add or change of `gathered`.
  EmbeddingRows rows(const std::vector<std::size_t>& faces, std::size_t length,
                     std::vector<std::byte>& gathered) const;

 private:
  std::size_t end(std::size_t face) const {
    return face + 1 < starts_.size() ? starts_[face + 1] : values_count();
  }
  std::size_t values_count() const {
    return precision_ == Precision::full ? values_.size() : halves_.size();
  }

  void to_full_precision();

  Precision precision_ = Precision::full;
  std::vector<float> values_;     // full precision
  std::vector<_Float16> halves_;  // half precision
  std::vector<std::size_t> starts_;  // of each face's values; it ends where the next starts
};

// The mean similarity at which two groups of faces are one person. Chosen on synthetic
// embeddings drawn to the figures of a real recogniser on a real library (people of 2
// to 10 photos, strangers, look-alikes: bench/face_bench prints the figures): there
// both the share of grouped pairs that are one person and the share of one person's
// pairs that are grouped stay above 0.9; 0.45 lets look-alikes in, 0.55 splits people.
inline constexpr float kFaceGroupingThreshold = 0.5f;

// The group number of each face (groups numbered 0, 1, ... in the order of their first
// face). Once the alike faces are found, the embeddings of faces alike to none (alone
// whatever is merged) are let go before the groups are merged.
std::vector<std::size_t> group_faces(FaceEmbeddings embeddings,
                                     float threshold = kFaceGroupingThreshold);
std::vector<std::size_t> group_faces(std::span<const std::vector<float>> embeddings,
                                     float threshold = kFaceGroupingThreshold);

}  // namespace sorvi::ai
