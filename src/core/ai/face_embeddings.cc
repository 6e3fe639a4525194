/*
 * Keeps the vectors of many faces end to end, either in memory as floats or halves, or in a
 * scratch file with one-byte codes left in memory. In both forms starts_ counts values, not bytes,
 * up to each face. With a file, add queues bytes and finish writes the last of them, so read comes
 * after finish, while codes serves comparisons without touching the file. Without one, rows gives
 * access to the values themselves and keep_only thins them out.
 */
#include "core/ai/face_embeddings.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/ai/embedding_dot.h"
#include "core/system/free_memory.h"

namespace sorvi::ai {
namespace {

// Set-aside values wait in memory up to this many bytes before they are written.
constexpr std::size_t kWrittenAtOnce = 1 << 20;

// A view, not a copy: the values must outlive its use.
template <class Value>
std::span<const std::byte> bytes_of(std::span<const Value> values) {
  return std::as_bytes(values);
}

}  // namespace

FaceEmbeddings::FaceEmbeddings(std::span<const std::vector<float>> embeddings) {
  std::size_t values = 0;
  for (const std::vector<float>& e : embeddings) values += e.size();
  reserve(embeddings.size(), values);
  for (const std::vector<float>& e : embeddings) add(e);
}

// Callers must allow for either form: finish, read and codes assert a file, rows and keep_only
// assert that there is none.
FaceEmbeddings FaceEmbeddings::set_aside(Precision precision,
                                         const std::filesystem::path& folder) {
  FaceEmbeddings block(precision);
  Result<system::ScratchFile> file = system::ScratchFile::create(folder);
  // Without a scratch file the faces are still grouped, in the memory of their values.
  if (file) block.file_ = std::move(*file);
  return block;
}

std::size_t FaceEmbeddings::values_count() const {
  // A running total, because codes_ is empty after drop_codes and the two value blocks are not
  // filled when a file is used.
  if (file_) return set_aside_values_;
  return precision_ == Precision::full ? values_.size() : halves_.size();
}

void FaceEmbeddings::reserve(std::size_t faces, std::size_t values) {
  starts_.reserve(faces);
  if (file_) {
    set_aside_.reserve(faces);
    // One byte per value, whatever precision the file holds.
    codes_.reserve(values);
  } else if (precision_ == Precision::full) {
    values_.reserve(values);
  } else {
    halves_.reserve(values);
  }
}

void FaceEmbeddings::add(std::span<const float> embedding) {
  if (file_) return add_set_aside(bytes_of(embedding), true, embedding);
  // A block in memory has a single precision, so the first float vector widens all halves already
  // held. A file can mix the two, as each face records its own.
  if (precision_ == Precision::half) to_full_precision();
  starts_.push_back(values_.size());
  values_.insert(values_.end(), embedding.begin(), embedding.end());
}

void FaceEmbeddings::add(std::span<const _Float16> embedding) {
  if (file_) {
    // Codes are made from floats, so halves are widened here even when the file is to keep them as
    // halves.
    std::vector<float> widened(embedding.size());
    widen_halves(embedding.data(), widened.data(), widened.size());
    if (precision_ == Precision::full) {
      return add_set_aside(bytes_of(std::span<const float>(widened)), true, widened);
    }
    return add_set_aside(bytes_of(embedding), false, widened);
  }
  if (precision_ == Precision::full) {
    starts_.push_back(values_.size());
    for (_Float16 value : embedding) values_.push_back(static_cast<float>(value));
    return;
  }
  starts_.push_back(halves_.size());
  halves_.insert(halves_.end(), embedding.begin(), embedding.end());
}

// Tracks two positions per face: `at` in bytes of the file, starts_ in values of codes_. After a
// face of 512 floats and one of 512 halves, the next has at = 2048 + 1024 = 3072 and a start of
// 1024.
void FaceEmbeddings::add_set_aside(std::span<const std::byte> bytes, bool full,
                                   std::span<const float> values) {
  SetAside face{.at = written_, .full = full};
  face.finite = std::all_of(values.begin(), values.end(), [](float x) { return std::isfinite(x); });
  starts_.push_back(set_aside_values_);
  const std::size_t from = codes_.size();
  codes_.resize(from + values.size());
  // A face that is not a number throughout is compared with none: its code stays zero.
  if (face.finite) face.code = code_face(values, codes_.data() + from);
  set_aside_.push_back(face);
  set_aside_values_ += values.size();
  written_ += bytes.size();
  // After a failed write later faces are still coded and counted, but their bytes are dropped;
  // finish reports that first failure.
  if (write_failure_) return;
  waiting_.insert(waiting_.end(), bytes.begin(), bytes.end());
  if (waiting_.size() >= kWrittenAtOnce) {
    if (Status wrote = file_->append(waiting_); !wrote) write_failure_ = std::move(wrote.error());
    // Keeps the capacity for the next batch; finish is what releases it.
    waiting_.clear();
  }
}

// Must follow the last add: until then up to a batch of bytes may exist only in waiting_. A
// repeated call writes nothing twice and reports the same failure again, since the error is
// copied.
Status FaceEmbeddings::finish() {
  assert(file_);
  if (!write_failure_ && !waiting_.empty()) {
    if (Status wrote = file_->append(waiting_); !wrote) write_failure_ = std::move(wrote.error());
  }
  std::vector<std::byte>().swap(waiting_);
  if (write_failure_) {
    return fail(AppError(*write_failure_)
                    .with_context("set faces' vectors aside")
                    .with_code(kScratchFileFailure));
  }
  return {};
}

// Each face must have `length` values, and `out` needs room for faces.size() * length floats,
// filled in the order of `faces`.
Status FaceEmbeddings::read(std::span<const std::size_t> faces, std::size_t length,
                            float* out) const {
  assert(file_);
  std::vector<std::byte> bytes;
  // Faces that follow one another in the file, in one precision, are read at once.
  for (std::size_t k = 0; k < faces.size();) {
    const SetAside& first = set_aside_[faces[k]];
    const std::size_t width = first.full ? sizeof(float) : sizeof(_Float16);
    std::size_t run = 1;
    while (k + run < faces.size()) {
      const SetAside& next = set_aside_[faces[k + run]];
      // With length 4 in floats, faces at bytes 0, 16 and 32 make one read of 48 bytes; a next
      // face at 64 starts another run.
      if (next.full != first.full || next.at != first.at + run * length * width) break;
      ++run;
    }
    bytes.resize(run * length * width);
    if (Status got = file_->read_at(first.at, bytes); !got) {
      return fail(std::move(got.error())
                      .with_context("read set-aside faces' vectors")
                      .with_code(kScratchFileFailure));
    }
    float* into = out + k * length;
    if (first.full) {
      std::memcpy(into, bytes.data(), bytes.size());
    } else {
      widen_halves(reinterpret_cast<const _Float16*>(bytes.data()), into, run * length);
    }
    k += run;
  }
  return {};
}

// `faces` must be ascending without repeats, each of `length` values. The result points into
// codes_ or into `gathered`, so it lasts only as long as that buffer is left unchanged.
const std::int8_t* FaceEmbeddings::codes(const std::vector<std::size_t>& faces,
                                         std::size_t length, std::vector<std::int8_t>& gathered,
                                         std::vector<FaceCode>& bounds) const {
  assert(file_ && !faces.empty());
  bounds.clear();
  bounds.reserve(faces.size());
  for (std::size_t f : faces) bounds.push_back(set_aside_[f].code);
  const std::int8_t* data = codes_.data() + starts_[faces.front()];
  // Faces 5, 6, 7 span 7 - 5 + 1 = 3, their count, so they already lie together; 5 and 7 span 3
  // but are 2, so they are copied. A repeat such as 5, 5, 7 would pass wrongly as adjacent.
  if (faces.back() - faces.front() + 1 != faces.size()) {
    gathered.resize(faces.size() * length);
    for (std::size_t k = 0; k < faces.size(); ++k) {
      std::memcpy(gathered.data() + k * length, codes_.data() + starts_[faces[k]], length);
    }
    data = gathered.data();
  }
  return data;
}

// Swapping frees the memory, where clear would keep it. codes must not be called afterwards; read
// and finite do not need the codes.
void FaceEmbeddings::drop_codes() { std::vector<std::int8_t>().swap(codes_); }

void FaceEmbeddings::to_full_precision() {
  // Takes over the capacity, not just the size, so an earlier reserve still holds. starts_ stays
  // valid because it counts values.
  values_.reserve(halves_.capacity());
  for (_Float16 value : halves_) values_.push_back(static_cast<float>(value));
  std::vector<_Float16>().swap(halves_);
  precision_ = Precision::full;
}

// Renumbers the faces that stay. With three faces of 2 values and the middle one dropped, face 2
// becomes face 1, its values move from 4 to 2, and 4 values remain.
void FaceEmbeddings::keep_only(const std::vector<bool>& kept) {
  assert(!file_ && kept.size() == size());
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
      // `face` never passes f, so the starts still to be visited are the old ones.
      starts_[face++] = to;
      to += length;
    }
    starts_.resize(face);
    values.resize(to);
    using Value = typename std::remove_reference_t<decltype(values)>::value_type;
    // resize leaves the capacity as it was, so the unused tail is handed back separately, its size
    // given in bytes.
    system::give_back_pages(values.data() + to, (values.capacity() - to) * sizeof(Value));
  };
  if (precision_ == Precision::full) {
    squeeze(values_);
  } else {
    squeeze(halves_);
  }
}

bool FaceEmbeddings::finite(std::size_t face) const {
  // Recorded when the face was added, as its values are no longer in memory. A face without values
  // counts as finite.
  if (file_) return set_aside_[face].finite;
  const auto is_finite = [](auto x) { return std::isfinite(static_cast<float>(x)); };
  const auto from = static_cast<std::ptrdiff_t>(starts_[face]);
  const auto to = static_cast<std::ptrdiff_t>(end(face));
  return precision_ == Precision::full
             ? std::all_of(values_.begin() + from, values_.begin() + to, is_finite)
             : std::all_of(halves_.begin() + from, halves_.begin() + to, is_finite);
}

// Needs at least one face, ascending without repeats, as in codes. The rows own nothing: they
// point into the block or into `gathered`, and adding faces or keep_only can make them stale.
EmbeddingRows FaceEmbeddings::rows(const std::vector<std::size_t>& faces, std::size_t length,
                                   std::vector<std::byte>& gathered) const {
  assert(!file_);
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
  // The pointer set tells the reader which precision the rows are in.
  if (full) {
    rows.data = reinterpret_cast<const float*>(data);
  } else {
    rows.halves = reinterpret_cast<const _Float16*>(data);
  }
  return rows;
}

}  // namespace sorvi::ai
