#include "core/ai/face_grouping.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <cmath>
#include <map>

#include "core/ai/alike_faces.h"
#include "core/ai/average_link.h"

namespace sorvi::ai {

FaceEmbeddings::FaceEmbeddings(std::span<const std::vector<float>> embeddings) {
  std::size_t values = 0;
  for (const std::vector<float>& e : embeddings) values += e.size();
  reserve(embeddings.size(), values);
  for (const std::vector<float>& e : embeddings) add(e);
}

void FaceEmbeddings::reserve(std::size_t faces, std::size_t values) {
  starts_.reserve(faces);
  if (precision_ == Precision::full) {
    values_.reserve(values);
  } else {
    halves_.reserve(values);
  }
}

void FaceEmbeddings::add(std::span<const float> embedding) {
  if (precision_ == Precision::half) to_full_precision();
  starts_.push_back(values_.size());
  values_.insert(values_.end(), embedding.begin(), embedding.end());
}

void FaceEmbeddings::add(std::span<const _Float16> embedding) {
  if (precision_ == Precision::full) {
    starts_.push_back(values_.size());
    for (_Float16 value : embedding) values_.push_back(static_cast<float>(value));
    return;
  }
  starts_.push_back(halves_.size());
  halves_.insert(halves_.end(), embedding.begin(), embedding.end());
}

void FaceEmbeddings::to_full_precision() {
  values_.reserve(halves_.capacity());
  for (_Float16 value : halves_) values_.push_back(static_cast<float>(value));
  std::vector<_Float16>().swap(halves_);
  precision_ = Precision::full;
}

bool FaceEmbeddings::finite(std::size_t face) const {
  const auto is_finite = [](auto x) { return std::isfinite(static_cast<float>(x)); };
  const auto from = static_cast<std::ptrdiff_t>(starts_[face]);
  const auto to = static_cast<std::ptrdiff_t>(end(face));
  return precision_ == Precision::full
             ? std::all_of(values_.begin() + from, values_.begin() + to, is_finite)
             : std::all_of(halves_.begin() + from, halves_.begin() + to, is_finite);
}

EmbeddingRows FaceEmbeddings::rows(const std::vector<std::size_t>& faces, std::size_t length,
                                   std::vector<std::byte>& gathered) const {
  const bool full = precision_ == Precision::full;
  const std::size_t width = full ? sizeof(float) : sizeof(_Float16);
  const std::byte* from = full ? reinterpret_cast<const std::byte*>(values_.data())
                               : reinterpret_cast<const std::byte*>(halves_.data());
  const std::byte* data = from + starts_[faces.front()] * width;
  if (faces.back() - faces.front() + 1 != faces.size()) {
    gathered.resize(faces.size() * length * width);
    for (std::size_t k = 0; k < faces.size(); ++k) {
      std::memcpy(gathered.data() + k * length * width, from + starts_[faces[k]] * width,
                  length * width);
    }
    data = gathered.data();
  }
  EmbeddingRows rows{.count = faces.size(), .dimension = length};
  if (full) {
    rows.data = reinterpret_cast<const float*>(data);
  } else {
    rows.halves = reinterpret_cast<const _Float16*>(data);
  }
  return rows;
}

std::vector<std::size_t> group_faces(std::span<const std::vector<float>> embeddings,
                                     float threshold) {
  return group_faces(FaceEmbeddings(embeddings), threshold);
}

std::vector<std::size_t> group_faces(const FaceEmbeddings& embeddings, float threshold) {
  // The faces that can be compared, by embedding length, in order.
  std::map<std::size_t, std::vector<std::size_t>> by_length;
  for (std::size_t f = 0; f < embeddings.size(); ++f) {
    if (embeddings.length(f) == 0 || !embeddings.finite(f)) continue;
    by_length[embeddings.length(f)].push_back(f);
  }
  // A group is known by its first face until the groups are numbered.
  std::vector<std::size_t> first_of(embeddings.size());
  for (std::size_t f = 0; f < embeddings.size(); ++f) first_of[f] = f;
  for (const auto& [length, faces] : by_length) {
    // Faces that follow one another (all of them, as a rule) are compared where they lie;
    // the others are gathered into a block of their own.
    std::vector<std::byte> gathered;
    const EmbeddingRows rows = embeddings.rows(faces, length, gathered);
    const std::vector<std::size_t> groups =
        average_link_groups(rows, alike_faces(rows, threshold), threshold);
    // Groups come numbered in the order of their first face among these.
    std::vector<std::size_t> first(faces.size(), embeddings.size());
    for (std::size_t k = 0; k < faces.size(); ++k) {
      if (first[groups[k]] == embeddings.size()) first[groups[k]] = faces[k];
      first_of[faces[k]] = first[groups[k]];
    }
  }
  std::vector<std::size_t> group_of(embeddings.size());
  std::map<std::size_t, std::size_t> numbers;
  for (std::size_t f = 0; f < embeddings.size(); ++f) {
    group_of[f] = numbers.try_emplace(first_of[f], numbers.size()).first->second;
  }
  return group_of;
}

}  // namespace sorvi::ai
