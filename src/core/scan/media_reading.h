#pragma once
// What indexing learns from a media file's content, without the catalogue: the heavy,
// parallel part of indexing one file. Safe from any thread; several files may be read
// at once.
//
// Photos (and files whose extension has no kind): content hash, EXIF (its capture time
// replaces the provisional one; other fields fill only empty ones), XMP city and
// country, capture kind from the software text, the decoded size and the camera model;
// then, when the picture decodes, its upright size, the 512-pixel thumbnail, the
// difference hash and the blur score. The file is read from disk once.
//
// Videos: the duration and the recording time (which replaces the provisional capture
// time) from ffprobe; the first frame, written into "video_frames" under the thumbnails
// folder, gives the size, the capture kind, the 512-pixel thumbnail and the difference
// hash.
//
// The look of each thumbnail written (the second look of the near-duplicate and burst
// groupings) is taken from its JPEG while it is in memory, so the analysis need not
// read the thumbnail back.
//
// Every step that fails leaves its fields as they were; nothing here fails as a whole,
// but a picture that cannot be decoded is told apart: its row holds no size, thumbnail
// or fingerprints, and the scan counts it as failed.
// The thumbnail is always written afresh: a file read here is new or changed, and a
// thumbnail kept from an earlier file at the same path would show the old picture.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "core/video/video_tool.h"
#include "records/media_item.h"

namespace sorvi::scan {

struct MediaContent {
  MediaItem item;  // the base record with everything found filled in
  // The look of the thumbnail just written (media/look_signature.h), in its stored form;
  // none without a thumbnail.
  std::optional<std::string> look;
  // Whether the container was asked for its recording time: every video read here.
  bool recording_time_read = false;
  // The file's metadata has no capture time: captured_at is the file's time.
  bool dated_by_file_time = false;
  // The photo's EXIF was read: `software` holds what its Software tag names (none when
  // it names nothing). Not for videos.
  bool exif_read = false;
  std::optional<std::string> software;
  // Why the photo's picture could not be decoded; none when it was, and for videos.
  std::optional<AppError> undecodable;
  // The size of the thumbnail file just written; none without one.
  std::optional<std::int64_t> thumbnail_size;
};

// The path of the 512-pixel thumbnail that reading the file at `file` writes: named
// after the photo's path, or after the path of a video's first frame (in
// "video_frames" under the thumbnails folder). `media_type` is the row's.
std::filesystem::path thumbnail_path_for(const std::filesystem::path& file,
                                         std::string_view media_type,
                                         const std::filesystem::path& thumbs_dir);

// `base` is the file's base record (base_media_item_for_path); its file_path names the
// file.
MediaContent read_media_content(MediaItem base, const std::filesystem::path& thumbs_dir,
                                const video::VideoTools& tools = {});

}  // namespace sorvi::scan
