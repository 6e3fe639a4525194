#include "core/analysis/hamming_components.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <numeric>
#include <span>
#include <thread>

namespace sorvi::analysis {

namespace {

constexpr std::size_t kAllPairsLimit = 4096;
constexpr std::uint32_t kQuarterBits = 16;
constexpr std::uint32_t kQuarterKeys = 1u << kQuarterBits;
constexpr std::uint32_t kMultiIndexBelow = 16;  // thresholds from 16 need radius 4 and more
// Up to this many hashes a bucket is joined pair by pair: a search within it would cost
// more than it saves.
constexpr std::uint32_t kPlainBucket = 32;

// Disjoint sets over 0..n-1 with path halving. One thread at a time.
class UnionFind {
 public:
  explicit UnionFind(std::uint32_t n) : parent_(n) {
    std::iota(parent_.begin(), parent_.end(), 0u);
  }

  std::uint32_t find(std::uint32_t x) {
    while (parent_[x] != x) {
      parent_[x] = parent_[parent_[x]];
      x = parent_[x];
    }
    return x;
  }

  // Joins the set of `x` into the set whose root is `root`, which stays the root.
  void join_into(std::uint32_t root, std::uint32_t x) {
    const std::uint32_t other = find(x);
    if (other != root) parent_[other] = root;
  }

  void unite(std::uint32_t a, std::uint32_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

  std::uint32_t size() const { return static_cast<std::uint32_t>(parent_.size()); }

 private:
  std::vector<std::uint32_t> parent_;
};

unsigned thread_count(const HammingSearchOptions& options, std::size_t distinct) {
  if (options.threads != 0) return std::min(options.threads, 64u);
  if (distinct < 4096) return 1;  // not worth starting a thread
  return std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
}

// Runs `scan(sets, unit)` for every unit of work on `threads` threads, each with
// union-find sets of its own over `rows` (so the hot loop takes no lock), and merges
// them at the end. Units are handed out in small blocks from a shared counter, since
// their costs differ.
template <class Scan>
UnionFind join_in_parallel(std::uint32_t rows, std::uint32_t units, unsigned threads,
                           const Scan& scan) {
  constexpr std::uint32_t kBlock = 64;
  std::atomic<std::uint32_t> next{0};
  auto work = [&](UnionFind& sets) {
    for (;;) {
      const std::uint32_t begin = next.fetch_add(kBlock);
      if (begin >= units) return;
      const std::uint32_t end = std::min(units, begin + kBlock);
      for (std::uint32_t unit = begin; unit < end; ++unit) scan(sets, unit);
    }
  };
  std::vector<UnionFind> local(threads, UnionFind(rows));
  {
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back([&, t] { work(local[t]); });
    work(local[0]);
  }
  for (unsigned t = 1; t < threads; ++t) {
    for (std::uint32_t x = 0; x < rows; ++x) {
      const std::uint32_t root = local[t].find(x);
      if (root != x) local[0].unite(x, root);
    }
  }
  return std::move(local[0]);
}

// hits[k] = 1 when hashes[k] lies within `threshold` bits of `query`, else 0. Kept free
// of branches so that it vectorises. It is inlined into three copies, compiled for
// processors with a vector population count, with the scalar one and with neither,
// and the copy to use is chosen at run time.
[[gnu::always_inline]] inline void mark_close_body(const std::uint64_t* hashes, std::size_t count,
                                                   std::uint64_t query, std::uint32_t threshold,
                                                   std::uint8_t* hits) {
  for (std::size_t k = 0; k < count; ++k) {
    hits[k] = static_cast<std::uint8_t>(
        static_cast<std::uint32_t>(__builtin_popcountll(query ^ hashes[k])) <= threshold);
  }
}

using MarkClose = void (*)(const std::uint64_t* hashes, std::size_t count, std::uint64_t query,
                           std::uint32_t threshold, std::uint8_t* hits);

[[gnu::target("avx512f,avx512bw,avx512vl,avx512vpopcntdq")]] void mark_close_vector(
    const std::uint64_t* hashes, std::size_t count, std::uint64_t query, std::uint32_t threshold,
    std::uint8_t* hits) {
  mark_close_body(hashes, count, query, threshold, hits);
}

[[gnu::target("popcnt")]] void mark_close_popcnt(const std::uint64_t* hashes, std::size_t count,
                                                 std::uint64_t query, std::uint32_t threshold,
                                                 std::uint8_t* hits) {
  mark_close_body(hashes, count, query, threshold, hits);
}

void mark_close_plain(const std::uint64_t* hashes, std::size_t count, std::uint64_t query,
                      std::uint32_t threshold, std::uint8_t* hits) {
  mark_close_body(hashes, count, query, threshold, hits);
}

MarkClose choose_mark_close() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512vpopcntdq") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl")) {
    return mark_close_vector;
  }
  if (__builtin_cpu_supports("popcnt")) return mark_close_popcnt;
  return mark_close_plain;
}

