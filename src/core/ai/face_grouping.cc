#include "core/ai/face_grouping.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <cmath>
#include <map>
#include <type_traits>

#include "core/ai/alike_faces.h"
#include "core/ai/average_link.h"
#include "core/system/free_memory.h"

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

void FaceEmbeddings::keep_only(const std::vector<bool>& kept) {
  assert(kept.size() == size());
  const auto squeeze = [&](auto& values) {
    std::size_t to = 0, face = 0;
    for (std::size_t f = 0; f < size(); ++f) {
      if (!kept[f]) continue;
      const std::size_t from = starts_[f], length = end(f) - from;
      // Values move to lower places only: none is overwritten before it moved.
      if (from != to) {
        std::copy(values.begin() + static_cast<std::ptrdiff_t>(from),
                  values.begin() + static_cast<std::ptrdiff_t>(from + length),
                  values.begin() + static_cast<std::ptrdiff_t>(to));
      }
      starts_[face++] = to;
      to += length;
    }
    starts_.resize(face);
    values.resize(to);
    using Value = typename std::remove_reference_t<decltype(values)>::value_type;
    system::give_back_pages(values.data() + to, (values.capacity() - to) * sizeof(Value));
  };
  if (precision_ == Precision::full) {
    squeeze(values_);
  } else {
    squeeze(halves_);
  }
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

namespace {

// The faces of one length and the links between them, numbered among themselves.
struct SameLength {
  std::size_t length = 0;
  std::vector<std::size_t> faces;  // ascending places in the block
  std::vector<std::vector<AlikeFace>> alike;
};

// Keeps of `part` only the faces with a link, the links numbered among those; marks them
// in `linked` (by place in the block).
void keep_linked(SameLength& part, std::vector<bool>& linked) {
  std::vector<bool> has_link(part.faces.size());
  for (std::size_t k = 0; k < part.alike.size(); ++k) {
    for (const AlikeFace& other : part.alike[k]) {
      has_link[k] = true;
      has_link[other.face] = true;
    }
  }
  std::vector<std::uint32_t> number(part.faces.size());
  for (std::size_t k = 0, kept = 0; k < part.faces.size(); ++k) {
    if (has_link[k]) number[k] = static_cast<std::uint32_t>(kept++);
  }
  std::size_t kept = 0;
  for (std::size_t k = 0; k < part.faces.size(); ++k) {
    if (!has_link[k]) continue;
    if (kept != k) {
      part.faces[kept] = part.faces[k];
      part.alike[kept] = std::move(part.alike[k]);
    }
    for (AlikeFace& other : part.alike[kept]) other.face = number[other.face];
    linked[part.faces[kept]] = true;
    ++kept;
  }
  part.faces.resize(kept);
  part.alike.resize(kept);
}

}  // namespace

std::vector<std::size_t> group_faces(FaceEmbeddings embeddings, float threshold) {
  const std::size_t count = embeddings.size();
  // The faces that can be compared, by embedding length, in order.
  std::map<std::size_t, std::vector<std::size_t>> by_length;
  for (std::size_t f = 0; f < count; ++f) {
    if (embeddings.length(f) == 0 || !embeddings.finite(f)) continue;
    by_length[embeddings.length(f)].push_back(f);
  }
  // The links first, of every length; faces of the same length follow one another (all
  // of them, as a rule) and are compared where they lie, the others gathered into a
  // block of their own.
  std::vector<SameLength> parts;
  std::vector<bool> linked(count);
  for (auto& [length, faces] : by_length) {
    std::vector<std::byte> gathered;
    const EmbeddingRows rows = embeddings.rows(faces, length, gathered);
    SameLength& part = parts.emplace_back(SameLength{length, std::move(faces), {}});
    part.alike = alike_faces(rows, threshold);
    keep_linked(part, linked);
  }
  // A face with no link stays alone: only the others' embeddings are weighed from here
  // on, in the block shrunk to them. Their places shift down, their order stays, so the
  // merges are the same.
  embeddings.keep_only(linked);
  std::vector<std::size_t> place(count);
  for (std::size_t f = 0, kept = 0; f < count; ++f) {
    if (linked[f]) place[f] = kept++;
  }

  // A group is known by its first face until the groups are numbered.
  std::vector<std::size_t> first_of(count);
  for (std::size_t f = 0; f < count; ++f) first_of[f] = f;
  for (SameLength& part : parts) {
    if (part.faces.empty()) continue;
    std::vector<std::size_t> places;
    places.reserve(part.faces.size());
    for (std::size_t f : part.faces) places.push_back(place[f]);
    std::vector<std::byte> gathered;
    const EmbeddingRows rows = embeddings.rows(places, part.length, gathered);
    const std::vector<std::size_t> groups =
        average_link_groups(rows, std::move(part.alike), threshold);
    // Groups come numbered in the order of their first face among these.
    std::vector<std::size_t> first(part.faces.size(), count);
    for (std::size_t k = 0; k < part.faces.size(); ++k) {
      if (first[groups[k]] == count) first[groups[k]] = part.faces[k];
      first_of[part.faces[k]] = first[groups[k]];
    }
  }
  std::vector<std::size_t> group_of(count);
  std::map<std::size_t, std::size_t> numbers;
  for (std::size_t f = 0; f < count; ++f) {
    group_of[f] = numbers.try_emplace(first_of[f], numbers.size()).first->second;
  }
  return group_of;
}

}  // namespace sorvi::ai
