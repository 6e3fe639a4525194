#include "core/ai/alike_faces.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <system_error>
#include <thread>

#include "base/vector_clones.h"
#include "core/ai/embedding_dot.h"

namespace sorvi::ai {
namespace {

// Sign bits of each face: 256 random directions, 4 words.
constexpr std::size_t kSignatureBits = 256;
constexpr std::size_t kSignatureWords = kSignatureBits / 64;
using Signature = std::array<std::uint64_t, kSignatureWords>;
// Buckets hold this many faces on average: the number of signs a bucket agrees on
// follows from it and the number of faces.
constexpr double kFacesPerBucket = 8;
constexpr int kFewestBucketBits = 8;
constexpr int kMostBucketBits = 16;
// Besides its own bucket, a face looks in those one uncertain sign away: the signs whose
// dot products are nearest to 0, this many per table.
constexpr int kProbedFlips = 4;
// Faces gathered from the buckets, at most; of these, the ones agreeing on the most
// signs are compared exactly.
constexpr std::size_t kGatheredMost = 768;
constexpr std::size_t kComparedMost = 48;

// At most this many threads, each given at least this many faces.
constexpr unsigned kMaxThreads = 4;
constexpr std::size_t kFacesPerThread = 256;

// Runs work(begin, end) over [0, count) in contiguous shares on a few threads; a thread
// that cannot be had leaves its share to this one.
void share_out(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads =
      std::clamp<std::size_t>(count / kFacesPerThread, 1, std::min(kMaxThreads, cores));
  const std::size_t share = (count + threads - 1) / threads;
  std::vector<std::jthread> helpers;
  std::vector<std::pair<std::size_t, std::size_t>> left;
  for (std::size_t t = 1; t < threads; ++t) {
    const std::size_t begin = std::min(count, t * share), end = std::min(count, begin + share);
    try {
      helpers.emplace_back(work, begin, end);
    } catch (const std::system_error&) {
      left.emplace_back(begin, end);
    }
  }
  work(0, std::min(count, share));
  for (const auto& [begin, end] : left) work(begin, end);
}

// Keeps the best kMaxAlikeFaces of `found`, most alike first, then by number.
void keep_most_alike(std::vector<AlikeFace>& found) {
  const auto better = [](const AlikeFace& a, const AlikeFace& b) {
    return a.similarity != b.similarity ? a.similarity > b.similarity : a.face < b.face;
  };
  if (found.size() > kMaxAlikeFaces) {
    std::nth_element(found.begin(), found.begin() + kMaxAlikeFaces, found.end(), better);
    found.resize(kMaxAlikeFaces);
  }
  std::sort(found.begin(), found.end(), better);
}

std::vector<std::vector<AlikeFace>> pairwise_alike(const EmbeddingRows& rows, float threshold) {
  // Few faces, or a reference run: widened once rather than once per pair.
  if (!rows.data) {
    std::vector<float> widened(rows.count * rows.dimension);
    widen_halves(rows.halves, widened.data(), widened.size());
    return pairwise_alike({widened.data(), rows.count, rows.dimension}, threshold);
  }
  std::vector<std::vector<AlikeFace>> alike(rows.count);
  share_out(rows.count, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      std::vector<AlikeFace>& found = alike[i];
      for (std::size_t j = 0; j < rows.count; ++j) {
        if (j == i) continue;
        const float similarity =
            embedding_dot(rows.row(i, nullptr), rows.row(j, nullptr), rows.dimension);
        if (similarity >= threshold) found.push_back({static_cast<std::uint32_t>(j), similarity});
      }
      keep_most_alike(found);
    }
  });
  return alike;
}

// The random directions, laid out direction-fastest (element i of every direction
// together), so one pass over a face advances all its dot products side by side. Each
// component is +1 or -1: as good as Gaussian directions for sorting faces by sign, and
// the same from one standard library to another.
std::vector<float> directions(std::size_t dimension) {
  std::mt19937_64 random(0x5f0a11ce + dimension);
  std::vector<float> out(dimension * kSignatureBits);
  for (std::size_t k = 0; k < out.size(); k += 64) {
    const std::uint64_t bits = random();
    for (std::size_t b = 0; b < 64 && k + b < out.size(); ++b) {
      out[k + b] = (bits >> b) & 1 ? 1.0f : -1.0f;
    }
  }
  return out;
}

// How the signs are cut into the tables of buckets.
struct TableShape {
  int bits = 0;    // signs per table
  int flips = 0;   // uncertain signs probed per table
  std::size_t tables = 0;
};

TableShape table_shape(std::size_t faces) {
  const int bits = std::clamp(
      static_cast<int>(std::lround(std::log2(static_cast<double>(faces) / kFacesPerBucket))),
      kFewestBucketBits, kMostBucketBits);
  return {bits, std::min(kProbedFlips, bits), kSignatureBits / static_cast<std::size_t>(bits)};
}