// Calls visit(j) for every j after i whose hash lies within `threshold` bits of
// hashes[i], in ascending order.
template <class Visit>
void for_each_close_after(std::span<const std::uint64_t> hashes, std::uint32_t i,
                          std::uint32_t threshold, Visit&& visit) {
  static const MarkClose mark_close = choose_mark_close();
  constexpr std::size_t kChunk = 512;
  std::array<std::uint8_t, kChunk> hits{};
  const std::size_t rows = hashes.size();
  for (std::size_t from = i + 1; from < rows; from += kChunk) {
    const std::size_t count = std::min(kChunk, rows - from);
    mark_close(hashes.data() + from, count, hashes[i], threshold, hits.data());
    // Most pairs are far apart: skip eight misses at a time.
    for (std::size_t k = 0; k < count; k += 8) {
      static_assert(std::endian::native == std::endian::little);
      std::uint64_t eight = 0;
      std::memcpy(&eight, hits.data() + k, 8);
      if (k + 8 > count) eight &= (std::uint64_t{1} << (8 * (count - k))) - 1;
      while (eight != 0) {
        const auto byte = static_cast<std::size_t>(std::countr_zero(eight) / 8);
        visit(static_cast<std::uint32_t>(from + k + byte));
        eight &= eight - 1;  // a hit is the lowest bit of its byte
      }
    }
  }
}

UnionFind join_all_pairs(const std::vector<std::uint64_t>& distinct, std::uint32_t threshold,
                         unsigned threads) {
  const auto rows = static_cast<std::uint32_t>(distinct.size());
  // One unit per query row, compared with every later row.
  return join_in_parallel(rows, rows, threads, [&](UnionFind& sets, std::uint32_t i) {
    const std::uint32_t root = sets.find(i);
    for_each_close_after(distinct, i, threshold, [&](std::uint32_t j) { sets.join_into(root, j); });
  });
}

// One quarter of every hash: the positions sorted by that quarter's value (ascending
// positions within one value), with a copy of each hash beside its position so that a
// bucket is checked without jumping around memory.
struct QuarterTable {
  std::vector<std::uint32_t> start;  // kQuarterKeys + 1 offsets into the two lists
  std::vector<std::uint32_t> positions;
  std::vector<std::uint64_t> hashes;
  bool any_large = false;  // whether a bucket holds more than kPlainBucket hashes
};

std::uint32_t quarter(std::uint64_t hash, unsigned q) {
  return static_cast<std::uint32_t>(hash >> (kQuarterBits * q)) & (kQuarterKeys - 1);
}

QuarterTable build_quarter_table(const std::vector<std::uint64_t>& distinct, unsigned q) {
  QuarterTable table;
  table.start.assign(kQuarterKeys + 1, 0);
  for (std::uint64_t hash : distinct) ++table.start[quarter(hash, q) + 1];
  table.any_large = std::any_of(table.start.begin(), table.start.end(),
                                [](std::uint32_t size) { return size > kPlainBucket; });
  std::partial_sum(table.start.begin(), table.start.end(), table.start.begin());
  std::vector<std::uint32_t> fill(table.start.begin(), table.start.end() - 1);
  table.positions.resize(distinct.size());
  table.hashes.resize(distinct.size());
  for (std::uint32_t i = 0; i < distinct.size(); ++i) {
    const std::uint32_t slot = fill[quarter(distinct[i], q)]++;
    table.positions[slot] = i;
    table.hashes[slot] = distinct[i];
  }
  return table;
}

