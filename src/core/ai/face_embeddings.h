#pragma once
// FaceEmbeddings: the embeddings of the faces to group, one after another in one block,
// each of its own length: the vectors of a hundred thousand faces without a block of
// their own each, compared where they lie when they share a length.
//
// Held one of three ways:
//   full       floats in memory;
//   half       for embeddings stored in half precision, in half the memory, grouping
//              exactly as their floats do (every half is a float);
//   set aside  written to a scratch file as they come (system/scratch_file.h), in their
//              own precision, with only a code of one byte a value held in memory
//              (face_codes.h): a library's faces are grouped from the codes, and read
//              back exactly a few at a time (face_grouping.h). A quarter of the memory of
//              halves, for the same groups.
//
// Move-only; one thread at a time, except `read`, safe beside other reads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/ai/alike_faces.h"
#include "core/ai/face_codes.h"
#include "core/system/scratch_file.h"

namespace sorvi::ai {

// The code of a failure to write or read a block's scratch file (a full disk).
inline constexpr std::string_view kScratchFileFailure = "scratch_file";

class FaceEmbeddings {
 public:
  enum class Precision { full, half };

  explicit FaceEmbeddings(Precision precision = Precision::full) : precision_(precision) {}
  explicit FaceEmbeddings(std::span<const std::vector<float>> embeddings);
  // A block that sets its embeddings aside as they come, in a scratch file in `folder`,
  // half ones kept half; held in memory in `precision` where no scratch file can be made.
  static FaceEmbeddings set_aside(Precision precision, const std::filesystem::path& folder);

  FaceEmbeddings(FaceEmbeddings&&) noexcept = default;
  FaceEmbeddings& operator=(FaceEmbeddings&&) noexcept = default;

  Precision precision() const { return precision_; }
  bool is_set_aside() const { return file_.has_value(); }
  // Room for `faces` embeddings of `values` values in all.
  void reserve(std::size_t faces, std::size_t values);
  // In memory in half precision, a vector of floats turns the block to full precision
  // first (the values so far widened): no value is ever rounded. Set aside, each keeps
  // its own.
  void add(std::span<const float> embedding);
  // In full precision, the values are widened.
  void add(std::span<const _Float16> embedding);

  std::size_t size() const { return starts_.size(); }
  std::size_t length(std::size_t face) const { return end(face) - starts_[face]; }
  // Whether every value of `face` is a number (neither infinite nor NaN).
  bool finite(std::size_t face) const;

  // In memory only. Keeps the embeddings of the faces marked in `kept` (one mark per
  // face), in order, and gives the memory of the others back at once: the block shrinks
  // where it lies, with no second block beside it.
  void keep_only(const std::vector<bool>& kept);
  // In memory only. The embeddings of `faces` (ascending, each of length `length`) as
  // rows: where they lie when they follow one another, else gathered into `gathered`.
  // Valid until the next add or change of `gathered`.
  EmbeddingRows rows(const std::vector<std::size_t>& faces, std::size_t length,
                     std::vector<std::byte>& gathered) const;

  // Set aside only. Writes what still waits to be, and reports the first write that
  // failed (kScratchFileFailure); call once every embedding is added, before anything is
  // read.
  Status finish();
  // Set aside only. The exact values of `faces` (each of length `length`) as floats, one
  // after another into `out`; fails with kScratchFileFailure.
  Status read(std::span<const std::size_t> faces, std::size_t length, float* out) const;
  // Set aside only, until drop_codes: the codes of `faces` (ascending, each of length
  // `length`) where they lie when they follow one another, else gathered into
  // `gathered`, and their bounds into `bounds`. Valid until the next add or change of
  // `gathered`.
  const std::int8_t* codes(const std::vector<std::size_t>& faces, std::size_t length,
                           std::vector<std::int8_t>& gathered, std::vector<FaceCode>& bounds) const;
  // Gives the codes' memory back; lengths, finiteness and exact reads stay.
  void drop_codes();

 private:
  // Where a set-aside face's values lie in the file, and how.
  struct SetAside {
    std::uint64_t at = 0;
    bool full = false;
    bool finite = true;
    FaceCode code;
  };

  std::size_t end(std::size_t face) const {
    return face + 1 < starts_.size() ? starts_[face + 1] : values_count();
  }
  std::size_t values_count() const;

  void to_full_precision();
  void add_set_aside(std::span<const std::byte> bytes, bool full, std::span<const float> values);

  Precision precision_ = Precision::full;
  std::vector<float> values_;     // full precision
  std::vector<_Float16> halves_;  // half precision
  std::vector<std::size_t> starts_;  // of each face's values; it ends where the next starts

  // Set aside: the file, what waits to be written to it, and the first failed write.
  std::optional<system::ScratchFile> file_;
  std::vector<std::byte> waiting_;
  std::optional<AppError> write_failure_;
  std::uint64_t written_ = 0;  // bytes of every face so far, written or waiting
  std::size_t set_aside_values_ = 0;
  std::vector<SetAside> set_aside_;
  std::vector<std::int8_t> codes_;
};

}  // namespace sorvi::ai
