#include "core/analysis/kept_run_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/encoding.h"

namespace sorvi::analysis {
namespace {

constexpr std::string_view kMagic = "SORVIRUN";
constexpr std::string_view kEnd = "RUNEND!!";
// Large enough that a run of some megabytes goes out in a few hundred writes.
constexpr std::size_t kBufferBytes = 1 << 18;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// FNV-1a, 64 bits: enough to tell a file garbled or cut short by a crash, and cheap.
class Digest {
 public:
  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t k = 0; k < size; ++k) value_ = (value_ ^ bytes[k]) * 0x100000001b3ULL;
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// Writes values to a file, digesting them; after a failed write it writes nothing more.
class Sink {
 public:
  explicit Sink(std::FILE* file) : file_(file) {}

  void bytes(const void* data, std::size_t size) {
    if (!ok_) return;
    digest_.add(data, size);
    ok_ = std::fwrite(data, 1, size, file_) == size;
  }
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
    for (const T& value : values) field(value);
  }
  void field(const MediaRow& row);
  void field(const FoundGroup& group);
  void field(const RunComponent& component);

  bool ok() const { return ok_; }
  std::uint64_t digest() const { return digest_.value(); }

 private:
  std::FILE* file_;
  Digest digest_;
  bool ok_ = true;
};

// Reads values back, digesting them; after a short read or a value that cannot be (a
// count beyond what is left of the file, a flag other than 0 or 1) it reads nothing
// more, and the file is not taken.
class Source {
 public:
  Source(std::FILE* file, std::uint64_t size) : file_(file), left_(size) {}

  void bytes(void* data, std::size_t size) {
    if (!ok_ || size > left_ || std::fread(data, 1, size, file_) != size) {
      ok_ = false;
      return;
    }
    digest_.add(data, size);
    left_ -= size;
  }
  template <class T>
    requires std::is_arithmetic_v<T>
  void field(T& value) {
    bytes(&value, sizeof value);
  }
  void field(bool& value) {
    std::uint8_t byte = 0;
    field(byte);
    if (byte > 1) ok_ = false;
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
    values.resize(count(sizeof(std::uint8_t)));
    for (T& value : values) {
      if (!ok_) return;
      field(value);
    }
  }
  void field(MediaRow& row);
  void field(FoundGroup& group);
  void field(RunComponent& component);

  // A count of values of at least `least_bytes` each: none when the file cannot hold
  // them, so that a garbled count never asks for more memory than the file's size.
  std::size_t count(std::size_t least_bytes) {
    std::uint64_t n = 0;
    field(n);
    if (!ok_ || n > left_ / least_bytes) {
      ok_ = false;
      return 0;
    }
    return static_cast<std::size_t>(n);
  }

  bool ok() const { return ok_; }
  std::uint64_t digest() const { return digest_.value(); }
  std::uint64_t left() const { return left_; }

