#pragma once
// The asset scope: which local files the page may load through the loopback door's
// /asset/ path. A file is served only when, after every symlink and ".." is resolved,
// it is a regular file that lies below one of the scope's folders and has a picture or
// video extension. The folders are fixed ones (the data directory, the home folder and
// the user's pictures, videos, documents, desktop and downloads folders) and the
// library folders the user added, wherever they are (another drive under /media or
// /mnt): the library folders are asked for whenever a fixed folder does not admit a
// path, so a folder added or removed while the application runs counts at once.
// Directories are never listed.
//
// The file is opened without following a last symlink and checked again through the
// opened descriptor, so a path swapped between the check and the open is refused.
//
// Safe for concurrent use when its LibraryFolders function is.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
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

// The library folders as they are now, as the user added them. Called on the door's
// threads, possibly at once; an empty list when they cannot be read.
using LibraryFolders = std::function<std::vector<std::filesystem::path>()>;

class AssetScope {
 public:
  // The scope over these fixed folders, each resolved now (one that does not exist is
  // left out), and over the library folders, each resolved when asked for.
  explicit AssetScope(const std::vector<std::filesystem::path>& folders,
                      LibraryFolders library_folders = {});

  // The configured scope of the running user: the data directory, $HOME and the XDG
  // user folders for pictures, videos, documents, desktop and downloads, and the
  // library folders.
  static AssetScope for_user(const std::filesystem::path& data_dir,
                             LibraryFolders library_folders = {});

  // Opens the file at `path` (absolute, already percent-decoded) when admitted.
  std::expected<ScopedFile, AssetRefusal> open(std::string_view path) const;

  const std::vector<std::filesystem::path>& folders() const { return folders_; }

 private:
  bool admits(const std::filesystem::path& resolved) const;

  std::vector<std::filesystem::path> folders_;
  LibraryFolders library_folders_;
};

// True for the picture and video extensions the scope serves (letter case ignored).
bool has_media_extension(const std::filesystem::path& path);

// The content type of a picture or video by its extension.
std::string_view media_content_type(const std::filesystem::path& path);

}  // namespace sorvi::platform