struct Projected {
  TableShape shape;
  std::vector<Signature> signatures;
  // Of each face, for each table, its signs (numbered within the table) whose dot products
  // are nearest to 0, the least certain first (equally near: the lower number first):
  // shape.flips per table, not the 256 dot products, which a hundred thousand faces
  // would hold in more memory than their embeddings' bytes.
  std::vector<std::uint8_t> least_certain;

  const std::uint8_t* least_certain_of(std::size_t face) const {
    return least_certain.data() + face * shape.tables * static_cast<std::size_t>(shape.flips);
  }
};

// Eight floats side by side, as one register of the wider instruction sets holds them.
using EightFloats = float __attribute__((vector_size(32)));
constexpr std::size_t kEight = 8;
// Dot products summed at once per pass over a face: as many registers as keep the adds
// busy while each waits for the last, few enough that none is set aside in memory.
constexpr std::size_t kDotsPerPass = 8 * kEight;

// The dot products of `face` with the directions `toward`. Each pass keeps its sums in
// registers over the whole face, where summing all 256 at once wrote every sum back to
// memory at each of the face's numbers. Each sum still adds the same products in the
// same order, so the signs are the same to the bit.
SORVI_VECTOR_CLONES
void project_one(const float* face, std::size_t dimension, const float* toward,
                 std::array<float, kSignatureBits>& dots) {
  for (std::size_t pass = 0; pass < kSignatureBits; pass += kDotsPerPass) {
    EightFloats sums[kDotsPerPass / kEight] = {};
    for (std::size_t i = 0; i < dimension; ++i) {
      const EightFloats x = EightFloats{} + face[i];
      const float* column = toward + i * kSignatureBits + pass;
      for (std::size_t s = 0; s < kDotsPerPass / kEight; ++s) {
        EightFloats c;
        std::memcpy(&c, column + s * kEight, sizeof c);
        sums[s] += x * c;
      }
    }
    std::memcpy(dots.data() + pass, sums, sizeof sums);
  }
}

void project_faces(const EmbeddingRows& rows, const std::vector<float>& toward, std::size_t begin,
                   std::size_t end, Projected& out, std::size_t first = 0) {
  const TableShape& shape = out.shape;
  std::array<float, kSignatureBits> dots;
  std::vector<float> room(rows.dimension);
  for (std::size_t f = begin; f < end; ++f) {
    project_one(rows.row(f, room.data()), rows.dimension, toward.data(), dots);
    Signature signature{};
    for (std::size_t k = 0; k < kSignatureBits; ++k) {
      if (dots[k] > 0) signature[k / 64] |= std::uint64_t{1} << (k % 64);
      dots[k] = std::fabs(dots[k]);
    }
    out.signatures[first + f] = signature;
    std::uint8_t* least = out.least_certain.data() +
                          (first + f) * shape.tables * static_cast<std::size_t>(shape.flips);
    for (std::size_t t = 0; t < shape.tables; ++t) {
      const float* margins = dots.data() + t * static_cast<std::size_t>(shape.bits);
      std::array<int, kMostBucketBits> order;
      for (int b = 0; b < shape.bits; ++b) order[b] = b;
      std::partial_sort(order.begin(), order.begin() + shape.flips, order.begin() + shape.bits,
                        [&](int a, int b) {
                          return margins[a] != margins[b] ? margins[a] < margins[b] : a < b;
                        });
      for (int j = 0; j < shape.flips; ++j) *least++ = static_cast<std::uint8_t>(order[j]);
    }
  }
}

Projected empty_projection(std::size_t count, const TableShape& shape) {
  return {shape, std::vector<Signature>(count),
          std::vector<std::uint8_t>(count * shape.tables * static_cast<std::size_t>(shape.flips))};
}

// The same from embeddings read a share at a time; the first failed read is the answer.
Result<Projected> project(std::size_t count, std::size_t dimension, const ReadFaces& read,
                          const TableShape& shape) {
  constexpr std::size_t kFacesPerRead = 512;
  const std::vector<float> toward = directions(dimension);
  Projected out = empty_projection(count, shape);
  std::mutex failure_mutex;
  std::optional<AppError> failure;  // guarded by failure_mutex
  share_out(count, [&](std::size_t begin, std::size_t end) {
    std::vector<float> values(kFacesPerRead * dimension);
    for (std::size_t from = begin; from < end; from += kFacesPerRead) {
      const std::size_t n = std::min(kFacesPerRead, end - from);
      if (Status got = read(from, from + n, values.data()); !got) {
        std::lock_guard hold(failure_mutex);
        if (!failure) failure = std::move(got.error());
        return;
      }
      project_faces({values.data(), n, dimension}, toward, 0, n, out, from);
    }
  });
  if (failure) return fail(std::move(*failure));
  return out;
}

