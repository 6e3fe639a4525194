/*
 * Writes and reads cache files whose bytes run through a digest on both sides. write_kept_file()
 * fills a temporary file through KeptFileOut and renames it into place only when the writes, the
 * flush and the close went well; read_kept_file() takes the same fields in the same order through
 * KeptFileIn. Both streams keep a failure once it is noted, so many fields can be handled in a row
 * and checked once. The layout carries no field names, so the two functions must change together.
 */
#include "core/system/kept_file.h"

#include <cerrno>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "base/encoding.h"

namespace sorvi::system {
namespace {

// Large enough that a file of some megabytes goes in or out in a few hundred calls.
constexpr std::size_t kBufferBytes = 1 << 18;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

AppError write_error(const KeptFileKind& kind, const std::filesystem::path& file, AppError error) {
  return std::move(error).with_context(fmt::format("write kept {} {}", kind.name, file.string()));
}

// For a file named "rows" this is ".rows."; the writer names its temporaries with it and the
// clean-up finds them by it.
std::string temporary_prefix(const std::filesystem::path& file) {
  return fmt::format(".{}.", file.filename().string());
}

// This file's temporaries that a writer killed half-way left behind.
void remove_stray_temporaries(const std::filesystem::path& file) {
  const std::string prefix = temporary_prefix(file);
  const auto stray_before = std::filesystem::file_time_type::clock::now() - kStrayTemporaryAge;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    std::error_code unread;
    const auto written = entry.last_write_time(unread);
    // One that cannot be looked at or removed only takes room; it is tried again after
    // the next write.
    if (unread || written >= stray_before) continue;
    std::error_code ignored;
    std::filesystem::remove(entry.path(), ignored);
  }
}

}  // namespace

void KeptDigest::add(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // The xor comes before the multiplication, and the product wraps at 64 bits. Another order would
  // give other digests, and files already written would be refused.
  for (std::size_t k = 0; k < size; ++k) value_ = (value_ ^ bytes[k]) * 0x100000001b3ULL;
}

void KeptFileOut::bytes(const void* data, std::size_t size) {
  if (!ok_) return;
  digest_.add(data, size);
  ok_ = std::fwrite(data, 1, size, file_) == size;
}

void KeptFileIn::bytes(void* data, std::size_t size) {
  // The size is held against left_ before anything is read, so the subtraction below cannot wrap.
  if (!ok_ || size > left_ || std::fread(data, 1, size, file_) != size) {
    ok_ = false;
    return;
  }
  digest_.add(data, size);
  left_ -= size;
}

std::size_t KeptFileIn::count(std::size_t least_bytes) {
  std::uint64_t n = 0;
  field(n);
  // Dividing avoids the overflow that n * least_bytes could have. With 100 bytes left and values
  // of 8 bytes, a count of 12 is taken and 13 is refused. least_bytes must not be zero.
  if (!ok_ || n > left_ / least_bytes) {
    ok_ = false;
    return 0;
  }
  return static_cast<std::size_t>(n);
}

Status write_kept_file(const std::filesystem::path& file, const KeptFileKind& kind,
                       const KeptFileOwner& owner,
                       const std::function<void(KeptFileOut&)>& body) {
  // Staying in the same folder lets the rename replace the file in one step, and the fresh UUID
  // keeps two writers out of each other's temporary.
  const std::filesystem::path temporary =
      file.parent_path() / fmt::format("{}{}.tmp", temporary_prefix(file), new_uuid_v4());
  File out(std::fopen(temporary.c_str(), "wb"));
  if (!out) return fail(write_error(kind, file, AppError::from_errno(errno)));
  std::vector<char> buffer(kBufferBytes);
  std::setvbuf(out.get(), buffer.data(), _IOFBF, buffer.size());
  KeptFileOut sink(out.get());
  sink.bytes(kind.magic.data(), kind.magic.size());
  sink.field(kind.format);
  sink.field(owner.program);
  sink.field(owner.catalogue);
  body(sink);
  // Taken before it is written, since bytes() would digest the digest's own bytes too.
  const std::uint64_t digest = sink.digest();
  sink.bytes(&digest, sizeof digest);
  sink.bytes(kind.end.data(), kind.end.size());
  // EIO stands in when errno is zero, so a failed write never leaves code at 0, which means
  // success below.
  int code = sink.ok() ? 0 : (errno != 0 ? errno : EIO);
  if (code == 0 && std::fflush(out.get()) != 0) code = errno;
  // release() keeps the File from closing the stream a second time. The close happens even after a
  // failure, but the earlier error is the one reported.
  if (std::fclose(out.release()) != 0 && code == 0) code = errno;
  std::error_code renamed;
  if (code == 0) std::filesystem::rename(temporary, file, renamed);
  if (code == 0 && !renamed) {
    remove_stray_temporaries(file);
    return {};
  }
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  if (code != 0) return fail(write_error(kind, file, AppError::from_errno(code)));
  return fail(write_error(kind, file, AppError::from_error_code(renamed)));
}

bool read_kept_file(const std::filesystem::path& file, const KeptFileKind& kind,
                    const KeptFileOwner& owner, const std::function<bool(KeptFileIn&)>& body) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return false;
  File in(std::fopen(file.c_str(), "rb"));
  if (!in) return false;
  std::vector<char> buffer(kBufferBytes);
  std::setvbuf(in.get(), buffer.data(), _IOFBF, buffer.size());
  KeptFileIn source(in.get(), size);
  std::string magic(kind.magic.size(), '\0');
  source.bytes(magic.data(), magic.size());
  std::uint32_t format = 0;
  source.field(format);
  // The format is checked before the owner is read, because another format may lay out what
  // follows differently.
  if (!source.ok() || magic != kind.magic || format != kind.format) return false;
  KeptFileOwner read;
  source.field(read.program);
  source.field(read.catalogue);
  if (!source.ok() || read != owner) return false;
  if (!body(source)) return false;
  const std::uint64_t digest = source.digest();
  std::uint64_t written = 0;
  source.field(written);
  std::string end(kind.end.size(), '\0');
  source.bytes(end.data(), end.size());
  // Nothing may be left after the end mark, so a file with extra bytes is refused as well.
  return source.ok() && written == digest && end == kind.end && source.left() == 0;
}

}  // namespace sorvi::system