// Every 16-bit mask with at most `radius` bits set.
std::vector<std::uint32_t> masks_up_to(std::uint32_t radius) {
  std::vector<std::uint32_t> masks;
  for (std::uint32_t mask = 0; mask < kQuarterKeys; ++mask) {
    if (static_cast<std::uint32_t>(std::popcount(mask)) <= radius) masks.push_back(mask);
  }
  return masks;
}

// The hashes of one bucket of a quarter table are joined with those of every bucket
// within the radius that lie within the threshold. A pair of buckets is read from the
// lower one, but for a large bucket (more than kPlainBucket hashes) and a small one:
// from the large one, so that a bucket of many close hashes, as flat pictures' are,
// meets each hash of a small one once. Only which hashes end up linked matters, never
// by which pairs.

bool small_bucket(const QuarterTable& table, std::uint32_t bucket) {
  return table.start[bucket + 1] - table.start[bucket] <= kPlainBucket;
}

// A small bucket, pair by pair; `large_ones` when the table holds a large bucket, which
// the loop over the buckets within the radius, the hot one where buckets are small,
// need not ask about otherwise. The population count is the hot loop: compiled for
// processors with the instruction and without it, the copy to use chosen when the
// program loads.
template <bool large_ones>
[[gnu::target_clones("popcnt", "default")]] void join_small_bucket(
    const QuarterTable& table, std::uint32_t bucket, std::span<const std::uint32_t> masks,
    std::uint32_t threshold, UnionFind& sets) {
  const std::uint32_t first = table.start[bucket];
  const std::uint32_t last = table.start[bucket + 1];
  if (first == last) return;
  const auto close = [&](std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint32_t>(__builtin_popcountll(table.hashes[a] ^ table.hashes[b])) <=
           threshold;
  };
  for (std::uint32_t k = first; k < last; ++k) {
    for (std::uint32_t c = k + 1; c < last; ++c) {
      if (close(k, c)) sets.unite(table.positions[k], table.positions[c]);
    }
  }
  for (std::uint32_t mask : masks) {
    const std::uint32_t other = bucket ^ mask;
    if (other <= bucket || (large_ones && !small_bucket(table, other))) continue;
    for (std::uint32_t c = table.start[other]; c < table.start[other + 1]; ++c) {
      for (std::uint32_t k = first; k < last; ++k) {
        if (close(k, c)) sets.unite(table.positions[k], table.positions[c]);
      }
    }
  }
}

// A large bucket: its own hashes are linked by a breadth-first search that takes each
// hash out of the search once reached (a bucket of hashes all close to each other
// costs about its size, not its square), and a hash of another bucket is linked to each
// group so found through the first member close to it, and not compared with a group
// it is linked to already.
[[gnu::target_clones("popcnt", "default")]] void join_large_bucket(
    const QuarterTable& table, std::uint32_t bucket, std::span<const std::uint32_t> masks,
    std::uint32_t threshold, UnionFind& sets) {
  const std::uint32_t first = table.start[bucket];
  const std::uint32_t last = table.start[bucket + 1];
  const auto close = [&](std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint32_t>(__builtin_popcountll(table.hashes[a] ^ table.hashes[b])) <=
           threshold;
  };
  const auto join = [&](std::uint32_t a, std::uint32_t b) {
    sets.unite(table.positions[a], table.positions[b]);
  };
  // Slots of the table, group after group.
  std::vector<std::uint32_t> left;  // not reached yet
  std::vector<std::uint32_t> reached;
  std::vector<std::uint32_t> group_starts;
  left.reserve(last - first);
  reached.reserve(last - first);
  for (std::uint32_t k = last; k > first; --k) left.push_back(k - 1);
  while (!left.empty()) {
    group_starts.push_back(static_cast<std::uint32_t>(reached.size()));
    reached.push_back(left.back());
    left.pop_back();
    for (std::size_t next = group_starts.back(); next < reached.size(); ++next) {
      const std::uint32_t from = reached[next];
      for (std::size_t i = 0; i < left.size();) {
        if (close(from, left[i])) {
          join(from, left[i]);
          reached.push_back(left[i]);
          left[i] = left.back();
          left.pop_back();
        } else {
          ++i;
        }
      }
    }
  }
  group_starts.push_back(static_cast<std::uint32_t>(reached.size()));
  const std::size_t groups = group_starts.size() - 1;
  for (std::uint32_t mask : masks) {
    const std::uint32_t other = bucket ^ mask;
    if (other == bucket || (other < bucket && !small_bucket(table, other))) continue;
    for (std::uint32_t c = table.start[other]; c < table.start[other + 1]; ++c) {
      for (std::size_t g = 0; g < groups; ++g) {
        const std::uint32_t begin = group_starts[g];
        const std::uint32_t end = group_starts[g + 1];
        // A lone hash costs one comparison either way; a group linked already, none.
        if (end - begin > 1 &&
            sets.find(table.positions[reached[begin]]) == sets.find(table.positions[c])) {
          continue;
        }
        for (std::uint32_t k = begin; k < end; ++k) {
          if (close(reached[k], c)) {
            join(reached[k], c);
            break;
          }
        }
      }
    }
  }
}

