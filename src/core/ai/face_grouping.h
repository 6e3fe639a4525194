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

namespace sorvi::ai {

// Embeddings one after another in one block, each of its own length: the vectors of a
// hundred thousand faces without a block of their own each, compared where they lie
// when they share a length. One thread at a time.
class FaceEmbeddings {
 public:
  FaceEmbeddings() = default;
  explicit FaceEmbeddings(std::span<const std::vector<float>> embeddings);

  // Room for `faces` embeddings of `values` floats in all.
  void reserve(std::size_t faces, std::size_t values);
  void add(std::span<const float> embedding);

  std::size_t size() const { return starts_.size(); }
  // Valid until the next add.
  std::span<const float> operator[](std::size_t face) const;
  // The floats of `face` and of every face after it, one after another; valid until the
  // next add.
  const float* values_from(std::size_t face) const { return values_.data() + starts_[face]; }

 private:
  std::vector<float> values_;
  std::vector<std::size_t> starts_;  // of each face in values_; it ends where the next starts
};

// The mean similarity at which two groups of faces are one person. Chosen on synthetic
// embeddings drawn to the figures of a real recogniser on a real library (people of 2
// to 10 photos, strangers, look-alikes: bench/face_bench prints the figures): there
// both the share of grouped pairs that are one person and the share of one person's
// pairs that are grouped stay above 0.9; 0.45 lets look-alikes in, 0.55 splits people.
inline constexpr float kFaceGroupingThreshold = 0.5f;

// The group number of each face (groups numbered 0, 1, ... in the order of their first
// face).
std::vector<std::size_t> group_faces(const FaceEmbeddings& embeddings,
                                     float threshold = kFaceGroupingThreshold);
std::vector<std::size_t> group_faces(std::span<const std::vector<float>> embeddings,
                                     float threshold = kFaceGroupingThreshold);

}  // namespace sorvi::ai
