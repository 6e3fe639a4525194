/*
 * Decides whether a local file may be handed out, and hands it out as an already opened
 * descriptor. The constructor resolves the fixed folders once and keeps them. open() turns the
 * asked text into a path, resolves it, has admits() judge the result, opens it, and then compares
 * what was opened with what was judged. admits() looks at the stored folders first and then at the
 * library folders, which it fetches and resolves anew. open() changes no member, so concurrent
 * calls share just the folder list and the library function.
 */
#include "platform/asset_scope.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "base/path_text.h"
#include "base/text.h"
#include "config/app_config.h"

namespace sorvi::platform {

namespace {

// Keys are lower case without the dot, the form lookup_media_type compares with. The table is both
// the list of admitted extensions and the source of content types, so a new row also widens what
// the scope serves. The array size has to be raised along with it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 30> kMediaTypes = {{
    {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},         {"png", "image/png"},
    {"gif", "image/gif"},         {"webp", "image/webp"},         {"bmp", "image/bmp"},
    {"tif", "image/tiff"},        {"tiff", "image/tiff"},         {"heic", "image/heic"},
    {"heif", "image/heif"},       {"avif", "image/avif"},         {"dng", "image/x-adobe-dng"},
    {"cr2", "image/x-canon-cr2"}, {"cr3", "image/x-canon-cr3"},   {"nef", "image/x-nikon-nef"},
    {"arw", "image/x-sony-arw"},  {"orf", "image/x-olympus-orf"}, {"rw2", "image/x-panasonic-rw2"},
    {"mp4", "video/mp4"},         {"m4v", "video/x-m4v"},         {"mov", "video/quicktime"},
    {"webm", "video/webm"},       {"mkv", "video/x-matroska"},    {"avi", "video/x-msvideo"},
    {"3gp", "video/3gpp"},        {"mts", "video/mp2t"},          {"m2ts", "video/mp2t"},
    {"wmv", "video/x-ms-wmv"},    {"mpg", "video/mpeg"},          {"mpeg", "video/mpeg"},
}};

std::string_view lookup_media_type(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  // extension() keeps the dot: "photo." gives "." and "photo" gives nothing, and neither is a
  // type. A name that is just ".jpg" has no extension to the library either, so it is refused as
  // well.
  if (extension.size() < 2) return {};
  const std::string lowered = ascii_lower(std::string_view(extension).substr(1));
  for (const auto& [known, type] : kMediaTypes) {
    if (lowered == known) return type;
  }
  return {};
}

// The path with every symlink and "." or ".." resolved; none with errno set when that
// fails.
std::optional<std::filesystem::path> resolve(const std::filesystem::path& path) {
  char buffer[PATH_MAX];
  // On failure errno must reach the caller untouched, since open() reads it to tell a missing file
  // from other failures.
  if (::realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
  return std::filesystem::path(buffer);
}

// A folder of the scope as the file system resolves it; none for a relative path or
// one that cannot be resolved (a drive not mounted), which admits nothing.
std::optional<std::filesystem::path> resolve_folder(const std::filesystem::path& folder) {
  // A user folder that is not configured arrives here as an empty path. A relative one would be
  // resolved against the working directory of the process, so it is dropped instead.
  if (folder.empty() || !folder.is_absolute()) return std::nullopt;
  return resolve(folder);
}

// True when `path` lies strictly below `folder` (both resolved or both lexical).
bool lies_below(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // Compares whole components, not characters: /a/pics2/x.jpg is not below /a/pics, because
  // "pics2" differs from "pics", though the text begins the same.
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator of the folder
    if (p == path.end() || *p != *f) return false;
  }
  // The folder itself uses up all its components and is not below itself.
  return p != path.end();
}

}  // namespace

// The source is left with -1, so its destructor closes nothing and the descriptor keeps one owner.
ScopedFile::ScopedFile(ScopedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), path_(std::move(other.path_)) {}

ScopedFile::~ScopedFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool has_media_extension(const std::filesystem::path& path) {
  return !lookup_media_type(path).empty();
}

// Pass the resolved path of the opened file: a link named a.png may lead to b.jpg, and admission
// judged the extension of the target.
std::string_view media_content_type(const std::filesystem::path& path) {
  const std::string_view type = lookup_media_type(path);
  return type.empty() ? std::string_view("application/octet-stream") : type;
}

AssetScope::AssetScope(const std::vector<std::filesystem::path>& folders,
                       LibraryFolders library_folders)
    : library_folders_(std::move(library_folders)) {
  // A folder that cannot be resolved now stays out for the life of this scope, even if it appears
  // later. The library folders have no such limit, as admits() resolves them on each check that
  // reaches them.
  for (const std::filesystem::path& folder : folders) {
    if (std::optional<std::filesystem::path> resolved = resolve_folder(folder))
      folders_.push_back(*resolved);
  }
}

