#pragma once
// Model files: fetching one into place with retries and progress reports, checking a
// fetched file, and the quiet "usable" test that decides whether a file must be
// fetched at all.
//
// A download streams into "<name>.part" beside its destination (the destination with
// its extension replaced by "part") and is renamed into place only when the whole body
// arrived (as many bytes as the response announced) and, when a SHA-256 is given,
// matches it. A failed attempt leaves no part file behind.
//
// The functions run on the caller's thread and block it; safe from any thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace sorvi::ai {

// The first line of a Git LFS pointer file: a repository may serve this small text in
// place of the real model.
inline constexpr std::string_view kGitLfsPointerLine = "version https://git-lfs.github.com/spec/v1";

// Told of a download's progress: its label, the bytes written so far, and the size its
// server announced.
using ModelProgress =
    std::function<void(std::string_view label, std::uint64_t bytes_done,
                       std::optional<std::uint64_t> bytes_total)>;

struct DownloadSettings {
  int attempts = 3;
  // After failed attempt n the download waits n times this long.
  std::chrono::milliseconds retry_pause{400};
  std::function<void(std::chrono::milliseconds)> sleep;  // empty: the thread sleeps
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(15)};
  std::chrono::milliseconds read_timeout{std::chrono::seconds(120)};
  // Plain HTTP to this machine's loopback addresses (tests' model stores).
  bool allow_loopback_http = false;
};

// A model file's address and, when known, the SHA-256 (lower-case hex) it must have.
struct ModelSource {
  std::string url;
  std::optional<std::string> sha256;
};

// The part file a download of `destination` streams into.
std::filesystem::path part_file_path(const std::filesystem::path& destination);

// Fetches `source` into `destination`, replacing what is there only on success. Up to
// `attempts` attempts; each failure is logged as "[download] attempt n/N failed for
// {label}: {whole error}". Failures: "create {}" (the folder, at once), "GET {url}",
// "create {part}", "read chunk for {label}", "write {part}" or a SHA-256 mismatch (the
// last attempt's), "rename {part} -> {destination}" (at once). `progress` may be null.
Status download_model_file(const ModelSource& source, const std::filesystem::path& destination,
                           std::string_view label, const ModelProgress* progress,
                           const DownloadSettings& settings);

// Checks a fetched file: "stat {}" when it cannot be examined, "{label} file is too
// small ({size} bytes)" when it is not a regular file of at least `min_bytes`, "{label}
// is a Git LFS pointer, not a real model" when it begins with the pointer line; an
// open or read failure is the operating system's error.
Status validate_model_file(const std::filesystem::path& path, std::uint64_t min_bytes,
                           std::string_view label);

// The same tests as validate_model_file, as a bool; never fails.
bool model_file_usable(const std::filesystem::path& path, std::uint64_t min_bytes);

}  // namespace sorvi::ai