UnionFind join_multi_index(const std::vector<std::uint64_t>& distinct, std::uint32_t threshold,
                           unsigned threads) {
  const auto rows = static_cast<std::uint32_t>(distinct.size());
  std::array<QuarterTable, 4> tables;
  for (unsigned q = 0; q < 4; ++q) tables[q] = build_quarter_table(distinct, q);
  const std::vector<std::uint32_t> masks = masks_up_to(threshold / 4);
  // One unit per quarter and bucket: the hashes of the bucket are compared with those of
  // every bucket within the radius. Taking a whole bucket of queries at once keeps the
  // buckets it reads in the cache; query by query, every bucket read would be a miss.
  const std::uint32_t units = 4 * kQuarterKeys;
  return join_in_parallel(rows, units, threads, [&](UnionFind& sets, std::uint32_t unit) {
    const QuarterTable& table = tables[unit / kQuarterKeys];
    const std::uint32_t bucket = unit % kQuarterKeys;
    if (!table.any_large) {
      join_small_bucket<false>(table, bucket, masks, threshold, sets);
    } else if (small_bucket(table, bucket)) {
      join_small_bucket<true>(table, bucket, masks, threshold, sets);
    } else {
      join_large_bucket(table, bucket, masks, threshold, sets);
    }
  });
}

}  // namespace

std::vector<std::uint32_t> hamming_components(std::span<const std::uint64_t> hashes,
                                              std::uint32_t threshold,
                                              const HammingSearchOptions& options) {
  assert(hashes.size() < std::numeric_limits<std::uint32_t>::max());
  const auto n = static_cast<std::uint32_t>(hashes.size());
  std::vector<std::uint32_t> labels(n, 0);
  if (n == 0 || threshold >= 64) return labels;

  // Equal hashes are one component from the start; search the distinct ones.
  std::vector<std::uint32_t> by_hash(n);
  std::iota(by_hash.begin(), by_hash.end(), 0u);
  std::stable_sort(by_hash.begin(), by_hash.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return hashes[a] < hashes[b]; });
  std::vector<std::uint64_t> distinct;
  std::vector<std::uint32_t> first_position;  // of each distinct hash
  std::vector<std::uint32_t> distinct_of(n);
  for (std::uint32_t position : by_hash) {
    if (distinct.empty() || distinct.back() != hashes[position]) {
      distinct.push_back(hashes[position]);
      first_position.push_back(position);
    } else {
      first_position.back() = std::min(first_position.back(), position);
    }
    distinct_of[position] = static_cast<std::uint32_t>(distinct.size() - 1);
  }

  const unsigned threads = thread_count(options, distinct.size());
  PairSearch search = options.search;
  if (search == PairSearch::kAuto) {
    search = distinct.size() > kAllPairsLimit && threshold < kMultiIndexBelow
                 ? PairSearch::kMultiIndex
                 : PairSearch::kAllPairs;
  }
  UnionFind sets = search == PairSearch::kMultiIndex
                       ? join_multi_index(distinct, threshold, threads)
                       : join_all_pairs(distinct, threshold, threads);

  std::vector<std::uint32_t> smallest(sets.size(), std::numeric_limits<std::uint32_t>::max());
  for (std::uint32_t d = 0; d < sets.size(); ++d) {
    std::uint32_t& slot = smallest[sets.find(d)];
    slot = std::min(slot, first_position[d]);
  }
  for (std::uint32_t position = 0; position < n; ++position) {
    labels[position] = smallest[sets.find(distinct_of[position])];
  }
  return labels;
}

}  // namespace sorvi::analysis