Projected project(const EmbeddingRows& rows, const TableShape& shape) {
  const std::vector<float> toward = directions(rows.dimension);
  Projected out{shape, std::vector<Signature>(rows.count),
                std::vector<std::uint8_t>(rows.count * shape.tables *
                                          static_cast<std::size_t>(shape.flips))};
  share_out(rows.count, [&](std::size_t begin, std::size_t end) {
    project_faces(rows, toward, begin, end, out);
  });
  return out;
}

// The `bits` signs from sign `first` on, as a number.
[[gnu::always_inline]] inline std::uint32_t bucket_key(const Signature& signature,
                                                      std::size_t first, int bits) {
  std::uint32_t key = 0;
  for (int b = 0; b < bits; ++b) {
    const std::size_t k = first + static_cast<std::size_t>(b);
    key |= static_cast<std::uint32_t>((signature[k / 64] >> (k % 64)) & 1) << b;
  }
  return key;
}

[[gnu::always_inline]] inline int differing_signs(const Signature& a, const Signature& b) {
  int count = 0;
  for (std::size_t w = 0; w < kSignatureWords; ++w) count += std::popcount(a[w] ^ b[w]);
  return count;
}

// One table: the faces by their key for a stretch of signs, each key's faces in
// ascending order, found from the key at once (a search through a hundred thousand keys,
// ninety times a face, cost more than every comparison of the faces found).
struct Table {
  std::size_t first_sign = 0;
  std::vector<std::uint32_t> faces;
  std::vector<std::uint32_t> starts;  // of each key's faces, and the end: 2^bits + 1

  std::span<const std::uint32_t> bucket(std::uint32_t key) const {
    return {faces.data() + starts[key], faces.data() + starts[key + 1]};
  }
};

// What one thread needs to look for the faces alike to one face at a time.
struct Search {
  const Projected& projected;
  const std::vector<Table>& tables;
  int bits = 0;
  std::vector<std::uint32_t> seen_by;  // the face that gathered each face last
  std::vector<std::uint32_t> gathered;
  std::vector<std::pair<int, std::uint32_t>> nearest;  // (differing signs, face)
};

// Gathers the faces of one bucket into search.gathered; false once it holds enough.
bool gather(Search& search, std::uint32_t face, const Table& table, std::uint32_t key) {
  for (const std::uint32_t other : table.bucket(key)) {
    if (search.gathered.size() >= kGatheredMost) return false;
    if (other == face || search.seen_by[other] == face) continue;
    search.seen_by[other] = face;
    search.gathered.push_back(other);
  }
  return search.gathered.size() < kGatheredMost;
}

// The faces to compare with `face` into search.nearest: those its buckets hold that agree
// with it on the most signs.
SORVI_VECTOR_CLONES
void find_nearest(Search& search, std::uint32_t face) {
  const Signature& own = search.projected.signatures[face];
  const std::uint8_t* least = search.projected.least_certain_of(face);
  const int bits = search.bits;
  const int flips = search.projected.shape.flips;
  search.gathered.clear();
  // Each table's own bucket first, then, flip by flip, the buckets one uncertain sign
  // away (the least certain sign first), so that a full gathering has the likeliest faces.
  bool room = true;
  for (std::size_t t = 0; t < search.tables.size() && room; ++t) {
    room = gather(search, face, search.tables[t],
                  bucket_key(own, search.tables[t].first_sign, bits));
  }
  for (int flip = 0; flip < flips && room; ++flip) {
    for (std::size_t t = 0; t < search.tables.size() && room; ++t) {
      const std::uint32_t key = bucket_key(own, search.tables[t].first_sign, bits);
      const int sign = least[t * static_cast<std::size_t>(flips) + static_cast<std::size_t>(flip)];
      room = gather(search, face, search.tables[t], key ^ (std::uint32_t{1} << sign));
    }
  }

  search.nearest.clear();
  for (std::uint32_t other : search.gathered) {
    search.nearest.emplace_back(differing_signs(own, search.projected.signatures[other]), other);
  }
  if (search.nearest.size() > kComparedMost) {
    std::nth_element(search.nearest.begin(), search.nearest.begin() + kComparedMost,
                     search.nearest.end());
    search.nearest.resize(kComparedMost);
  }
}

// Of the faces `others`, those at least `threshold` alike to `own`, kept as
// keep_most_alike keeps them.
SORVI_VECTOR_CLONES
std::vector<AlikeFace> most_alike(const float* own, std::span<const std::uint32_t> others,
                                  const std::function<const float*(std::uint32_t)>& row,
                                  std::size_t dimension, float threshold) {
  std::vector<AlikeFace> found;
  for (std::uint32_t other : others) {
    const float similarity = embedding_dot(own, row(other), dimension);
    if (similarity >= threshold) found.push_back({other, similarity});
  }
  keep_most_alike(found);
  return found;
}