AssetScope AssetScope::for_user(const std::filesystem::path& data_dir,
                                LibraryFolders library_folders) {
  std::vector<std::filesystem::path> folders;
  auto special = [](GUserDirectory which) {
    const char* dir = g_get_user_special_dir(which);
    // The lookup gives null for a folder the user has not configured, and a path must not be built
    // from null. The empty path used instead is dropped by the constructor.
    return dir == nullptr ? std::filesystem::path() : std::filesystem::path(dir);
  };
  for (config::ScopeBase base : config::kAssetScope) {
    switch (base) {
      case config::ScopeBase::kAppData:
        folders.push_back(data_dir);
        break;
      case config::ScopeBase::kHome:
        folders.push_back(g_get_home_dir());
        break;
      case config::ScopeBase::kPictures:
        folders.push_back(special(G_USER_DIRECTORY_PICTURES));
        break;
      case config::ScopeBase::kVideos:
        folders.push_back(special(G_USER_DIRECTORY_VIDEOS));
        break;
      case config::ScopeBase::kDocuments:
        folders.push_back(special(G_USER_DIRECTORY_DOCUMENTS));
        break;
      case config::ScopeBase::kDesktop:
        folders.push_back(special(G_USER_DIRECTORY_DESKTOP));
        break;
      case config::ScopeBase::kDownloads:
        folders.push_back(special(G_USER_DIRECTORY_DOWNLOAD));
        break;
    }
  }
  return AssetScope(folders, std::move(library_folders));
}

// Expects a path without links or ".." parts, since the comparison is purely textual. The
// extension is tested first, so the library function is called only for a media file that no fixed
// folder holds.
bool AssetScope::admits(const std::filesystem::path& resolved) const {
  if (!has_media_extension(resolved)) return false;
  for (const std::filesystem::path& folder : folders_) {
    if (lies_below(resolved, folder)) return true;
  }
  // The default argument is an empty function, and calling that would throw.
  if (!library_folders_) return false;
  for (const std::filesystem::path& folder : library_folders_()) {
    const std::optional<std::filesystem::path> real = resolve_folder(folder);
    if (real && lies_below(resolved, *real)) return true;
  }
  return false;
}

std::expected<ScopedFile, AssetRefusal> AssetScope::open(std::string_view text) const {
  // The page names a file by its catalogue text; the scope checks the system's path.
  const std::filesystem::path requested = text_path(text);
  // System calls read a path only up to its first NUL, so they would look up a shorter name than
  // the one asked for.
  if (!requested.is_absolute() || text.find('\0') != std::string_view::npos) {
    return std::unexpected(AssetRefusal::kOutsideScope);
  }
  const std::optional<std::filesystem::path> resolved = resolve(requested);
  if (!resolved) {
    // Nothing to resolve: a missing file is "not found" only where a file there would
    // have been admitted.
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    // The errno test above has to come first, because admits() may resolve library folders and
    // overwrite errno. With nothing to resolve, ".." is removed textually: /a/pics/../x.jpg is
    // judged as /a/x.jpg. A missing file named through a linked folder can therefore be reported
    // as outside the scope.
    const bool admitted = admits(requested.lexically_normal());
    return std::unexpected(missing && admitted ? AssetRefusal::kNotFound
                                               : AssetRefusal::kOutsideScope);
  }
  if (!admits(*resolved)) return std::unexpected(AssetRefusal::kOutsideScope);

  // The resolved path had no link at its end, so O_NOFOLLOW fails if one has been put there since.
  // O_NONBLOCK keeps the open from hanging on a pipe without a writer, which the file type test
  // below then refuses. O_CLOEXEC keeps the descriptor out of programs this process starts.
  const int fd = ::open(resolved->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // The path was admitted above, so a file that vanished since then may be reported as missing.
    // Other failures, such as no read permission, count as outside the scope.
    return std::unexpected(errno == ENOENT ? AssetRefusal::kNotFound : AssetRefusal::kOutsideScope);
  }
  // Closes the descriptor on every refusal below.
  struct PendingFd {
    int fd;
    ~PendingFd() {
      if (fd >= 0) ::close(fd);
    }
  } pending{fd};
  struct stat info {};
  // Asks the descriptor, not the path, so the type and the size belong to the very file that will
  // be read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return std::unexpected(AssetRefusal::kOutsideScope);
  // The descriptor must name the checked path: a folder on the way swapped for a
  // symlink after the check would show up here.
  char opened[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), opened, sizeof opened);
  // readlink adds no ending NUL, so the returned length bounds the text. A file deleted meanwhile
  // is shown by the system with a suffix after its name, so it fails this comparison too.
  if (length <= 0 ||
      std::string_view(opened, static_cast<std::size_t>(length)) != resolved->native()) {
    return std::unexpected(AssetRefusal::kOutsideScope);
  }
  // Leaves -1 in the guard, so that it does not close the descriptor the result now owns.
  return ScopedFile(std::exchange(pending.fd, -1), static_cast<std::uint64_t>(info.st_size),
                    *resolved);
}

}  // namespace sorvi::platform
