/*
 * Fetches model files over HTTP and decides whether a file on disk can serve as a model. A
 * download makes the folder, then repeats single attempts; each streams the body through a
 * receiver that writes the part file, hashes the bytes and reports progress. Only an attempt that
 * passes the digest check is renamed onto the destination, so the old file stays in place until
 * then. The two checking functions share one examination, one turning its outcome into an error
 * message and the other into a bool.
 */
#include "core/ai/model_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <span>
#include <system_error>
#include <thread>

#include "base/context_messages.h"
#include "config/app_config.h"
#include "core/ai/folders.h"
#include "core/media/content_hash.h"
#include "core/net/http_client.h"
#include "core/system/file_bytes.h"

namespace sorvi::ai {
namespace fs = std::filesystem;

namespace {

// Must be at least as long as the pointer line, which has 42 characters; with a smaller buffer the
// comparison could not match.
constexpr int kPrefixBytes = 64;

// Writes one download's body into its part file, hashing and reporting as it goes.
// One thread at a time.
class PartFileWriter final : public net::BodyReceiver {
 public:
  // The hasher exists only when a digest is expected, so other downloads skip that work and finish
  // returns an empty value.
  PartFileWriter(fs::path part, std::string_view label, const ModelProgress* progress,
                 bool hashed)
      : part_(std::move(part)), label_(label), progress_(progress) {
    if (hashed) hash_.emplace();
  }

  // Runs before any chunk, since it opens the file they write to. O_TRUNC empties a part file left
  // by an earlier attempt, so old bytes cannot trail a shorter body. The report at the end
  // announces 0 bytes done and the size, if the server gave one.
  Status begin(long, std::optional<std::uint64_t> content_length) override {
    total_ = content_length;
    const int fd = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(AppError::from_errno(errno).with_context(context_create_file(part_)()));
    file_.emplace(fd);
    report();
    return {};
  }