std::vector<Table> make_tables(const Projected& projected, std::size_t count) {
  const int bits = projected.shape.bits;
  std::vector<Table> tables(projected.shape.tables);
  std::vector<std::uint32_t> keys(count);
  for (std::size_t t = 0; t < tables.size(); ++t) {
    Table& table = tables[t];
    table.first_sign = t * static_cast<std::size_t>(bits);
    table.starts.assign((std::size_t{1} << bits) + 1, 0);
    for (std::size_t f = 0; f < count; ++f) {
      keys[f] = bucket_key(projected.signatures[f], table.first_sign, bits);
      ++table.starts[keys[f] + 1];
    }
    for (std::size_t k = 1; k < table.starts.size(); ++k) table.starts[k] += table.starts[k - 1];
    // Placed in ascending order: each key's faces stay ascending.
    table.faces.resize(count);
    std::vector<std::uint32_t> next(table.starts.begin(), table.starts.end() - 1);
    for (std::size_t f = 0; f < count; ++f) table.faces[next[keys[f]]++] = static_cast<std::uint32_t>(f);
  }
  return tables;
}

std::vector<std::vector<AlikeFace>> bucketed_alike(const EmbeddingRows& rows, float threshold) {
  const Projected projected = project(rows, table_shape(rows.count));
  const std::vector<Table> tables = make_tables(projected, rows.count);
  std::vector<std::vector<AlikeFace>> alike(rows.count);
  share_out(rows.count, [&](std::size_t begin, std::size_t end) {
    Search search{projected, tables, projected.shape.bits,
                  std::vector<std::uint32_t>(rows.count, UINT32_MAX), {}, {}};
    // Where the face and each face it is compared with are widened, when held in halves.
    std::vector<float> own_room(rows.dimension), other_room(rows.dimension);
    const auto row = [&](std::uint32_t other) { return rows.row(other, other_room.data()); };
    std::vector<std::uint32_t> others;
    for (std::size_t f = begin; f < end; ++f) {
      find_nearest(search, static_cast<std::uint32_t>(f));
      others.clear();
      for (const auto& [signs, other] : search.nearest) others.push_back(other);
      alike[f] = most_alike(rows.row(f, own_room.data()), others, row, rows.dimension, threshold);
    }
  });
  return alike;
}

}  // namespace

std::vector<std::vector<AlikeFace>> alike_faces(const EmbeddingRows& rows, float threshold,
                                                bool pairwise) {
  if (pairwise || rows.count <= kComparedPairwiseUpTo) return pairwise_alike(rows, threshold);
  return bucketed_alike(rows, threshold);
}

Result<std::vector<std::vector<std::uint32_t>>> may_be_alike(const CodedRows& coded,
                                                             const ReadFaces& read,
                                                             float threshold) {
  Result<Projected> projected = project(coded.count, coded.dimension, read, table_shape(coded.count));
  if (!projected) return fail(std::move(projected.error()));
  const std::vector<Table> tables = make_tables(*projected, coded.count);
  std::vector<std::vector<std::uint32_t>> candidates(coded.count);
  share_out(coded.count, [&](std::size_t begin, std::size_t end) {
    Search search{*projected, tables, projected->shape.bits,
                  std::vector<std::uint32_t>(coded.count, UINT32_MAX), {}, {}};
    for (std::size_t f = begin; f < end; ++f) {
      find_nearest(search, static_cast<std::uint32_t>(f));
      std::vector<std::uint32_t>& kept = candidates[f];
      for (const auto& [signs, other] : search.nearest) {
        if (may_reach(coded.bounds[f], coded.code(f), coded.bounds[other], coded.code(other),
                      coded.dimension, threshold)) {
          kept.push_back(other);
        }
      }
      kept.shrink_to_fit();
    }
  });
  return candidates;
}

std::vector<std::vector<AlikeFace>> alike_among(const EmbeddingRows& rows,
                                                std::span<const std::uint32_t> members,
                                                const std::vector<std::vector<std::uint32_t>>& candidates,
                                                float threshold) {
  std::vector<std::vector<AlikeFace>> alike(members.size());
  std::vector<std::uint32_t> others;
  const auto row = [&](std::uint32_t other) { return rows.data + other * rows.dimension; };
  for (std::size_t k = 0; k < members.size(); ++k) {
    others.clear();
    for (std::uint32_t face : candidates[members[k]]) {
      const auto at = std::lower_bound(members.begin(), members.end(), face);
      assert(at != members.end() && *at == face);
      others.push_back(static_cast<std::uint32_t>(at - members.begin()));
    }
    alike[k] = most_alike(row(static_cast<std::uint32_t>(k)), others, row, rows.dimension, threshold);
  }
  return alike;
}

}  // namespace sorvi::ai
