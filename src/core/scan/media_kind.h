#pragma once
// Which files are media at all: the extension table of the library.
//
//   "photo"  jpg jpeg png gif webp tif tiff bmp heic heif cr2 cr3 nef arw dng rw2 orf
//            raf pef srw 3fr
//   "video"  mp4 mov avi mkv m4v 3gp mts webm m2ts
//
// Pure; safe from any thread.

#include <filesystem>
#include <optional>
#include <string_view>

namespace sorvi::scan {

inline constexpr std::string_view kPhoto = "photo";
inline constexpr std::string_view kVideo = "video";

// The kind of the file by its extension (the part of the file name after its last dot,
// compared after ASCII lower-casing); none for other extensions, for an extension that
// is not valid UTF-8, and for a name without one (".jpg" has none). The view points to
// a constant.
std::optional<std::string_view> media_kind_for_path(const std::filesystem::path& path);

}  // namespace sorvi::scan