  Status chunk(std::span<const char> bytes) override {
    // A write may take less than it was given: of 10 bytes it may accept 6, and the loop then
    // offers the other 4. A call interrupted by a signal is simply repeated.
    for (std::span<const char> rest = bytes; !rest.empty();) {
      const ssize_t n = ::write(file_->get(), rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        return fail(AppError::from_errno(errno).with_context(context_write_chunk(part_)()));
      rest = rest.subspan(static_cast<std::size_t>(n));
    }
    // Hashes the whole span once, after the loop, so partial or repeated writes do not affect the
    // digest.
    if (hash_) hash_->update(std::as_bytes(bytes));
    done_ += bytes.size();
    report();
    return {};
  }

  // Flushes and closes the part file; the SHA-256 of what was written, when asked for.
  Result<std::optional<std::string>> finish() {
    // A failed flush is no reason to refuse a body that arrived whole; the rename and
    // the callers' validation follow.
    (void)::fsync(file_->get());
    // Unlike the flush, a failed close fails the attempt, because a delayed write error may first
    // appear here.
    if (Status closed = file_->close(); !closed)
      return fail(std::move(closed.error()).with_context(context_write_chunk(part_)()));
    if (!hash_) return std::optional<std::string>();
    return std::optional<std::string>(hash_->hex());
  }

 private:
  void report() const {
    // Both the pointer and the function it points to may be empty; calling an empty std::function
    // would throw.
    if (progress_ && *progress_) (*progress_)(label_, done_, total_);
  }

  const fs::path part_;
  // A view, not a copy: the caller's label must outlive the writer.
  const std::string_view label_;
  const ModelProgress* const progress_;
  std::optional<system::FileDescriptor> file_;
  std::optional<media::Sha256Hasher> hash_;
  std::uint64_t done_ = 0;
  std::optional<std::uint64_t> total_;
};

net::HttpRequest model_request(const std::string& url, const DownloadSettings& settings) {
  net::HttpRequest request;
  request.url = url;
  request.user_agent = "Sorvi/" + std::string(config::kVersionText) + " (model download)";
  request.connect_timeout = settings.connect_timeout;
  request.read_timeout = settings.read_timeout;
  request.allow_loopback_http = settings.allow_loopback_http;
  return request;
}

// One attempt: the body into the part file, then checked against the SHA-256.
Status fetch_into_part(const ModelSource& source, const fs::path& part, std::string_view label,
                       const ModelProgress* progress, const DownloadSettings& settings) {
  PartFileWriter writer(part, label, progress, source.sha256.has_value());
  std::expected<void, net::StreamFailure> fetched =
      net::http_get_streamed(model_request(source.url, settings), writer);
  if (!fetched) {
    AppError error = std::move(fetched.error().error);
    // The stage is still readable, as only the error member was moved out. Request and body
    // failures get their context here; the receiver's own errors already name the part file from
    // begin or chunk.
    switch (fetched.error().stage) {
      case net::FailedStage::request:
        return fail(std::move(error).with_context(context_http_get(source.url)()));
      case net::FailedStage::body:
        return fail(std::move(error).with_context(context_read_chunk(label)()));
      case net::FailedStage::receiver:
        return fail(std::move(error));
    }
  }
  Result<std::optional<std::string>> digest = writer.finish();
  if (!digest) return fail(std::move(digest.error()));
  // A digest is present only if source.sha256 is, since that decided whether to hash, so the
  // second dereference is valid. The two are compared as text, letter case included.
  if (*digest && **digest != *source.sha256) {
    return fail("{} does not match its SHA-256: got {}, expected {}", source.url, **digest,
                *source.sha256);
  }
  return {};
}

enum class FileCheck { ok, missing, too_small, unreadable, pointer };

// The error is filled in for missing and unreadable only, and validate_model_file dereferences it
// in just those two cases.
struct Examined {
  FileCheck check;
  std::uint64_t size = 0;
  std::optional<AppError> error;
};

// The shared tests of validate_model_file and model_file_usable.
Examined examine(const fs::path& path, std::uint64_t min_bytes) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) return {FileCheck::missing, 0, AppError::from_error_code(error)};
  std::uint64_t size = 0;
  if (fs::is_regular_file(status)) {
    size = fs::file_size(path, error);
  } else {
    // What the system says a directory's size is.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) size = static_cast<std::uint64_t>(info.st_size);
  }
  // Comes before the open, so a directory is never opened or read. It is reported as too small
  // even when min_bytes is 0 or its own size is larger.
  if (!fs::is_regular_file(status) || size < min_bytes) return {FileCheck::too_small, size, {}};
  Result<system::FileDescriptor> file = system::open_for_reading(path);
  if (!file) return {FileCheck::unreadable, size, std::move(file.error())};
  char prefix[kPrefixBytes];
  ssize_t n;
  do {
    n = ::read(file->get(), prefix, sizeof prefix);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return {FileCheck::unreadable, size, AppError::from_errno(errno)};
  // The length is tested first because a short file fills only part of the buffer; a file of 20
  // bytes cannot be a pointer, and the bytes after it are uninitialised.
  if (static_cast<std::size_t>(n) >= kGitLfsPointerLine.size() &&
      std::string_view(prefix, kGitLfsPointerLine.size()) == kGitLfsPointerLine) {
    return {FileCheck::pointer, size, {}};
  }
  return {FileCheck::ok, size, {}};
}

}  // namespace

fs::path part_file_path(const fs::path& destination) {
  fs::path part = destination;
  const std::string name = destination.filename().string();
  // Without a dot the suffix is appended, so "model" becomes "model.part". Otherwise only the last
  // extension is replaced: "face.v2.onnx" becomes "face.v2.part". The folder stays the same, which
  // keeps the later rename within one directory.
  if (name.find('.') == std::string::npos) return part += ".part";
  return part.replace_filename(name.substr(0, name.rfind('.')) + ".part");
}

Status download_model_file(const ModelSource& source, const fs::path& destination,
                           std::string_view label, const ModelProgress* progress,
                           const DownloadSettings& settings) {
  if (destination.has_parent_path()) {
    if (Status made = create_folder(destination.parent_path()); !made) return made;
  }
  const fs::path part = part_file_path(destination);
  // At least one attempt is made even for 0 or a negative setting; the return after the loop
  // relies on this, as it dereferences the remembered error.
  const int attempts = std::max(1, settings.attempts);
  std::optional<AppError> remembered;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    // Each attempt builds a new writer and starts from byte 0, so the progress a caller sees drops
    // back to 0 after a failure.
    Status fetched = fetch_into_part(source, part, label, progress, settings);
    if (fetched) {
      // The rename replaces an existing destination in one step, so a reader finds either the old
      // file or the complete new one. A failure here is not retried, since fetching again would
      // not cure it.
      if (::rename(part.c_str(), destination.c_str()) != 0) {
        return fail(AppError::from_errno(errno).with_context(
            context_rename_part_file(part, destination)()));
      }
      return {};
    }
    std::error_code ignored;  // a part file that cannot be removed is overwritten next time
    fs::remove(part, ignored);
    std::fprintf(stderr, "[download] attempt %d/%d failed for %.*s: %s\n", attempt,
                 attempts, static_cast<int>(label.size()), label.data(),
                 fetched.error().full_text().c_str());
    // Overwritten each time, so the caller gets the last attempt's error; the earlier ones are
    // only logged.
    remembered = std::move(fetched.error());
    // The pause grows with the attempt number: with the default of 400 ms it is 400 ms after the
    // first failure and 800 ms after the second.
    const std::chrono::milliseconds pause = settings.retry_pause * attempt;
    if (settings.sleep) {
      settings.sleep(pause);
    } else {
      std::this_thread::sleep_for(pause);
    }
  }
  return fail(std::move(*remembered));
}

Status validate_model_file(const fs::path& path, std::uint64_t min_bytes, std::string_view label) {
  Examined examined = examine(path, min_bytes);
  switch (examined.check) {
    case FileCheck::ok:
      return {};
    case FileCheck::missing:
      return fail(std::move(*examined.error).with_context(context_stat(path)()));
    case FileCheck::too_small:
      return fail("{} file is too small ({} bytes)", label, examined.size);
    case FileCheck::unreadable:
      return fail(std::move(*examined.error));
    case FileCheck::pointer:
      return fail("{} is a Git LFS pointer, not a real model", label);
  }
  return {};
}

bool model_file_usable(const fs::path& path, std::uint64_t min_bytes) {
  // Any outcome but ok counts as unusable, and the reason is dropped, so a caller that needs it
  // must use validate_model_file.
  return examine(path, min_bytes).check == FileCheck::ok;
}

}  // namespace sorvi::ai
