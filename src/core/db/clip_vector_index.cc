#include "core/db/clip_vector_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "base/vector_clones.h"
#include "core/db/clip_embeddings.h"

namespace sorvi::db {

namespace {

// Vectors are kept in blocks of kLanes, interleaved: element i of the block's vectors
// lies together (kLanes floats, one cache line), so one pass over a block scores all
// of its vectors at once, each summed in index order as the catalogue's ranking does.
constexpr std::size_t kLanes = 16;
constexpr std::size_t kBlocksPerChunk = 128;
constexpr std::size_t kVectorsPerChunk = kLanes * kBlocksPerChunk;
// Scoring is shared out between at most this many threads, each given at least this
// many floats to read (about 16 MB).
constexpr std::size_t kMaxThreads = 4;
constexpr std::size_t kFloatsPerThread = 4 * 1024 * 1024;

// A refresh reads the rows the change log names when they are at most this many, or
// at most half the vectors held; beyond that it reads every vector again.
constexpr std::int64_t kMinChangesRead = 4096;

// The id of a slot whose vector left: its place is taken back by compact().
constexpr std::int64_t kFreedSlot = std::numeric_limits<std::int64_t>::min();

using Doubles4 = double __attribute__((vector_size(32)));
using Floats4 = float __attribute__((vector_size(16)));

// scores[b * kLanes + lane] = the sum over i, in order, of query[i] x element i of the
// vector in that lane of block b. Each product of two floats is exact in double
// precision, so a fused multiply-add rounds exactly as a multiply and an add do.
SORVI_VECTOR_CLONES
void score_blocks(const float* blocks, std::size_t block_count, std::size_t dimension,
                  const double* query, double* scores) {
  static_assert(kLanes == 16);
  for (std::size_t b = 0; b < block_count; ++b) {
    const float* block = blocks + b * kLanes * dimension;
    Doubles4 sums[4] = {};
    for (std::size_t i = 0; i < dimension; ++i) {
      const float* elements = block + i * kLanes;
      const double q = query[i];
      for (std::size_t part = 0; part < 4; ++part) {
        Floats4 four;
        std::memcpy(&four, elements + 4 * part, sizeof four);
        sums[part] += q * __builtin_convertvector(four, Doubles4);
      }
    }
    std::memcpy(scores + b * kLanes, sums, sizeof sums);
  }
}

// Little-endian 32-bit floats, as the catalogue stores them.
float float_at(const char* bytes) {
  std::uint32_t bits;
  std::memcpy(&bits, bytes, sizeof bits);
  if constexpr (std::endian::native == std::endian::big) bits = std::byteswap(bits);
  return std::bit_cast<float>(bits);
}

}  // namespace

struct ClipVectorIndex::Vectors {
  std::size_t dimension = 0;
  // The id of each slot's vector (kFreedSlot for none): in id order as loaded, then as
  // rows gain vectors.
  std::vector<std::int64_t> ids;
  std::vector<std::unique_ptr<float[]>> chunks;  // kVectorsPerChunk slots each
  std::unordered_map<std::int64_t, std::size_t> slot_of;
  std::size_t freed = 0;

  std::size_t held() const { return ids.size() - freed; }

  void write(std::size_t slot, std::string_view blob) {
    float* block = block_of(slot);
    const std::size_t lane = slot % kLanes;
    for (std::size_t i = 0; i < dimension; ++i) block[i * kLanes + lane] = float_at(&blob[4 * i]);
  }

  void add(std::int64_t id, std::string_view blob) {
    const std::size_t slot = ids.size();
    if (slot % kVectorsPerChunk == 0) {
      chunks.push_back(std::make_unique<float[]>(kVectorsPerChunk * dimension));  // zeroed
    }
    ids.push_back(id);
    slot_of.emplace(id, slot);
    write(slot, blob);
  }

  // The row's vector as it is now; none: it has none of this dimension any more.
  void follow(std::int64_t id, std::optional<std::string_view> blob) {
    const auto found = slot_of.find(id);
    if (found == slot_of.end()) {
      if (blob) add(id, *blob);
      return;
    }
    if (blob) {
      write(found->second, *blob);
      return;
    }
    ids[found->second] = kFreedSlot;
    slot_of.erase(found);
    ++freed;
  }

  // Takes back the slots freed, once they are a quarter of all: the vectors held move
  // down in order, in place, so that this never holds two copies.
  void compact() {
    if (freed * 4 <= ids.size()) return;
    std::size_t kept = 0;
    for (std::size_t slot = 0; slot < ids.size(); ++slot) {
      if (ids[slot] == kFreedSlot) continue;
      if (slot != kept) {
        const float* from = block_of(slot);
        float* to = block_of(kept);
        for (std::size_t i = 0; i < dimension; ++i) {
          to[i * kLanes + kept % kLanes] = from[i * kLanes + slot % kLanes];
        }
        ids[kept] = ids[slot];
        slot_of[ids[kept]] = kept;
      }
      ++kept;
    }
    ids.resize(kept);
    chunks.resize((kept + kVectorsPerChunk - 1) / kVectorsPerChunk);
    freed = 0;
  }

  float* block_of(std::size_t slot) const {
    const std::size_t in_chunk = slot % kVectorsPerChunk;
    return chunks[slot / kVectorsPerChunk].get() + (in_chunk / kLanes) * kLanes * dimension;
  }