 private:
  std::FILE* file_;
  std::uint64_t left_;
  Digest digest_;
  bool ok_ = true;
};

// Every field of a row, in order, for writing and reading alike. The structured binding
// names them all: a field added to MediaRow stops this from compiling until it is kept
// here too (and kKeptRunFormat raised).
template <class Io, class Row>
void media_row_fields(Io& io, Row& row) {
  auto& [id, is_photo, is_video, file_hash, has_phash, near_hash, burst_hash, captured_at,
         width, height, file_size, blur_score, duration_secs, face_count, aesthetic_score,
         gps_lat, gps_lon, place_label, shot_time_known, camera_known, edited_by_software,
         marked_as_copy, path_length, file_time] = row;
  io.field(id);
  io.field(is_photo);
  io.field(is_video);
  io.field(file_hash);
  io.field(has_phash);
  io.field(near_hash);
  io.field(burst_hash);
  io.field(captured_at);
  io.field(width);
  io.field(height);
  io.field(file_size);
  io.field(blur_score);
  io.field(duration_secs);
  io.field(face_count);
  io.field(aesthetic_score);
  io.field(gps_lat);
  io.field(gps_lon);
  io.field(place_label);
  io.field(shot_time_known);
  io.field(camera_known);
  io.field(edited_by_software);
  io.field(marked_as_copy);
  io.field(path_length);
  io.field(file_time);
}

template <class Io, class Group>
void found_group_fields(Io& io, Group& group) {
  auto& [id, member_ids, best_id, reason, confidence, order_id] = group;
  io.field(id);
  io.field(member_ids);
  io.field(best_id);
  io.field(reason);
  io.field(confidence);
  io.field(order_id);
}

template <class Io, class Component>
void component_fields(Io& io, Component& component) {
  auto& [rows, stretches, looks, thumbnails_unread, groups] = component;
  io.field(rows);
  io.field(stretches);
  io.field(looks);
  io.field(thumbnails_unread);
  io.field(groups);
}

void Sink::field(const MediaRow& row) { media_row_fields(*this, row); }
void Sink::field(const FoundGroup& group) { found_group_fields(*this, group); }
void Sink::field(const RunComponent& component) { component_fields(*this, component); }
void Source::field(MediaRow& row) { media_row_fields(*this, row); }
void Source::field(FoundGroup& group) { found_group_fields(*this, group); }
void Source::field(RunComponent& component) {
  component_fields(*this, component);
  if (component.stretches.size() != component.rows.size() || component.rows.empty()) {
    ok_ = false;
  }
}

// Where each group of the answer stands among the components' groups.
using GroupPlace = std::pair<std::uint64_t, std::uint64_t>;

std::vector<GroupPlace> group_places(const DuplicateRun& run) {
  std::unordered_map<std::string_view, GroupPlace> place_of;
  for (std::size_t k = 0; k < run.components.size(); ++k) {
    const std::vector<FoundGroup>& groups = run.components[k].groups;
    for (std::size_t g = 0; g < groups.size(); ++g) place_of.emplace(groups[g].id, GroupPlace{k, g});
  }
  std::vector<GroupPlace> out;
  out.reserve(run.groups.size());
  for (const FoundGroup& group : run.groups) out.push_back(place_of.at(group.id));
  return out;
}

void write_label(Sink& sink, const KeptRunLabel& label) {
  sink.bytes(kMagic.data(), kMagic.size());
  sink.field(kKeptRunFormat);
  sink.field(label.program);
  sink.field(label.catalogue);
  sink.field(label.threshold);
}

bool label_is(Source& source, const KeptRunLabel& label) {
  std::string magic(kMagic.size(), '\0');
  source.bytes(magic.data(), magic.size());
  std::uint32_t format = 0;
  source.field(format);
  if (!source.ok() || magic != kMagic || format != kKeptRunFormat) return false;
  KeptRunLabel read;
  source.field(read.program);
  source.field(read.catalogue);
  source.field(read.threshold);
  return source.ok() && read == label;
}

AppError write_error(const std::filesystem::path& file, int code) {
  return AppError::from_errno(code).with_context(fmt::format("write kept run {}", file.string()));
}

}  // namespace

Status write_kept_run(const std::filesystem::path& file, const KeptRunLabel& label,
                      const DuplicateRun& run) {
  const std::filesystem::path temporary =
      file.parent_path() / fmt::format(".{}.{}.tmp", file.filename().string(), new_uuid_v4());
  File out(std::fopen(temporary.c_str(), "wb"));
  if (!out) return fail(write_error(file, errno));
  std::vector<char> buffer(kBufferBytes);
  std::setvbuf(out.get(), buffer.data(), _IOFBF, buffer.size());
  Sink sink(out.get());
  write_label(sink, label);
  sink.field(run.generation);
  sink.field(run.rows);
  sink.field(run.components);
  sink.field(group_places(run));
  const std::uint64_t digest = sink.digest();
  sink.bytes(&digest, sizeof digest);
  sink.bytes(kEnd.data(), kEnd.size());
  int code = sink.ok() ? 0 : (errno != 0 ? errno : EIO);
  if (code == 0 && std::fflush(out.get()) != 0) code = errno;
  if (std::fclose(out.release()) != 0 && code == 0) code = errno;
  std::error_code renamed;
  if (code == 0) std::filesystem::rename(temporary, file, renamed);
  if (code == 0 && !renamed) return {};
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  if (code != 0) return fail(write_error(file, code));
  return fail(AppError::from_error_code(renamed).with_context(
      fmt::format("write kept run {}", file.string())));
}

std::optional<DuplicateRun> read_kept_run(const std::filesystem::path& file,
                                          const KeptRunLabel& label) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return std::nullopt;
  File in(std::fopen(file.c_str(), "rb"));
  if (!in) return std::nullopt;
  std::vector<char> buffer(kBufferBytes);
  std::setvbuf(in.get(), buffer.data(), _IOFBF, buffer.size());
  Source source(in.get(), size);
  if (!label_is(source, label)) return std::nullopt;
  DuplicateRun run;
  source.field(run.generation);
  source.field(run.rows);
  source.field(run.components);
  std::vector<GroupPlace> places;
  source.field(places);
  const std::uint64_t digest = source.digest();
  std::uint64_t written = 0;
  source.field(written);
  std::string end(kEnd.size(), '\0');
  source.bytes(end.data(), end.size());
  if (!source.ok() || written != digest || end != kEnd || source.left() != 0) {
    return std::nullopt;
  }
  run.groups.reserve(places.size());
  for (const auto& [component, group] : places) {
    if (component >= run.components.size() || group >= run.components[component].groups.size()) {
      return std::nullopt;
    }
    run.groups.push_back(run.components[component].groups[group]);
  }
  run.components_grouped = 0;
  run.components_taken = run.components.size();
  return run;
}

}  // namespace sorvi::analysis
