#pragma once
// The asset scope: which local files the page may load through the loopback door's
// /asset/ path. A file is served only when, after every symlink and ".." is resolved,
// it is a regular file that lies below one of the scope's folders (the data directory,
// the home folder and the user's pictures, videos, documents, desktop and downloads
// folders) and has a picture or video extension. Directories are never listed.
//
// The file is opened without following a last symlink and checked again through the
// opened descriptor, so a path swapped between the check and the open is refused.
//
// Immutable after construction; safe for concurrent use.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

namespace sorvi::platform {

enum class AssetRefusal {
  kOutsideScope,  // not admitted (HTTP 403)
  kNotFound,      // admitted by its path, but nothing is there (HTTP 404)
};

// An admitted, opened file. Owns its descriptor.
class ScopedFile {
 public:
  ScopedFile(int fd, std::uint64_t size, std::filesystem::path path)
      : fd_(fd), size_(size), path_(std::move(path)) {}
  ScopedFile(ScopedFile&& other) noexcept;
  ScopedFile& operator=(ScopedFile&&) = delete;
  ScopedFile(const ScopedFile&) = delete;
  ~ScopedFile();

  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  // The resolved path.
  const std::filesystem::path& path() const { return path_; }

 private:
  int fd_;
  std::uint64_t size_;
  std::filesystem::path path_;
};

class AssetScope {
 public:
  // The scope over these folders; each is resolved now, and one that does not exist is
  // left out.
  explicit AssetScope(const std::vector<std::filesystem::path>& folders);

  // The configured scope of the running user: the data directory, $HOME and the XDG
  // user folders for pictures, videos, documents, desktop and downloads.
  static AssetScope for_user(const std::filesystem::path& data_dir);

  // Opens the file at `path` (absolute, already percent-decoded) when admitted.
  std::expected<ScopedFile, AssetRefusal> open(std::string_view path) const;

  const std::vector<std::filesystem::path>& folders() const { return folders_; }

 private:
  bool admits(const std::filesystem::path& resolved) const;

  std::vector<std::filesystem::path> folders_;
};

// True for the picture and video extensions the scope serves (letter case ignored).
bool has_media_extension(const std::filesystem::path& path);

// The content type of a picture or video by its extension.
std::string_view media_content_type(const std::filesystem::path& path);

}  // namespace sorvi::platform
