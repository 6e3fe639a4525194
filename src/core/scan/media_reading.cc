#include "core/scan/media_reading.h"

#include "base/path_text.h"
#include "base/text.h"
#include "core/media/blur_score.h"
#include "core/media/capture_kind.h"
#include "core/media/derivative_cache.h"
#include "core/media/difference_hash.h"
#include "core/media/image_info.h"
#include "core/media/look_signature.h"
#include "core/media/photo_reading.h"
#include "core/media/picture_decoder.h"
#include "core/scan/media_kind.h"
#include "core/video/frame_names.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using media::kThumbnailSize;

constexpr std::string_view kVideoFramesDir = "video_frames";

std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Writes the thumbnail of `picture` (decoded from `source`) over any earlier one, names
// it in the row and takes the look of the JPEG just made, the very look the analysis
// would take of the file. A thumbnail that cannot be made leaves both as they were.
void write_fresh_thumbnail(MediaContent& content, const media::Picture& picture,
                           const fs::path& source, const fs::path& thumbs_dir) {
  const Result<std::string> jpeg = media::encode_derivative(picture, kThumbnailSize);
  if (!jpeg) return;
  const fs::path thumbnail = media::derivative_cache_path(source, thumbs_dir, kThumbnailSize);
  if (!media::write_derivative(*jpeg, thumbnail, thumbs_dir)) return;
  content.item.thumbnail_path = display_path(thumbnail);
  content.thumbnail_size = static_cast<std::int64_t>(jpeg->size());
  // Without a look the row is no worse off: the analysis takes it from the file.
  if (const Result<media::LookSignature> look = media::look_of_thumbnail_jpeg(*jpeg)) {
    content.look = media::encode_look(*look);
  }
}

// Returns why the picture could not be decoded, when it could not.
std::optional<AppError> read_photo_content(MediaContent& content, const fs::path& path,
                                           const fs::path& thumbs_dir) {
  MediaItem& item = content.item;
  media::PhotoReading reading = media::read_photo(path, kThumbnailSize);
  item.file_hash = std::move(reading.file_hash);
  std::optional<std::int64_t> width, height;
  if (reading.picture) {
    width = reading.picture->width();
    height = reading.picture->height();
    item.width = static_cast<std::int32_t>(*width);
    item.height = static_cast<std::int32_t>(*height);
  }
  media::apply_exif(item, reading.exif);
  content.dated_by_file_time = !reading.exif.captured_at;
  content.exif_read = true;
  content.software = reading.exif.software;
  item.capture_kind = std::string(media::classify_capture_kind(
      view_of(reading.exif.software), width, height, view_of(item.camera_model)));
  media::apply_xmp_place(item, reading.place.city, reading.place.country);
  if (!reading.picture) {
    return AppError::format("cannot decode the picture: {}", reading.picture.error().full_text());
  }
  item.phash = media::dhash_hex(*reading.picture);
  // The thumbnail and the blur score share one shrunk copy; a picture that cannot be
  // shrunk gets neither, and having no thumbnail, is read again by the next scan.
  const Result<media::Picture> shrunk =
      media::shrink_for_derivative(*reading.picture, kThumbnailSize);
  if (!shrunk) return std::nullopt;
  write_fresh_thumbnail(content, *shrunk, path, thumbs_dir);
  item.blur_score = media::blur_score(*shrunk);
  return std::nullopt;
}

void read_video_content(MediaContent& content, const fs::path& path, const fs::path& thumbs_dir,
                        const video::VideoTools& tools) {
  MediaItem& item = content.item;
  video::VideoProbe probe = video::probe_video(path, tools);
  item.duration_secs = probe.duration;
  // Its own recording time; the file time, often the day it was copied, stays only when
  // the container has none.
  content.dated_by_file_time = !probe.recorded_at;
  if (probe.recorded_at) item.captured_at = std::move(probe.recorded_at);
  const Result<fs::path> frame =
      video::extract_first_frame(path, thumbs_dir / kVideoFramesDir, tools);
  if (!frame) return;
  if (const Result<media::ImageInfo> info = media::read_image_info(*frame)) {
    item.width = static_cast<std::int32_t>(info->width);
    item.height = static_cast<std::int32_t>(info->height);
    item.capture_kind = std::string(media::classify_capture_kind(
        view_of(info->exif.software), info->width, info->height, view_of(item.camera_model)));
  }
  // ffmpeg's frames carry no orientation, so the frame as stored serves both the
  // thumbnail and the hash, from one decode.
  const Result<media::Picture> picture = media::decode_image_as_stored(*frame, kThumbnailSize);
  if (!picture) return;
  write_fresh_thumbnail(content, *picture, *frame, thumbs_dir);
  item.phash = media::dhash_hex(*picture);
}

}  // namespace

fs::path thumbnail_path_for(const fs::path& file, std::string_view media_type,
                            const fs::path& thumbs_dir) {
  const fs::path source = media_type == kVideo
                              ? thumbs_dir / kVideoFramesDir / video::first_frame_name(file)
                              : file;
  return media::derivative_cache_path(source, thumbs_dir, kThumbnailSize);
}

MediaContent read_media_content(MediaItem base, const fs::path& thumbs_dir,
                                const video::VideoTools& tools) {
  const fs::path path = text_path(base.file_path);
  MediaContent content{.item = std::move(base)};
  if (content.item.media_type == kVideo) {
    read_video_content(content, path, thumbs_dir, tools);
    content.recording_time_read = true;
  } else {
    content.undecodable = read_photo_content(content, path, thumbs_dir);
  }
  return content;
}

}  // namespace sorvi::scan
