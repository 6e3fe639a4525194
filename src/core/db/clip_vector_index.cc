#include "core/db/clip_vector_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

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

// Counts, per connection, the writes that can change the set of stored vectors; writes
// of other connections show in PRAGMA data_version. Safe to run again.
constexpr std::string_view kTrackVectorChanges = R"sql(
CREATE TEMP TABLE IF NOT EXISTS clip_vector_changes(n INTEGER NOT NULL);
INSERT INTO temp.clip_vector_changes(n)
  SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM temp.clip_vector_changes);
CREATE TEMP TRIGGER IF NOT EXISTS clip_vectors_inserted AFTER INSERT ON main.media_items
  WHEN NEW.clip_embedding IS NOT NULL
  BEGIN UPDATE clip_vector_changes SET n = n + 1; END;
CREATE TEMP TRIGGER IF NOT EXISTS clip_vectors_updated
  AFTER UPDATE OF id, clip_embedding ON main.media_items
  BEGIN UPDATE clip_vector_changes SET n = n + 1; END;
CREATE TEMP TRIGGER IF NOT EXISTS clip_vectors_deleted AFTER DELETE ON main.media_items
  WHEN OLD.clip_embedding IS NOT NULL
  BEGIN UPDATE clip_vector_changes SET n = n + 1; END;
)sql";

Result<std::int64_t> single_integer(Connection& connection, std::string_view sql) {
  Result<Statement> statement = connection.query(sql);
  if (!statement) return fail(std::move(statement.error()));
  Result<bool> row = statement->step();
  if (!row) return fail(std::move(row.error()));
  return *row ? statement->column_int(0) : 0;
}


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
  std::vector<std::int64_t> ids;                 // in id order
  std::vector<std::unique_ptr<float[]>> chunks;  // kVectorsPerChunk vectors each

  void add(std::int64_t id, std::string_view blob) {
    const std::size_t row = ids.size();
    if (row % kVectorsPerChunk == 0) {
      chunks.push_back(std::make_unique<float[]>(kVectorsPerChunk * dimension));  // zeroed
    }
    const std::size_t in_chunk = row % kVectorsPerChunk;
    float* block = chunks.back().get() + (in_chunk / kLanes) * kLanes * dimension;
    const std::size_t lane = in_chunk % kLanes;
    for (std::size_t i = 0; i < dimension; ++i) block[i * kLanes + lane] = float_at(&blob[4 * i]);
    ids.push_back(id);
  }

  // One score per vector, in id order (and the padding of the last block after them).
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

Status ClipVectorIndex::refresh(CatalogDb& db, std::size_t dimension) {
  Stamp current{&db, dimension};
  {
    auto connection = db.lock();
    if (Status tracked = connection->exec(kTrackVectorChanges); !tracked) return tracked;
    // Read before the vectors: a change that lands in between only costs a second load.
    Result<std::int64_t> data_version = single_integer(*connection, "PRAGMA data_version");
    if (!data_version) return fail(std::move(data_version.error()));
    Result<std::int64_t> local_changes =
        single_integer(*connection, "SELECT n FROM temp.clip_vector_changes");
    if (!local_changes) return fail(std::move(local_changes.error()));
    current.data_version = *data_version;
    current.local_changes = *local_changes;
  }
  if (vectors_ && current == loaded_) return {};

  // The old vectors go first, so a reload never holds two copies.
  vectors_.reset();
  loaded_ = Stamp{};
  auto vectors = std::make_unique<Vectors>();
  vectors->dimension = dimension;
  Status loaded = visit_clip_embeddings(
      db, dimension, [&](std::int64_t id, std::string_view blob) { vectors->add(id, blob); });
  if (!loaded) return loaded;
  vectors_ = std::move(vectors);
  loaded_ = current;
  return {};
}

Result<std::vector<std::int64_t>> ClipVectorIndex::rank(CatalogDb& db, std::span<const float> query,
                                                        std::size_t limit) {
  if (query.empty() || limit == 0) return std::vector<std::int64_t>();
  std::lock_guard hold(mutex_);
  if (Status refreshed = refresh(db, query.size()); !refreshed) {
    return fail(std::move(refreshed.error()));
  }

  const std::vector<double> scores = vectors_->scores(query);
  const std::size_t count = vectors_->ids.size();
  // Positions in id order; a number before one that is not, higher first, then id order.
  const auto better = [&](std::uint32_t a, std::uint32_t b) {
    const bool a_nan = std::isnan(scores[a]), b_nan = std::isnan(scores[b]);
    if (a_nan != b_nan) return b_nan;
    if (!a_nan && scores[a] != scores[b]) return scores[a] > scores[b];
    return a < b;
  };
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  const std::size_t kept = std::min(limit, count);
  if (kept < count / 8) {
    std::partial_sort(order.begin(), order.begin() + kept, order.end(), better);
  } else {
    std::sort(order.begin(), order.end(), better);
  }
  std::vector<std::int64_t> ids;
  ids.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) ids.push_back(vectors_->ids[order[i]]);
  return ids;
}

}  // namespace sorvi::db