  // One score per slot (and the padding of the last block after them).
  // Reading the vectors is what takes the time, so a large set is shared out between a
  // few threads, each scoring whole chunks, which draws on more of the memory's
  // bandwidth than one core can.
  std::vector<double> scores(std::span<const float> query) const {
    const std::vector<double> widened(query.begin(), query.end());
    std::vector<double> out((ids.size() + kLanes - 1) / kLanes * kLanes);
    const auto score_chunks = [&](std::size_t first_chunk, std::size_t step) {
      for (std::size_t c = first_chunk; c < chunks.size(); c += step) {
        const std::size_t first = c * kVectorsPerChunk;
        const std::size_t count = std::min(kVectorsPerChunk, ids.size() - first);
        score_blocks(chunks[c].get(), (count + kLanes - 1) / kLanes, dimension, widened.data(),
                     out.data() + first);
      }
    };
    const std::size_t threads =
        std::min<std::size_t>({kMaxThreads, std::max(1u, std::thread::hardware_concurrency()),
                               ids.size() * dimension / kFloatsPerThread + 1});
    std::vector<std::jthread> helpers;
    std::size_t share = 1;
    for (; share < threads; ++share) {
      try {
        helpers.emplace_back(score_chunks, share, threads);
      } catch (const std::system_error&) {
        break;  // no thread to be had: the shares left are scored here
      }
    }
    for (; share < threads; ++share) score_chunks(share, threads);
    score_chunks(0, threads);
    helpers.clear();  // joined before the scores are handed over
    return out;
  }
};

ClipVectorIndex::ClipVectorIndex() = default;
ClipVectorIndex::~ClipVectorIndex() = default;

Status ClipVectorIndex::load_all(CatalogDb& db, std::size_t dimension, std::int64_t logged_to) {
  // The old vectors go first, so a reload never holds two copies.
  vectors_.reset();
  logged_to_ = 0;
  auto vectors = std::make_unique<Vectors>();
  vectors->dimension = dimension;
  Status loaded = visit_clip_embeddings(
      db, dimension, [&](std::int64_t id, std::string_view blob) { vectors->add(id, blob); });
  if (!loaded) return loaded;
  vectors_ = std::move(vectors);
  logged_to_ = logged_to;
  return {};
}

Status ClipVectorIndex::refresh(CatalogDb& db, std::size_t dimension) {
  // Read in the transaction that reads the vectors: a change committed in between shows
  // in neither, and is read by the next search.
  Result<std::optional<VectorChangeSpan>> log = clip_vector_changes_held(db);
  if (!log) return fail(std::move(log.error()));
  const std::int64_t last = *log ? (*log)->last : 0;
  if (!vectors_ || vectors_->dimension != dimension) return load_all(db, dimension, last);
  if (last == logged_to_) return {};
  const bool reaches_back = *log && (*log)->first <= logged_to_ + 1 && last > logged_to_;
  const bool few = last - logged_to_ <= std::max(kMinChangesRead,
                                                 static_cast<std::int64_t>(vectors_->held() / 2));
  if (!reaches_back || !few) return load_all(db, dimension, last);
  // A failure part-way leaves some rows followed and the log's place where it was: the
  // next search reads every one of them again.
  Status followed = visit_changed_clip_embeddings(
      db, dimension, logged_to_,
      [&](std::int64_t id, std::optional<std::string_view> blob) { vectors_->follow(id, blob); });
  if (!followed) return followed;
  vectors_->compact();
  logged_to_ = last;
  return {};
}

Result<std::vector<std::int64_t>> ClipVectorIndex::rank(CatalogReaders& readers,
                                                        std::span<const float> query,
                                                        std::size_t limit, std::stop_token stop) {
  if (query.empty() || limit == 0) return std::vector<std::int64_t>();
  std::lock_guard hold(mutex_);
  {
    Result<CatalogReaders::Lease> lease = readers.lease(std::move(stop), ReadLength::kLong);
    if (!lease) return fail(std::move(lease.error()));
    if (Status refreshed = refresh(lease->db(), query.size()); !refreshed) {
      return fail(std::move(refreshed.error()));
    }
  }

  const std::vector<double> scores = vectors_->scores(query);
  const std::vector<std::int64_t>& ids = vectors_->ids;
  // Slots held; a number before one that is not, higher first, then id order.
  const auto better = [&](std::uint32_t a, std::uint32_t b) {
    const bool a_nan = std::isnan(scores[a]), b_nan = std::isnan(scores[b]);
    if (a_nan != b_nan) return b_nan;
    if (!a_nan && scores[a] != scores[b]) return scores[a] > scores[b];
    return ids[a] < ids[b];
  };
  std::vector<std::uint32_t> order;
  order.reserve(vectors_->held());
  for (std::uint32_t slot = 0; slot < ids.size(); ++slot) {
    if (ids[slot] != kFreedSlot) order.push_back(slot);
  }
  const std::size_t count = order.size();
  const std::size_t kept = std::min(limit, count);
  if (kept < count / 8) {
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept),
                      order.end(), better);
  } else {
    std::sort(order.begin(), order.end(), better);
  }
  std::vector<std::int64_t> ranked;
  ranked.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) ranked.push_back(ids[order[i]]);
  return ranked;
}

}  // namespace sorvi::db
