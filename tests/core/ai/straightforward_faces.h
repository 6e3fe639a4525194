#pragma once
// The face matching rule as the straightforward loop it was first written as: one pair of
// faces at a time, one running sum per pair. The fast code must agree with it bit for bit
// (the tests), and is measured beside it (bench/face_bench). Beside it, the grouping rule
// the people overview once had, single link, against which the grouping is measured.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ai/face_matcher.h"

namespace sorvi::ai::testing {

// The similarity of two faces as both rules define it: their dot product in 32-bit
// floats when the lengths agree (from -0.0, in index order), else 0.
inline float straightforward_similarity(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return 0.0f;
  float sum = -0.0f;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

// Every reference, person by person in the map's order, the first strictly greater
// score kept, starting from -1. `References` maps person ids to embedding lists.
template <class References>
std::optional<FaceMatcher::Match> straightforward_match(const References& references,
                                                        const std::vector<float>& face) {
  double best = -1.0;
  std::optional<std::int64_t> person;
  for (const auto& [person_id, vectors] : references) {
    for (const std::vector<float>& reference : vectors) {
      const double score = straightforward_similarity(face, reference);
      if (score > best) {
        best = score;
        person = person_id;
      }
    }
  }
  if (!person) return std::nullopt;
  return FaceMatcher::Match{*person, best};
}

// Single link, first fit: groups in the order they started, members in the order they
// joined, the first member alike enough taking the face, so one close pair joins two
// people and chains join many; empty embeddings are alike to nothing but at a threshold of
// 0 or less. The group number of each face.
inline std::vector<std::size_t> single_link_groups(const std::vector<std::vector<float>>& faces,
                                                       float threshold) {
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::size_t> group_of(faces.size());
  for (std::size_t f = 0; f < faces.size(); ++f) {
    std::optional<std::size_t> joined;
    for (std::size_t g = 0; g < groups.size() && !joined; ++g) {
      for (std::size_t member : groups[g]) {
        const float similarity =
            faces[f].empty() ? 0.0f : straightforward_similarity(faces[f], faces[member]);
        if (similarity >= threshold) {
          joined = g;
          break;
        }
      }
    }
    if (!joined) {
      joined = groups.size();
      groups.emplace_back();
    }
    groups[*joined].push_back(f);
    group_of[f] = *joined;
  }
  return group_of;
}

}  // namespace sorvi::ai::testing
