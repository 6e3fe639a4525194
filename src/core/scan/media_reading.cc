#include "core/scan/media_reading.h"

#include "base/text.h"
#include "core/media/blur_score.h"
#include "core/media/capture_kind.h"
#include "core/media/derivative_cache.h"
#include "core/media/difference_hash.h"
#include "core/media/image_info.h"
#include "core/media/photo_reading.h"
#include "core/media/picture_decoder.h"
#include "core/scan/media_kind.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using media::kThumbnailSize;

constexpr std::string_view kVideoFramesDir = "video_frames";

std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Writes the thumbnail of `picture` (decoded from `source`) over any earlier one; its
// path text, or none when it could not be written.
std::optional<std::string> fresh_thumbnail(const media::Picture& picture, const fs::path& source,
                                           const fs::path& thumbs_dir) {
  const fs::path thumbnail = media::derivative_cache_path(source, thumbs_dir, kThumbnailSize);
  if (!media::save_derivative(picture, thumbnail, thumbs_dir, kThumbnailSize)) return std::nullopt;
  return display_path(thumbnail);
}

// Returns why the picture could not be decoded, when it could not.
std::optional<AppError> read_photo_content(MediaItem& item, const fs::path& path,
                                           const fs::path& thumbs_dir) {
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
  item.capture_kind = std::string(media::classify_capture_kind(
      view_of(reading.exif.software), width, height, view_of(item.camera_model)));
  media::apply_xmp_place(item, reading.place.city, reading.place.country);
  if (!reading.picture) {
    return AppError::format("cannot decode the picture: {}", reading.picture.error().plain_text());
  }
  item.phash = media::dhash_hex(*reading.picture);
  // The thumbnail and the blur score share one shrunk copy; a picture that cannot be
  // shrunk gets neither, and having no thumbnail, is read again by the next scan.
  const Result<media::Picture> shrunk =
      media::shrink_for_derivative(*reading.picture, kThumbnailSize);
  if (!shrunk) return std::nullopt;
  item.thumbnail_path = fresh_thumbnail(*shrunk, path, thumbs_dir);
  item.blur_score = media::blur_score(*shrunk);
  return std::nullopt;
}

void read_video_content(MediaItem& item, const fs::path& path, const fs::path& thumbs_dir,
                        const video::VideoTools& tools) {
  video::VideoProbe probe = video::probe_video(path, tools);
  item.duration_secs = probe.duration;
  // Its own recording time; the file time, often the day it was copied, stays only when
  // the container has none.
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
  item.thumbnail_path = fresh_thumbnail(*picture, *frame, thumbs_dir);
  item.phash = media::dhash_hex(*picture);
}

}  // namespace

MediaContent read_media_content(MediaItem base, const fs::path& thumbs_dir,
                                const video::VideoTools& tools) {
  const fs::path path = base.file_path;
  MediaContent content;
  if (base.media_type == kVideo) {
    read_video_content(base, path, thumbs_dir, tools);
  } else {
    content.undecodable = read_photo_content(base, path, thumbs_dir);
  }
  content.item = std::move(base);
  return content;
}

}  // namespace sorvi::scan
