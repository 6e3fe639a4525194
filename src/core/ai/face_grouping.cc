#include "core/ai/face_grouping.h"

#include <algorithm>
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
  values_.reserve(values);
}

void FaceEmbeddings::add(std::span<const float> embedding) {
  starts_.push_back(values_.size());
  values_.insert(values_.end(), embedding.begin(), embedding.end());
}

std::span<const float> FaceEmbeddings::operator[](std::size_t face) const {
  const std::size_t end = face + 1 < starts_.size() ? starts_[face + 1] : values_.size();
  return std::span(values_).subspan(starts_[face], end - starts_[face]);
}

std::vector<std::size_t> group_faces(std::span<const std::vector<float>> embeddings,
                                     float threshold) {
  return group_faces(FaceEmbeddings(embeddings), threshold);
}

std::vector<std::size_t> group_faces(const FaceEmbeddings& embeddings, float threshold) {
  // The faces that can be compared, by embedding length, in order.
  std::map<std::size_t, std::vector<std::size_t>> by_length;
  for (std::size_t f = 0; f < embeddings.size(); ++f) {
    const std::span<const float> e = embeddings[f];
    if (e.empty() || !std::all_of(e.begin(), e.end(), [](float x) { return std::isfinite(x); }))
      continue;
    by_length[e.size()].push_back(f);
  }
  // A group is known by its first face until the groups are numbered.
  std::vector<std::size_t> first_of(embeddings.size());
  for (std::size_t f = 0; f < embeddings.size(); ++f) first_of[f] = f;
  for (const auto& [length, faces] : by_length) {
    // Faces that follow one another (all of them, as a rule) are compared where they lie;
    // the others are gathered into a block of their own.
    std::vector<float> gathered;
    const float* data = embeddings.values_from(faces.front());
    if (faces.back() - faces.front() + 1 != faces.size()) {
      gathered.reserve(faces.size() * length);
      for (std::size_t f : faces) gathered.insert(gathered.end(), embeddings[f].begin(), embeddings[f].end());
      data = gathered.data();
    }
    const EmbeddingRows rows{data, faces.size(), length};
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
