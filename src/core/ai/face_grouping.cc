#include "core/ai/face_grouping.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "core/ai/alike_faces.h"
#include "core/ai/average_link.h"
#include "core/system/free_memory.h"

namespace sorvi::ai {

namespace {

// Parts of linked faces are merged on at most this many threads.
constexpr unsigned kMergingThreads = 4;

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

// The faces of each length that can be compared (of one length, not empty, numbers
// throughout), in order.
std::map<std::size_t, std::vector<std::size_t>> comparable_by_length(const FaceEmbeddings& embeddings) {
  std::map<std::size_t, std::vector<std::size_t>> by_length;
  for (std::size_t f = 0; f < embeddings.size(); ++f) {
    if (embeddings.length(f) == 0 || !embeddings.finite(f)) continue;
    by_length[embeddings.length(f)].push_back(f);
  }
  return by_length;
}

// The group number of each face from the first face of its group.
std::vector<std::size_t> numbered(const std::vector<std::size_t>& first_of) {
  std::vector<std::size_t> group_of(first_of.size());
  std::map<std::size_t, std::size_t> numbers;
  for (std::size_t f = 0; f < first_of.size(); ++f) {
    group_of[f] = numbers.try_emplace(first_of[f], numbers.size()).first->second;
  }
  return group_of;
}

std::vector<std::size_t> first_faces(std::size_t count) {
  std::vector<std::size_t> first_of(count);
  for (std::size_t f = 0; f < count; ++f) first_of[f] = f;
  return first_of;
}

// Every face's embedding in memory at once.
std::vector<std::size_t> group_held(FaceEmbeddings embeddings, float threshold) {
  const std::size_t count = embeddings.size();
  std::map<std::size_t, std::vector<std::size_t>> by_length = comparable_by_length(embeddings);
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
  std::vector<std::size_t> first_of = first_faces(count);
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
  return numbered(first_of);
}

// Merges the faces `members` (places in the block, ascending), whose exact embeddings are
// `rows` and the faces alike to each `alike` (numbered among them), as group_held merges
// a length's faces: the faces with no link let go first. Each face's group goes into
// `first_of` as its first face; `linked` is room of one mark per face of the block.
void merge_members(const EmbeddingRows& rows, std::vector<std::vector<AlikeFace>> alike,
                   const std::vector<std::size_t>& members, float threshold,
                   std::vector<bool>& linked, std::vector<std::size_t>& first_of) {
  SameLength part{rows.dimension, members, std::move(alike)};
  keep_linked(part, linked);
  if (part.faces.empty()) return;
  std::vector<float> kept;
  kept.reserve(part.faces.size() * rows.dimension);
  for (std::size_t k = 0; k < members.size(); ++k) {
    if (!linked[members[k]]) continue;
    const float* row = rows.data + k * rows.dimension;
    kept.insert(kept.end(), row, row + rows.dimension);
  }
  const std::vector<std::size_t> groups = average_link_groups(
      {kept.data(), part.faces.size(), rows.dimension}, std::move(part.alike), threshold);
  std::vector<std::size_t> first(part.faces.size(), first_of.size());
  for (std::size_t k = 0; k < part.faces.size(); ++k) {
    if (first[groups[k]] == first_of.size()) first[groups[k]] = part.faces[k];
    first_of[part.faces[k]] = first[groups[k]];
  }
}

// The faces linked, directly or through others, by what may_be_alike gave: each part
// of two faces or more, ascending, the parts in the order of their first face.
std::vector<std::vector<std::uint32_t>> linked_parts(
    const std::vector<std::vector<std::uint32_t>>& candidates) {
  std::vector<std::uint32_t> parent(candidates.size());
  for (std::size_t f = 0; f < parent.size(); ++f) parent[f] = static_cast<std::uint32_t>(f);
  const auto root = [&](std::uint32_t f) {
    while (parent[f] != f) f = parent[f] = parent[parent[f]];
    return f;
  };
  for (std::size_t f = 0; f < candidates.size(); ++f) {
    for (std::uint32_t other : candidates[f]) {
      const std::uint32_t a = root(static_cast<std::uint32_t>(f)), b = root(other);
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  }
  // Each part's root is its first face: the lower root always stays.
  std::vector<std::uint32_t> part_of(candidates.size(), UINT32_MAX);
  std::vector<std::vector<std::uint32_t>> parts;
  std::vector<std::uint32_t> size(candidates.size());
  for (std::size_t f = 0; f < candidates.size(); ++f) ++size[root(static_cast<std::uint32_t>(f))];
  for (std::size_t f = 0; f < candidates.size(); ++f) {
    const std::uint32_t r = root(static_cast<std::uint32_t>(f));
    if (size[r] < 2) continue;
    if (part_of[r] == UINT32_MAX) {
      part_of[r] = static_cast<std::uint32_t>(parts.size());
      parts.emplace_back().reserve(size[r]);
    }
    parts[part_of[r]].push_back(static_cast<std::uint32_t>(f));
  }
  return parts;
}

// Every face's embedding set aside: the faces of a length searched by their codes, then
// merged part by part from their exact embeddings.
Result<std::vector<std::size_t>> group_set_aside(FaceEmbeddings& embeddings, float threshold) {
  if (Status finished = embeddings.finish(); !finished) return fail(std::move(finished.error()));
  const std::size_t count = embeddings.size();
  std::vector<std::size_t> first_of = first_faces(count);
  std::vector<bool> linked(count);
  // The exact embeddings of `faces`, read back; from several threads at once.
  const auto read = [&](std::span<const std::size_t> faces, std::size_t length)
      -> Result<std::vector<float>> {
    std::vector<float> values(faces.size() * length);
    if (Status got = embeddings.read(faces, length, values.data()); !got) {
      return fail(std::move(got.error()));
    }
    return values;
  };

  struct Searched {
    std::size_t length = 0;
    std::vector<std::size_t> faces;
    std::vector<std::vector<std::uint32_t>> candidates;
  };
  std::vector<Searched> searched;
  for (auto& [length, faces] : comparable_by_length(embeddings)) {
    if (faces.size() <= kComparedPairwiseUpTo) {
      // Few enough to be compared pair by pair in memory.
      Result<std::vector<float>> values = read(faces, length);
      if (!values) return fail(std::move(values.error()));
      const EmbeddingRows rows{values->data(), faces.size(), length};
      merge_members(rows, alike_faces(rows, threshold), faces, threshold, linked, first_of);
      continue;
    }
    std::vector<std::int8_t> gathered;
    std::vector<FaceCode> bounds;
    const std::int8_t* codes = embeddings.codes(faces, length, gathered, bounds);
    const ReadFaces read_share = [&](std::size_t begin, std::size_t end, float* out) {
      return embeddings.read(std::span(faces).subspan(begin, end - begin), length, out);
    };
    Result<std::vector<std::vector<std::uint32_t>>> candidates =
        may_be_alike({codes, bounds.data(), faces.size(), length}, read_share, threshold);
    if (!candidates) return fail(std::move(candidates.error()));
    searched.push_back({length, std::move(faces), std::move(*candidates)});
  }
  // The codes served the search alone.
  embeddings.drop_codes();
  system::give_back_free_memory();

  for (const Searched& part : searched) {
    const std::vector<std::vector<std::uint32_t>> parts = linked_parts(part.candidates);
    // Parts are merged side by side, each writing the groups of its own faces alone; the
    // largest first (one person seen thousands of times takes most of the time), so the
    // small ones fill in beside them.
    std::vector<std::size_t> order(parts.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return parts[a].size() > parts[b].size();
    });
    std::atomic<std::size_t> next{0};
    std::mutex failure_mutex;
    std::optional<AppError> failure;  // guarded by failure_mutex
    const auto merge_parts = [&] {
      std::vector<bool> marks(count);
      for (std::size_t k = next++; k < parts.size(); k = next++) {
        const std::vector<std::uint32_t>& members = parts[order[k]];
        std::vector<std::size_t> places;
        places.reserve(members.size());
        for (std::uint32_t m : members) places.push_back(part.faces[m]);
        Result<std::vector<float>> values = read(places, part.length);
        if (!values) {
          std::lock_guard hold(failure_mutex);
          if (!failure) failure = std::move(values.error());
          next = parts.size();
          return;
        }
        const EmbeddingRows rows{values->data(), members.size(), part.length};
        merge_members(rows, alike_among(rows, members, part.candidates, threshold), places,
                      threshold, marks, first_of);
      }
    };
    {
      std::vector<std::jthread> helpers;
      const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
      for (unsigned t = 1; t < std::min(kMergingThreads, cores) && t < parts.size(); ++t) {
        try {
          helpers.emplace_back(merge_parts);
        } catch (const std::system_error&) {
          break;  // this thread merges what the helpers could not
        }
      }
      merge_parts();
    }
    if (failure) return fail(std::move(*failure));
  }
  return numbered(first_of);
}

}  // namespace

Result<std::vector<std::size_t>> group_faces(FaceEmbeddings embeddings, float threshold) {
  if (embeddings.is_set_aside()) return group_set_aside(embeddings, threshold);
  return group_held(std::move(embeddings), threshold);
}

std::vector<std::size_t> group_faces(std::span<const std::vector<float>> embeddings,
                                     float threshold) {
  return group_held(FaceEmbeddings(embeddings), threshold);
}

}  // namespace sorvi::ai
