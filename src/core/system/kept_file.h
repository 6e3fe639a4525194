#pragma once
// Files the program keeps of its own work between starts, so that the first call after a
// start need not do it all again. Such a file is only a cache: one that is missing,
// unreadable, cut short, damaged, of another kind or format, or that names another
// program or catalogue is not taken, and the work is done as with none.
//
// Layout (numbers in the writing machine's byte order: a file is taken only by the
// program that wrote it):
//   the kind's magic (8 bytes), its format version (u32), the owner: program (text),
//   catalogue (text); the body; then the FNV-1a 64-bit digest of every byte before it
//   (u64) and the kind's end mark (8 bytes).
// In the body, a text is a u64 length and its bytes; an optional value a present u8 and
// the value when present; a pair its two values; a list a u64 count and its values. A
// value of another type is written and read by the kept_fields(KeptFileOut&, const T&)
// and kept_fields(KeptFileIn&, T&) that argument-dependent lookup finds beside the type.
//
// Free functions; safe from any thread on distinct files. Two writers of one file leave
// one whole file, the last renamed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/app_error.h"

namespace sorvi::system {

// What a kind of kept file starts and ends with, and how its errors name it.
struct KeptFileKind {
  std::string_view magic;    // 8 bytes
  std::string_view end;      // 8 bytes
  std::uint32_t format = 0;  // raised with every change of what the file holds or how
  std::string_view name;     // "write kept {name} {file}"
};

// Whose work a kept file holds. It is taken only by the program that did the work, since
// a build may work otherwise, and only for the catalogue it was done on.
struct KeptFileOwner {
  std::string program;    // the running program's build
  std::string catalogue;  // the catalogue's identity (db::catalogue_identity)

  bool operator==(const KeptFileOwner&) const = default;
};

// How old a temporary file beside a kept file must be to count as left behind by a
// writer that stopped half-way (the program was killed); a younger one may be another
// process's write under way.
inline constexpr std::chrono::minutes kStrayTemporaryAge{10};

// A FNV-1a 64-bit digest: enough to tell a file garbled or cut short by a crash, and cheap.
class KeptDigest {
 public:
  void add(const void* data, std::size_t size);
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// Writes a kept file's values, digesting them; after a failed write it writes nothing
// more. One thread at a time; made by write_kept_file only.
class KeptFileOut {
 public:
  void bytes(const void* data, std::size_t size);

  template <class T>
    requires std::is_arithmetic_v<T>
  void field(const T& value) {
    bytes(&value, sizeof value);
  }
  void field(const bool& value) { field(static_cast<std::uint8_t>(value ? 1 : 0)); }
  void field(const std::string& text) {
    field(static_cast<std::uint64_t>(text.size()));
    bytes(text.data(), text.size());
  }
  template <class T>
  void field(const std::optional<T>& value) {
    field(value.has_value());
    if (value) field(*value);
  }
  template <class A, class B>
  void field(const std::pair<A, B>& pair) {
    field(pair.first);
    field(pair.second);
  }
  template <class T>
  void field(const std::vector<T>& values) {
    field(static_cast<std::uint64_t>(values.size()));
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
      bytes(values.data(), values.size() * sizeof(T));
    } else {
      for (const T& value : values) field(value);
    }
  }
  template <class T>
    requires requires(KeptFileOut& out, const T& value) { kept_fields(out, value); }
  void field(const T& value) {
    kept_fields(*this, value);
  }

  bool ok() const { return ok_; }
  std::uint64_t digest() const { return digest_.value(); }

 private:
  friend Status write_kept_file(const std::filesystem::path&, const KeptFileKind&,
                                const KeptFileOwner&, const std::function<void(KeptFileOut&)>&);
  explicit KeptFileOut(std::FILE* file) : file_(file) {}

  std::FILE* file_;
  KeptDigest digest_;
  bool ok_ = true;
};

// Reads a kept file's values back, digesting them; after a short read or a value that
// cannot be (a count beyond what is left of the file, a flag other than 0 or 1, or one
// the caller rejects) it reads nothing more, and the file is not taken. One thread at a
// time; made by read_kept_file only.
class KeptFileIn {
 public:
  void bytes(void* data, std::size_t size);

  template <class T>
    requires std::is_arithmetic_v<T>
  void field(T& value) {
    bytes(&value, sizeof value);
  }
  void field(bool& value) {
    std::uint8_t byte = 0;
    field(byte);
    if (byte > 1) reject();
    value = byte == 1;
  }
  void field(std::string& text) {
    text.resize(count(1));
    bytes(text.data(), text.size());
  }
  template <class T>
  void field(std::optional<T>& value) {
    bool present = false;
    field(present);
    if (!present || !ok_) return value.reset();
    field(value.emplace());
  }
  template <class A, class B>
  void field(std::pair<A, B>& pair) {
    field(pair.first);
    field(pair.second);
  }
  template <class T>
  void field(std::vector<T>& values) {
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
      values.resize(count(sizeof(T)));
      bytes(values.data(), values.size() * sizeof(T));
    } else {
      values.resize(count(sizeof(std::uint8_t)));
      for (T& value : values) {
        if (!ok_) return;
        field(value);
      }
    }
  }
  template <class T>
    requires requires(KeptFileIn& in, T& value) { kept_fields(in, value); }
  void field(T& value) {
    kept_fields(*this, value);
  }

  // A count of values of at least `least_bytes` each: none when the file cannot hold
  // them, so that a garbled count never asks for more memory than the file's size.
  std::size_t count(std::size_t least_bytes);
  // A value read is not one the file can hold: the file is not taken.
  void reject() { ok_ = false; }

  bool ok() const { return ok_; }
  std::uint64_t digest() const { return digest_.value(); }
  std::uint64_t left() const { return left_; }

 private:
  friend bool read_kept_file(const std::filesystem::path&, const KeptFileKind&,
                             const KeptFileOwner&, const std::function<bool(KeptFileIn&)>&);
  KeptFileIn(std::FILE* file, std::uint64_t size) : file_(file), left_(size) {}

  std::FILE* file_;
  std::uint64_t left_;
  KeptDigest digest_;
  bool ok_ = true;
};

// Writes the file whole or not at all: the head, what `body` writes, the digest and the
// end mark go into a temporary file beside it (".<name>.<uuid>.tmp"), renamed over
// `file` once complete; then this file's temporaries older than kStrayTemporaryAge are
// removed. Fails with "write kept {kind.name} {file}" over the system's error, the
// temporary file removed. The file is not synced to the disk: a file cut short or
// garbled by a crash fails its digest and is not taken.
Status write_kept_file(const std::filesystem::path& file, const KeptFileKind& kind,
                       const KeptFileOwner& owner,
                       const std::function<void(KeptFileOut&)>& body);

// Whether `file` is whole, of `kind` and of `owner`, with `body` reading all that lies
// between the head and the digest and answering true. `body` is called only once the
// head matches; what it reads is to be used only when this answers true. Never fails: a
// file missing or unreadable answers false.
bool read_kept_file(const std::filesystem::path& file, const KeptFileKind& kind,
                    const KeptFileOwner& owner, const std::function<bool(KeptFileIn&)>& body);

}  // namespace sorvi::system
