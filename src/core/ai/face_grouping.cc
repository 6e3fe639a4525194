#include "core/ai/face_grouping.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/ai/alike_faces.h"
#include "core/ai/average_link.h"

namespace sorvi::ai {

std::vector<std::size_t> group_faces(std::span<const std::vector<float>> embeddings,
                                     float threshold) {
  // The faces that can be compared, by embedding length, in order.
  std::map<std::size_t, std::vector<std::size_t>> by_length;
  for (std::size_t f = 0; f < embeddings.size(); ++f) {
    const std::vector<float>& e = embeddings[f];
    if (e.empty() || !std::all_of(e.begin(), e.end(), [](float x) { return std::isfinite(x); }))
      continue;
    by_length[e.size()].push_back(f);
  }
  // A group is known by its first face until the groups are numbered.
  std::vector<std::size_t> first_of(embeddings.size());
  for (std::size_t f = 0; f < embeddings.size(); ++f) first_of[f] = f;
  for (const auto& [length, faces] : by_length) {
    std::vector<float> data;
    data.reserve(faces.size() * length);
    for (std::size_t f : faces) data.insert(data.end(), embeddings[f].begin(), embeddings[f].end());
    const EmbeddingRows rows{data.data(), faces.size(), length};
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
